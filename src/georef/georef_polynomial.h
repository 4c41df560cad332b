// The 12-slot georeference polynomial: a full cubic in x and y in its first
// ten slots; the last two slots are never used.
#pragma once

double evalGeorefPolynomial(const double poly[12], double x, double y);
