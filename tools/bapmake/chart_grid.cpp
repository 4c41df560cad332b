/*
 * Maps between latitude and longitude and the pixels of a generated chart. A factory function
 * fixes scale and origin for one projection; after that toPixel projects to metres and applies
 * them, and toLatLon inverts toPixel numerically. Because the inverse only calls toPixel, it needs
 * no formulas of its own for either projection.
 */
#include "chart_grid.h"

#include <cmath>

namespace bapfix {
namespace {

// These belong together: kEp2 is kE2 / (1 - kE2), and kZ is kA * 0.9996. The fixed factors of the
// meridian series in projectTransverse also follow from kE2, so a change of ellipsoid touches them
// all.
constexpr double kA = 6378137.0;
constexpr double kE2 = 0.0066943799901413165;
constexpr double kEp2 = 0.006739496742276434;
constexpr double kZ = 6375585.745200001;
constexpr double kDeg = 0.017453292519943295;
constexpr double kPi = 3.14159265358979323846;

}  // namespace

double mercatorNorthing(double latDeg) {
  const double e = std::sqrt(kE2);
  const double s = std::sin(latDeg * kDeg);
  // The tangent is 1 at the equator, so the northing there is 0; the power term corrects the
  // sphere's formula for the flattening.
  return kZ * std::log(std::tan(kPi / 4 + latDeg * kDeg / 2) *
                       std::pow((1 - e * s) / (1 + e * s), e / 2));
}

void projectTransverse(double latDeg, double lonDeg, double centralMeridian, double &east,
                        double &north) {
  const double phi = latDeg * kDeg;
  const double n = kA / std::sqrt(1 - kE2 * std::sin(phi) * std::sin(phi));
  const double t = std::tan(phi) * std::tan(phi);
  const double c = kEp2 * std::cos(phi) * std::cos(phi);
  // Angular distance from the central meridian, scaled by the cosine of the latitude. Both results
  // are series in it, so on the meridian east is 0 and north is just the arc length m, and
  // precision drops with distance from it.
  const double a = (lonDeg - centralMeridian) * kDeg * std::cos(phi);
  const double m = kA * (0.9983242984527954 * phi - 0.002514607060518705 * std::sin(2 * phi) +
                         2.6390465943376213e-6 * std::sin(4 * phi) -
                         3.4180460865957878e-9 * std::sin(6 * phi));
  east = n * (a + (1 - t + c) * a * a * a / 6 +
              (5 - 18 * t + t * t + 72 * c - 58 * kEp2) * std::pow(a, 5) / 120);
  north = m + n * std::tan(phi) *
                  (a * a / 2 + (5 - t + 9 * c + 4 * c * c) * std::pow(a, 4) / 24 +
                   (61 - 58 * t + t * t + 600 * c - 330 * kEp2) * std::pow(a, 6) / 720);
}

ChartGrid ChartGrid::mercator(int width, int height, double north, double south, double west,
                              double east) {
  ChartGrid g;
  g.m_projection = Projection::Mercator;
  g.m_width = width;
  g.m_height = height;
  const double x0 = west * kDeg * kZ, x1 = east * kDeg * kZ;
  const double y0 = mercatorNorthing(north), y1 = mercatorNorthing(south);
  // Counts steps between pixels, not pixels: a width of 101 has 100 steps, which puts west on
  // column 0 and east on column 100. Width and height must be at least 2 for a usable scale.
  g.m_scaleX = (width - 1) / (x1 - x0);
  g.m_scaleY = (height - 1) / (y0 - y1);
  g.m_originX = -x0 * g.m_scaleX;
  g.m_originY = y0 * g.m_scaleY;
  g.m_guessLat = (north + south) / 2;
  g.m_guessLon = (west + east) / 2;
  return g;
}

ChartGrid ChartGrid::transverseMercator(int width, int height, double lat, double lon,
                                        double centralMeridian, double metresPerPixel) {
  ChartGrid g;
  g.m_projection = Projection::TransverseMercator;
  g.m_width = width;
  g.m_height = height;
  g.m_centralMeridian = centralMeridian;
  double e, n;
  projectTransverse(lat, lon, centralMeridian, e, n);
  g.m_scaleX = g.m_scaleY = 1.0 / metresPerPixel;
  // Solved from toPixel so that the given point lands on the middle, column 50 for a width of 101.
  // The northing is added in the next line because rows count southwards.
  g.m_originX = (width - 1) / 2.0 - e * g.m_scaleX;
  g.m_originY = (height - 1) / 2.0 + n * g.m_scaleY;
  g.m_guessLat = lat;
  g.m_guessLon = lon;
  return g;
}

void ChartGrid::project(double lat, double lon, double &east, double &north) const {
  if (m_projection == Projection::Mercator) {
    east = lon * kDeg * kZ;
    north = mercatorNorthing(lat);
  } else {
    projectTransverse(lat, lon, m_centralMeridian, east, north);
  }
}

void ChartGrid::toPixel(double lat, double lon, double &x, double &y) const {
  double e, n;
  project(lat, lon, e, n);
  x = m_originX + e * m_scaleX;
  y = m_originY - n * m_scaleY;
}

void ChartGrid::toLatLon(double x, double y, double &lat, double &lon) const {
  // The chart's centre is the starting point for every search, so each call is independent of
  // earlier ones.
  lat = m_guessLat;
  lon = m_guessLon;
  const double h = 1e-6;
  for (int step = 0; step < 50; ++step) {
    double fx, fy, ax, ay, bx, by;
    toPixel(lat, lon, fx, fy);
    const double dx = x - fx, dy = y - fy;
    // The error is measured in pixels, not degrees. If 50 steps don't reach it, the last estimate
    // is returned without any sign of that.
    if (std::fabs(dx) < 1e-9 && std::fabs(dy) < 1e-9) return;
    toPixel(lat + h, lon, ax, ay);
    toPixel(lat, lon + h, bx, by);
    // Slopes come from moving h degrees in each direction, which costs two more projections per
    // step.
    const double j11 = (ax - fx) / h, j21 = (ay - fy) / h;  // d(x,y)/dlat
    const double j12 = (bx - fx) / h, j22 = (by - fy) / h;  // d(x,y)/dlon
    const double det = j11 * j22 - j12 * j21;
    // Without a determinant the two equations can't be solved, so the estimate so far stands.
    if (det == 0) return;
    lat += (dx * j22 - dy * j12) / det;
    lon += (j11 * dy - j21 * dx) / det;
  }
}

double ChartGrid::groundMetresPerPixel() const {
  double lat, lon, lat2, lon2;
  toLatLon((m_width - 1) / 2.0, (m_height - 1) / 2.0, lat, lon);
  toLatLon((m_width - 1) / 2.0, (m_height - 1) / 2.0 + 1, lat2, lon2);
  // The second point lies one row further south, so the difference is positive; the factor turns
  // degrees of latitude into metres.
  return (lat - lat2) * 111320.0;
}

}  // namespace bapfix
