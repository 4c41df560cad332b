// Four independent first-order fits with MINPACK's lmdif between chart pixels
// and projected metres.
#include "georef_fit.h"

#include <cminpack.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "georef_polynomial.h"

namespace {

constexpr int kParams = 3;
constexpr double kTolerance = 1e-14;
// lmdif steps by sqrt(epsfcn) * |p| when it differences the Jacobian. The
// fit's "Jacobian step 1e-10" is the least-squares kit's epsilon, which that
// kit hands to lmdif as epsfcn unchanged; so epsfcn is 1e-10 (a relative step
// of 1e-5). Reading it as the step itself (epsfcn 1e-20) would be clamped by
// lmdif to the square root of the machine epsilon anyway.
constexpr double kEpsfcn = 1e-10;
constexpr double kStepBound = 100;
constexpr int kMaxEvaluations = 100 * (kParams + 1);

struct FitData {
  const double *tx, *ty, *value;
};

// Residual value_i - (p0 + p1 tx_i + p2 ty_i), through the 12-slot polynomial.
int residuals(void *p, int m, int n, const double *x, double *fvec, int) {
  const FitData &d = *static_cast<const FitData *>(p);
  double poly[12] = {};
  std::copy(x, x + n, poly);
  for (int i = 0; i < m; i++) fvec[i] = d.value[i] - evalGeorefPolynomial(poly, d.tx[i], d.ty[i]);
  return 0;
}

// A starting slope; a zero span (degenerate REF set) or an overflow gives 0.
double startSlope(double rise, double run) {
  const double s = run != 0 ? rise / run : 0;
  return std::isfinite(s) ? s : 0;
}

double finiteOrZero(double v) { return std::isfinite(v) ? v : 0; }

bool allFinite(const double *v, int n) {
  return std::all_of(v, v + n, [](double x) { return std::isfinite(x); });
}

// Fits poly[0..2] from the given start; true when lmdif converged (outcome
// 1, 2 or 3). Non-finite data or results leave the start in place.
bool fitOne(const FitData &data, int m, const double start[kParams], double poly[12]) {
  std::fill(poly, poly + 12, 0.0);
  std::copy(start, start + kParams, poly);
  if (!allFinite(data.tx, m) || !allFinite(data.ty, m) || !allFinite(data.value, m)) return false;

  const int rows = std::max(m, 1);
  std::vector<double> fvec(rows), fjac(size_t(rows) * kParams), wa4(rows);
  double x[kParams], diag[kParams], qtf[kParams], wa1[kParams], wa2[kParams], wa3[kParams];
  int ipvt[kParams], nfev = 0;
  std::copy(start, start + kParams, x);
  const int info =
      lmdif(residuals, const_cast<FitData *>(&data), m, kParams, x, fvec.data(), kTolerance,
            kTolerance, kTolerance, kMaxEvaluations, kEpsfcn, diag, 1, kStepBound, 0, &nfev,
            fjac.data(), rows, ipvt, qtf, wa1, wa2, wa3, wa4.data());
  if (!allFinite(x, kParams)) return false;
  std::copy(x, x + kParams, poly);
  return info >= 1 && info <= 3;
}

}  // namespace

int fitGeorefPolynomials(GeorefSolution *s) {
  const size_t shortest = std::min({s->px.size(), s->py.size(), s->east.size(), s->north.size()});
  const int m = int(std::min<size_t>(size_t(std::max(s->count, 0)), shortest));
  const FitData pixels[] = {{s->px.data(), s->py.data(), s->east.data()},
                            {s->px.data(), s->py.data(), s->north.data()}};
  const FitData world[] = {{s->east.data(), s->north.data(), s->px.data()},
                           {s->east.data(), s->north.data(), s->py.data()}};

  const double s1 =
      startSlope(s->east_max - s->east_min, double(s->px_at_east_max) - s->px_at_east_min);
  const double s2 =
      startSlope(s->north_max - s->north_min, double(s->py_at_north_max) - s->py_at_north_min);
  const double s3 =
      startSlope(double(s->px_at_east_max) - s->px_at_east_min, s->east_max - s->east_min);
  const double s4 =
      startSlope(double(s->py_at_north_max) - s->py_at_north_min, s->north_max - s->north_min);
  const double start1[] = {finiteOrZero(s->east_min - s->px_at_east_min * s1), s1, 0};
  const double start2[] = {finiteOrZero(s->north_min - s->py_at_north_min * s2), 0, s2};
  const double start3[] = {finiteOrZero(s->px_at_east_min - s->east_min * s3), s3, 0};
  const double start4[] = {finiteOrZero(s->py_at_north_min - s->north_min * s4), 0, s4};

  bool converged = fitOne(pixels[0], m, start1, s->pix_to_east);
  converged &= fitOne(pixels[1], m, start2, s->pix_to_north);
  converged &= fitOne(world[0], m, start3, s->world_to_px);
  converged &= fitOne(world[1], m, start4, s->world_to_py);
  return converged ? 0 : 1;
}
