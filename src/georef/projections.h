// Projections between WGS84 latitude/longitude (degrees) and projected metres
// (x easting, y northing). Positions outside a projection's domain give NaN
// results, which the chart's integer conversions treat as no position.
#pragma once

// Ellipsoidal Mercator on radius z = 0.9996 a, y measured from refLat.
void projectMercator(double lat, double lon, double refLat, double refLon, double *x, double *y);
void unprojectMercator(double x, double y, double refLat, double refLon, double *lat, double *lon);
// Inverse on a sphere of radius z; the charts use it for view pixels.
void unprojectMercatorSpherical(double x, double y, double refLat, double refLon, double *lat,
                                double *lon);

// Transverse Mercator on WGS84 with k0 = 1, y measured from the equator and
// longitudes taken east of the central meridian in -180..180, so that a
// chart across 180 degrees may give either form; the forward function
// ignores refLat, the inverse adds refLat.
void projectTransverseMercator(double lat, double lon, double refLat, double centralMeridian,
                               double *x, double *y);
void unprojectTransverseMercator(double x, double y, double refLat, double centralMeridian,
                                 double *lat, double *lon);
