// Least-squares fit of a GeorefSolution's four polynomials to its data points.
#pragma once

#include "georef_solution.h"

// Fits pix_to_east, pix_to_north, world_to_px and world_to_py (first order,
// three coefficients each) by Levenberg-Marquardt; 0 when all four converged,
// else 1. Converged means lmdif's outcome 1, 2 or 3; a start that already fits
// exactly ends with outcome 4 and so counts as not converged. A fit that
// cannot run (fewer points than coefficients, non-finite data) keeps its
// starting values; a zero span in the starting slopes gives slope 0, so no
// coefficient is ever NaN or infinite.
int fitGeorefPolynomials(GeorefSolution *solution);
