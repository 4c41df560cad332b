// The conic projections of the charts on WGS84 (Snyder, Map Projections: A
// Working Manual): American polyconic about a central meridian and Lambert
// conformal conic on one or two standard parallels. Northing is measured
// from a chosen origin latitude, so that a chart's own coordinates stay small.
// A plane is set up once; forward and inverse are pure functions of it.
#pragma once

struct ConicPlane {
  enum class Kind { Polyconic, Lambert } kind = Kind::Polyconic;
  double centralMeridian = 0;     // degrees
  double originLat = 0;           // degrees: northing 0 on the central meridian
  double n = 0, F = 0, rho0 = 0;  // Lambert's cone constant, scale and origin radius
  double m0 = 0;                  // polyconic: meridian arc to originLat
};

// Polyconic about the meridian, northing from originLat.
ConicPlane polyconicPlane(double centralMeridian, double originLat);
// Lambert conformal conic secant at the two parallels (tangent when they are
// equal), northing from originLat.
ConicPlane lambertPlane(double centralMeridian, double parallel1, double parallel2,
                        double originLat);

// Longitudes are taken east of the central meridian in -180..180. Positions
// the projection cannot hold give NaN.
void projectConic(const ConicPlane &plane, double lat, double lon, double *x, double *y);
// The inverse, by Newton's method on the forward projection.
void unprojectConic(const ConicPlane &plane, double x, double y, double *lat, double *lon);
