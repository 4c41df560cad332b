#include "georef_polynomial.h"

// c0 + c1 x + c2 y + c3 x^2 + c4 xy + c5 y^2 + c6 x^3 + c7 x^2 y + c8 x y^2 + c9 y^3.
double evalGeorefPolynomial(const double poly[12], double x, double y) {
  return poly[0] + poly[1] * x + poly[2] * y + poly[3] * x * x + poly[4] * x * y + poly[5] * y * y +
         poly[6] * x * x * x + poly[7] * x * x * y + poly[8] * x * y * y + poly[9] * y * y * y;
}
