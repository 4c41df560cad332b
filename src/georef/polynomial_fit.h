// Linear least-squares fits of the 12-slot georeference polynomial, of the
// highest order (3, 2 or 1) that a set of points determines.
#pragma once

// The highest order, at most maxOrder, whose terms the points (x, y)
// determine: at least as many points as terms, and no term nearly a
// combination of the lower ones. 0 when not even a plane is determined.
int supportedPolynomialOrder(const double *x, const double *y, int count, int maxOrder);

// Least-squares fit of value ~ poly(x, y) with the terms of `order` (1 to
// 3), written as plain coefficients in the 12-slot layout; the other slots
// are zero. False, with poly all zero, when the points do not determine it.
bool fitPolynomialOfOrder(const double *x, const double *y, const double *value, int count,
                          int order, double poly[12]);

// Number of terms of a polynomial of `order` (1 to 3): 3, 6 or 10.
int polynomialTerms(int order);

// The value at point `left` of the fit of `order` to all the other points;
// NaN when they do not determine it.
double leftOutPrediction(const double *x, const double *y, const double *value, int count,
                         int order, int left);
