/*
 * Fits a cubic by least squares: fitCubic sums the normal equations in a variable scaled to -1..1,
 * solve4 solves them, and the result is expanded back into powers of v. `v` must not be empty and
 * `value` must be at least as long.
 */
#include "poly_fit.h"

#include <algorithm>
#include <cmath>

namespace bapfix {
namespace {

// Gaussian elimination with partial pivoting on a 4 x 4 system.
std::array<double, 4> solve4(std::array<std::array<double, 5>, 4> m) {
  for (int c = 0; c < 4; ++c) {
    int pivot = c;
    for (int r = c + 1; r < 4; ++r)
      if (std::fabs(m[r][c]) > std::fabs(m[pivot][c])) pivot = r;
    std::swap(m[c], m[pivot]);
    // Clears the column above the pivot as well as below, which leaves a diagonal matrix. A zero
    // pivot is skipped and its unknown becomes 0.
    for (int r = 0; r < 4; ++r) {
      if (r == c || m[c][c] == 0) continue;
      const double f = m[r][c] / m[c][c];
      for (int k = c; k < 5; ++k) m[r][k] -= f * m[c][k];
    }
  }
  std::array<double, 4> x{};
  for (int i = 0; i < 4; ++i) x[i] = m[i][i] != 0 ? m[i][4] / m[i][i] : 0;
  return x;
}

}  // namespace

std::array<double, 4> fitCubic(const std::vector<double> &v, const std::vector<double> &value) {
  const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
  const double centre = (*lo + *hi) / 2;
  // If all v are equal, 1.0 avoids a division by zero; t is then 0 throughout and the fit is the
  // constant mean of the values.
  const double half = *hi > *lo ? (*hi - *lo) / 2 : 1.0;
  std::array<std::array<double, 5>, 4> m{};
  for (size_t i = 0; i < v.size(); ++i) {
    const double t = (v[i] - centre) / half;
    const double p[4] = {1, t, t * t, t * t * t};
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 4; ++c) m[r][c] += p[r] * p[c];
      m[r][4] += p[r] * value[i];
    }
  }
  const std::array<double, 4> a = solve4(m);
  // sum_k a_k ((v - centre) / half)^k, expanded in powers of v.
  static const int binomial[4][4] = {{1, 0, 0, 0}, {1, 1, 0, 0}, {1, 2, 1, 0}, {1, 3, 3, 1}};
  std::array<double, 4> c{};
  // The k = 1 term, a1 (v - centre) / half, adds a1 / half to c1 and -centre a1 / half to c0.
  for (int k = 0; k < 4; ++k)
    for (int j = 0; j <= k; ++j)
      c[size_t(j)] += a[size_t(k)] / std::pow(half, k) * binomial[k][j] *
                      std::pow(-centre, k - j);
  return c;
}

}  // namespace bapfix
