// Projections between WGS84 latitude/longitude (degrees) and projected metres
// (x easting, y northing), each set up once from its reference values and
// then used forward and back as pure functions of that set-up. Positions
// outside a projection's domain give NaN results, which the chart's integer
// conversions treat as no position.
#pragma once

// Ellipsoidal Mercator on radius z = 0.9996 a, y measured from refLat.
struct MercatorPlane {
  double refLat = 0, refLon = 0;
  double refNorthing = 0;  // refLat's isometric northing from the equator; NaN off the domain
};
MercatorPlane mercatorPlane(double refLat, double refLon);
void projectMercator(const MercatorPlane &plane, double lat, double lon, double *x, double *y);
void unprojectMercator(const MercatorPlane &plane, double x, double y, double *lat, double *lon);

// Mercator on a sphere of radius z, inverse only; the charts use it for
// view pixels.
struct SphericalMercatorPlane {
  double refLat = 0, refLon = 0;
  double refNorthing = 0;  // NaN off the domain
};
SphericalMercatorPlane sphericalMercatorPlane(double refLat, double refLon);
void unprojectSphericalMercator(const SphericalMercatorPlane &plane, double x, double y,
                                double *lat, double *lon);

// Transverse Mercator on WGS84 with k0 = 1, y measured from the equator and
// longitudes taken east of the central meridian in -180..180, so that a
// chart across 180 degrees may give either form. The inverse adds
// latOffset to the latitude it finds; the forward projection has no use
// for it.
struct TransverseMercatorPlane {
  double centralMeridian = 0;
  double latOffset = 0;
};
TransverseMercatorPlane transverseMercatorPlane(double centralMeridian, double latOffset = 0);
void projectTransverseMercator(const TransverseMercatorPlane &plane, double lat, double lon,
                               double *x, double *y);
void unprojectTransverseMercator(const TransverseMercatorPlane &plane, double x, double y,
                                 double *lat, double *lon);
