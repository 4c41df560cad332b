// The four georeference fits on REF sets of Mercator charts: exact corners,
// noisy points against the closed-form least-squares solution, too few
// points and degenerate sets.
#include "georef_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "georef_polynomial.h"
#include "projections.h"

namespace {

struct Ref {
  float x, y, lat, lon;
};

// Data points and extremes as the chart's REF analysis fills them.
GeorefSolution solutionFor(const std::vector<Ref> &refs, double refLat, double refLon) {
  GeorefSolution s;
  s.count = int(refs.size());
  // The strict comparisons let the first of several equal extremes keep its pixel: among the four
  // corners lonMax takes column 2000 from the second point, and the third, also at 3 E, changes
  // nothing. Pixels are cut to whole numbers, 1000.5 to 1000.
  float lonMax = -1000, lonMin = 1000, latMin = 90, latMax = -90;
  for (const Ref &r : refs) {
    double e, n;
    projectMercator(mercatorPlane(refLat, refLon), r.lat, r.lon, &e, &n);
    s.px.push_back(r.x), s.py.push_back(r.y), s.east.push_back(e), s.north.push_back(n);
    if (r.lon > lonMax) lonMax = r.lon, s.px_at_east_max = int(r.x);
    if (r.lon < lonMin) lonMin = r.lon, s.px_at_east_min = int(r.x);
    if (r.lat < latMin) latMin = r.lat, s.py_at_north_min = int(r.y);
    if (r.lat > latMax) latMax = r.lat, s.py_at_north_max = int(r.y);
  }
  // Mercator easting depends on longitude alone and northing on latitude alone, so one projected
  // corner gives both maxima even where no point has both. At a pole both become NaN.
  projectMercator(mercatorPlane(refLat, refLon), latMax, lonMax, &s.east_max, &s.north_max);
  projectMercator(mercatorPlane(refLat, refLon), latMin, lonMin, &s.east_min, &s.north_min);
  s.status = 1;
  return s;
}

// A north-up Mercator chart of 2000 x 1500 pixels between 50..51 N, 1..3 E.
std::vector<Ref> cornerRefs() {
  // The height follows from the width so that a pixel covers the same distance both ways. Near
  // 50.5 N a degree of latitude is about 1.57 times as long in the projection as one of longitude,
  // so h comes to about 1570.
  double e0, n0, e1, n1;
  projectMercator(mercatorPlane(50.5, 2), 51, 1, &e0, &n0);
  projectMercator(mercatorPlane(50.5, 2), 50, 3, &e1, &n1);
  const float w = 2000, h = float(2000 * (n0 - n1) / (e1 - e0));
  return {{0, 0, 51, 1}, {w, 0, 51, 3}, {w, h, 50, 3}, {0, h, 50, 1}};
}

bool allFinite(const double poly[12]) {
  for (int i = 0; i < 12; i++)
    if (!std::isfinite(poly[i])) return false;
  return true;
}

TEST(GeorefFit, CornersOfUndistortedChartGiveInversePairs) {
  GeorefSolution s = solutionFor(cornerRefs(), 50.5, 2);
  fitGeorefPolynomials(&s);
  // On these corners easting is linear in px and northing in py, so a linear fit leaves no
  // residual and the two directions undo each other. With noisy points each direction minimises
  // its own errors and this would not hold.
  for (double px : {0.0, 333.0, 1999.5})
    for (double py : {0.0, 800.25, 1400.0}) {
      const double east = evalGeorefPolynomial(s.pix_to_east, px, py);
      const double north = evalGeorefPolynomial(s.pix_to_north, px, py);
      EXPECT_NEAR(evalGeorefPolynomial(s.world_to_px, east, north), px, 1e-6);
      EXPECT_NEAR(evalGeorefPolynomial(s.world_to_py, east, north), py, 1e-6);
    }
  for (int i = 0; i < s.count; i++) {
    EXPECT_NEAR(evalGeorefPolynomial(s.pix_to_east, s.px[i], s.py[i]), s.east[i], 1e-3);
    EXPECT_NEAR(evalGeorefPolynomial(s.pix_to_north, s.px[i], s.py[i]), s.north[i], 1e-3);
  }
  // Slots 0 to 2 hold the constant and the two linear terms; the higher ones must be exactly zero,
  // not merely small.
  for (const double *poly : {s.pix_to_east, s.pix_to_north, s.world_to_px, s.world_to_py})
    for (int i = 3; i < 12; i++) EXPECT_EQ(poly[i], 0) << i;
  EXPECT_NEAR(s.pix_to_east[2], 0, 1e-9);
  EXPECT_NEAR(s.world_to_py[1], 0, 1e-12);
}

// Solves the 3 x 3 normal equations of v ~ p0 + p1 tx + p2 ty by Cramer's rule.
void leastSquares(const std::vector<double> &tx, const std::vector<double> &ty,
                  const std::vector<double> &v, double p[3]) {
  double a[3][3] = {}, b[3] = {};
  for (size_t i = 0; i < v.size(); i++) {
    const double row[3] = {1, tx[i], ty[i]};
    for (int r = 0; r < 3; r++) {
      b[r] += row[r] * v[i];
      for (int c = 0; c < 3; c++) a[r][c] += row[r] * row[c];
    }
  }
  auto det = [](const double m[3][3]) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  };
  // The determinant is zero when all points lie on one line, so the points passed in must spread
  // over the plane.
  const double d = det(a);
  for (int k = 0; k < 3; k++) {
    double m[3][3];
    for (int r = 0; r < 3; r++)
      for (int c = 0; c < 3; c++) m[r][c] = c == k ? b[r] : a[r][c];
    p[k] = det(m) / d;
  }
}

