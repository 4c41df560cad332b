// The pixel grid of a generated chart: which latitude and longitude each
// chart pixel shows, for the two projections the fixtures use.
#pragma once

namespace bapfix {

// WGS84 ellipsoidal Mercator northing without the reference latitude, metres
// (radius a * 0.9996, the charts' Mercator radius).
double mercatorNorthing(double latDeg);
// Transverse Mercator on WGS84, scale factor 1, northing from the equator.
void projectTransverse(double latDeg, double lonDeg, double centralMeridian, double &east,
                        double &north);

class ChartGrid {
 public:
  enum class Projection { Mercator, TransverseMercator };

  // Pixel (0, 0) shows (north, west), pixel (width-1, height-1) (south, east).
  static ChartGrid mercator(int width, int height, double north, double south, double west,
                            double east);
  // Centred on (lat, lon) with `metresPerPixel` on the projection's plane.
  static ChartGrid transverseMercator(int width, int height, double lat, double lon,
                                      double centralMeridian, double metresPerPixel);

  Projection projection() const { return m_projection; }
  int width() const { return m_width; }
  int height() const { return m_height; }
  // Projected metres as the chart's own projection sees them.
  void project(double lat, double lon, double &east, double &north) const;
  void toPixel(double lat, double lon, double &x, double &y) const;
  // Inverse of toPixel, by Newton steps on it.
  void toLatLon(double x, double y, double &lat, double &lon) const;
  double centralMeridian() const { return m_centralMeridian; }
  // Metres on the ground per pixel at the chart's centre.
  double groundMetresPerPixel() const;

 private:
  Projection m_projection = Projection::Mercator;
  int m_width = 0, m_height = 0;
  // pixel = m_origin + (east, north) * m_scale, y axis pointing south
  double m_originX = 0, m_originY = 0, m_scaleX = 1, m_scaleY = 1;
  double m_centralMeridian = 0;
  double m_guessLat = 0, m_guessLon = 0;
};

}  // namespace bapfix
