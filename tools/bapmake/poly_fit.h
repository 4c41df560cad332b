// Least-squares cubic in one variable, returned as plain power coefficients.
#pragma once

#include <array>
#include <vector>

namespace bapfix {

// c0 + c1 v + c2 v^2 + c3 v^3 closest to the samples (v, value). Fitted on a
// centred and scaled variable so that large v (latitudes, pixel rows) stay
// well conditioned, then expanded.
std::array<double, 4> fitCubic(const std::vector<double> &v, const std::vector<double> &value);

}  // namespace bapfix