TEST(GeorefFit, NoisyPointsReachTheLeastSquaresMinimumAndConverge) {
  std::vector<Ref> refs = cornerRefs();
  // These three points lie off the linear relation of the corners: 2.7 E belongs at column 1700,
  // not 1720, and 1.26 E at 260, not 250.
  refs.push_back({1000.5f, 700.25f, 50.55f, 2.01f});
  refs.push_back({250, 1200, 50.1f, 1.26f});
  refs.push_back({1720, 310, 50.81f, 2.7f});
  GeorefSolution s = solutionFor(refs, 50.5, 2);
  EXPECT_EQ(fitGeorefPolynomials(&s), 0);
  const struct {
    const std::vector<double> &tx, &ty, &v;
    const double *poly;
    double tolerance;
  } fits[] = {{s.px, s.py, s.east, s.pix_to_east, 1e-6},
              {s.px, s.py, s.north, s.pix_to_north, 1e-6},
              {s.east, s.north, s.px, s.world_to_px, 1e-8},
              {s.east, s.north, s.py, s.world_to_py, 1e-8}};
  for (const auto &f : fits) {
    double p[3];
    leastSquares(f.tx, f.ty, f.v, p);
    // The tolerance grows with the coefficient: the constant of pix_to_east is about -111 km,
    // which allows about 0.11 m, while a coefficient near zero is held to 1e-6.
    for (int k = 0; k < 3; k++)
      EXPECT_NEAR(f.poly[k], p[k], f.tolerance * (1 + std::fabs(p[k]))) << k;
  }
}

TEST(GeorefFit, TooFewPointsKeepStartingValues) {
  for (size_t n : {0, 1, 2}) {
    std::vector<Ref> refs = cornerRefs();
    refs.resize(n);
    GeorefSolution s = solutionFor(refs, 50.5, 2);
    EXPECT_EQ(fitGeorefPolynomials(&s), 1) << n;
    if (n < 2) continue;
    // The first two corners span about 222550 m over 2000 pixels, so the starting scale is about
    // 111.27 m per pixel, taken from the extremes alone.
    const double s1 = (s.east_max - s.east_min) / (s.px_at_east_max - s.px_at_east_min);
    EXPECT_EQ(s.pix_to_east[0], s.east_min - s.px_at_east_min * s1);
    EXPECT_EQ(s.pix_to_east[1], s1);
    EXPECT_EQ(s.pix_to_east[2], 0);
    EXPECT_EQ(s.pix_to_north[1], 0);
  }
}

TEST(GeorefFit, DegenerateSetsGiveFinitePolynomials) {
  const std::vector<std::vector<Ref>> sets = {
      {{0, 0, 50, 2}, {0, 0, 50, 2}, {0, 0, 50, 2}},           // one point three times
      {{0, 0, 51, 2}, {0, 500, 50.5f, 2}, {0, 1000, 50, 2}},   // one longitude, one column
      {{0, 0, 50, 1}, {500, 0, 50, 2}, {1000, 0, 50, 3}},      // one latitude, one row
      {{10, 10, 51, 1}, {10, 10, 50, 3}, {10, 10, 50.5f, 2}},  // all on one pixel
      {{0, 0, 90, 1}, {500, 0, 50, 2}, {1000, 500, 50, 3}},    // pole: no projected position
  };
  // Only finite coefficients are required here, not a particular return value. In the pole set NaN
  // enters the data points and, because latMax is 90, also east_max and north_max.
  for (const auto &refs : sets) {
    GeorefSolution s = solutionFor(refs, 50.5, 2);
    fitGeorefPolynomials(&s);
    for (const double *poly : {s.pix_to_east, s.pix_to_north, s.world_to_px, s.world_to_py})
      EXPECT_TRUE(allFinite(poly)) << refs[0].lat << " " << refs[1].x;
  }
}

TEST(GeorefFit, CountBeyondTheArraysUsesOnlyTheArrays) {
  GeorefSolution s = solutionFor(cornerRefs(), 50.5, 2);
  // The count now exceeds the four stored points, so the fit has to stop at the length of the
  // vectors instead of reading past their end.
  s.count = 1000;
  fitGeorefPolynomials(&s);
  EXPECT_NEAR(evalGeorefPolynomial(s.world_to_px, s.east[2], s.north[2]), s.px[2], 1e-6);
}

}  // namespace
