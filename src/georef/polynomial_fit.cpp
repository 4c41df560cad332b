// Householder QR least squares on centred and scaled variables, expanded
// back into the plain power coefficients the 12-slot polynomial holds.
#include "polynomial_fit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "georef_polynomial.h"

namespace {

constexpr int kTermsOfOrder[] = {0, 3, 6, 10};
// Exponents of x and y of each slot: 1, x, y, x^2, xy, y^2, x^3, x^2 y, x y^2, y^3.
constexpr int kExpX[10] = {0, 1, 0, 2, 1, 0, 3, 2, 1, 0};
constexpr int kExpY[10] = {0, 0, 1, 0, 1, 2, 0, 1, 2, 3};
// A term whose column is less than this part independent of the lower
// terms' columns is not determined by the points: fitting it would turn the
// points' noise into wild values between them.
constexpr double kIndependence = 1e-2;

// The fit runs on (v - centre) / span, which keeps its columns of one size
// whether v is a latitude, a longitude near 180 or a pixel far from 0.
struct Axis {
  double centre = 0, span = 1;
};

Axis axisOf(const double *v, int n) {
  Axis a;
  double sum = 0;
  for (int i = 0; i < n; i++) sum += v[i];
  a.centre = sum / n;
  double reach = 0;
  for (int i = 0; i < n; i++) reach = std::max(reach, std::fabs(v[i] - a.centre));
  a.span = reach > 0 ? reach : 1;
  return a;
}

bool allFinite(const double *v, int n) {
  return std::all_of(v, v + n, [](double d) { return std::isfinite(d); });
}

// Column-major n x terms matrix of the scaled points' monomials.
std::vector<double> designMatrix(const double *x, const double *y, int n, int terms, Axis ax,
                                 Axis ay) {
  std::vector<double> a(size_t(n) * terms);
  for (int i = 0; i < n; i++) {
    const double s = (x[i] - ax.centre) / ax.span, t = (y[i] - ay.centre) / ay.span;
    for (int k = 0; k < terms; k++)
      a[size_t(k) * n + i] = std::pow(s, kExpX[k]) * std::pow(t, kExpY[k]);
  }
  return a;
}

// Householder QR of the m x k matrix a, applied to b as well when given;
// the solution lands in c. False when a column is (nearly) dependent.
bool qrLeastSquares(std::vector<double> a, int m, int k, std::vector<double> *b, double *c) {
  std::vector<double> rdiag(k);
  for (int j = 0; j < k; j++) {
    double *col = &a[size_t(j) * m];
    double whole = 0, rest = 0;
    for (int i = 0; i < m; i++) whole += col[i] * col[i];
    for (int i = j; i < m; i++) rest += col[i] * col[i];
    if (!(std::sqrt(rest) > kIndependence * std::sqrt(whole))) return false;
    const double alpha = col[j] > 0 ? -std::sqrt(rest) : std::sqrt(rest);
    col[j] -= alpha;
    double vv = 0;
    for (int i = j; i < m; i++) vv += col[i] * col[i];
    auto reflect = [&](double *target) {
      double s = 0;
      for (int i = j; i < m; i++) s += col[i] * target[i];
      for (int i = j; i < m; i++) target[i] -= 2 * s / vv * col[i];
    };
    for (int c2 = j + 1; c2 < k; c2++) reflect(&a[size_t(c2) * m]);
    if (b) reflect(b->data());
    rdiag[j] = alpha;
  }
  if (!b) return true;
  for (int j = k - 1; j >= 0; j--) {
    double s = (*b)[j];
    for (int c2 = j + 1; c2 < k; c2++) s -= a[size_t(c2) * m + j] * c[c2];
    c[j] = s / rdiag[j];
  }
  return true;
}

constexpr double kBinomial[4][4] = {{1}, {1, 1}, {1, 2, 1}, {1, 3, 3, 1}};

int slotOf(int ex, int ey) { return (ex + ey) * (ex + ey + 1) / 2 + ey; }

// Coefficients of the polynomial in scaled variables as plain powers of x, y.
void expand(const double *scaled, int terms, Axis ax, Axis ay, double poly[12]) {
  std::fill(poly, poly + 12, 0.0);
  for (int k = 0; k < terms; k++) {
    const int i = kExpX[k], j = kExpY[k];
    for (int a = 0; a <= i; a++)
      for (int b = 0; b <= j; b++)
        poly[slotOf(a, b)] += scaled[k] * kBinomial[i][a] * std::pow(-ax.centre, i - a) /
                              std::pow(ax.span, i) * kBinomial[j][b] * std::pow(-ay.centre, j - b) /
                              std::pow(ay.span, j);
  }
}

}  // namespace

int supportedPolynomialOrder(const double *x, const double *y, int count, int maxOrder) {
  if (count <= 0 || !allFinite(x, count) || !allFinite(y, count)) return 0;
  const Axis ax = axisOf(x, count), ay = axisOf(y, count);
  for (int order = std::min(maxOrder, 3); order >= 1; order--) {
    const int terms = kTermsOfOrder[order];
    if (count < terms) continue;
    if (qrLeastSquares(designMatrix(x, y, count, terms, ax, ay), count, terms, nullptr, nullptr))
      return order;
  }
  return 0;
}

bool fitPolynomialOfOrder(const double *x, const double *y, const double *value, int count,
                          int order, double poly[12]) {
  std::fill(poly, poly + 12, 0.0);
  if (order < 1 || order > 3 || count < kTermsOfOrder[order]) return false;
  if (!allFinite(x, count) || !allFinite(y, count) || !allFinite(value, count)) return false;
  const int terms = kTermsOfOrder[order];
  const Axis ax = axisOf(x, count), ay = axisOf(y, count);
  std::vector<double> b(value, value + count);
  double scaled[10];
  if (!qrLeastSquares(designMatrix(x, y, count, terms, ax, ay), count, terms, &b, scaled))
    return false;
  expand(scaled, terms, ax, ay, poly);
  if (allFinite(poly, 12)) return true;
  std::fill(poly, poly + 12, 0.0);
  return false;
}

int polynomialTerms(int order) { return order >= 1 && order <= 3 ? kTermsOfOrder[order] : 0; }

double leftOutPrediction(const double *x, const double *y, const double *value, int count,
                         int order, int left) {
  std::vector<double> ox, oy, ov;
  for (int i = 0; i < count; i++)
    if (i != left) ox.push_back(x[i]), oy.push_back(y[i]), ov.push_back(value[i]);
  double poly[12];
  if (left < 0 || left >= count ||
      !fitPolynomialOfOrder(ox.data(), oy.data(), ov.data(), count - 1, order, poly))
    return std::numeric_limits<double>::quiet_NaN();
  return evalGeorefPolynomial(poly, x[left], y[left]);
}
