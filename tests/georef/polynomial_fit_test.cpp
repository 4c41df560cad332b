// Least-squares fits of the 12-slot polynomial: known polynomials recovered
// between the fitted points, the order the points support, and sets that
// determine nothing.
#include "polynomial_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "georef_polynomial.h"

namespace {

struct Points {
  std::vector<double> x, y;
  void add(double px, double py) { x.push_back(px), y.push_back(py); }
  int count() const { return int(x.size()); }
};

// A 5 x 4 grid over a conic chart's degrees near 91.6 W, 48.1 N.
Points degreeGrid() {
  Points p;
  for (int i = 0; i < 5; i++)
    for (int j = 0; j < 4; j++) p.add(-91.62 + 0.01 * i, 48.11 + 0.007 * j);
  return p;
}

// Scattered points, well spread for every order they can carry.
Points scattered(int n) {
  Points p;
  for (int i = 1; i <= n; i++) p.add(i * 37 % 101 * 600.0 / 101, i * i * 59 % 97 * 500.0 / 97);
  return p;
}

// The polynomial written out term by term, as the fit must reproduce it.
double cubic(const double c[10], double x, double y) {
  return c[0] + c[1] * x + c[2] * y + c[3] * x * x + c[4] * x * y + c[5] * y * y +
         c[6] * x * x * x + c[7] * x * x * y + c[8] * x * y * y + c[9] * y * y * y;
}

TEST(PolynomialFit, RecoversAPolynomialOfEachOrderBetweenItsPoints) {
  // Pixel x of a chart as a function of degrees: linear terms dominate, the
  // higher ones bend it by a few pixels over the chart.
  const double truth[3][10] = {
      {2.54e6, 27745.9, -31.1},
      {2.54e6, 27745.9, -31.1, 180.5, -95.25, 40.0},
      {2.54e6, 27745.9, -31.1, 180.5, -95.25, 40.0, 12.5, -7.75, 3.25, -1.5}};
  const Points grid = degreeGrid();
  for (int order = 1; order <= 3; order++) {
    double c[10] = {};
    for (int k = 0; k < 10; k++) c[k] = truth[order - 1][k];
    // Centred on the grid so that the bend stays a few pixels, then shifted.
    std::vector<double> value;
    for (int i = 0; i < grid.count(); i++)
      value.push_back(cubic(c, grid.x[i] + 91.6, grid.y[i] - 48.12));
    double poly[12];
    ASSERT_TRUE(
        fitPolynomialOfOrder(grid.x.data(), grid.y.data(), value.data(), grid.count(), order, poly))
        << order;
    for (double x : {-91.615, -91.6, -91.583})
      for (double y : {48.112, 48.125, 48.129})
        EXPECT_NEAR(cubic(c, x + 91.6, y - 48.12), evalGeorefPolynomial(poly, x, y), 1e-4)
            << order << " at " << x << " " << y;
    EXPECT_EQ(0, poly[10]);
    EXPECT_EQ(0, poly[11]);
  }
}

TEST(PolynomialFit, OrderFollowsWhatThePointsDetermine) {
  Points threeColumns;  // twelve points on three pixel columns: x^3 is not determined
  for (double x : {105.0, 778.0, 1390.0})
    for (double y : {103.0, 640.0, 1031.0, 1751.0}) threeColumns.add(x, y);
  Points inALine;
  for (int i = 0; i < 6; i++) inALine.add(10 + 100 * i, 20 + 50 * i);
  Points onePoint;
  for (int i = 0; i < 4; i++) onePoint.add(5, 5);
  Points withNaN = scattered(12);
  withNaN.y[3] = NAN;
  const struct {
    const char *what;
    Points points;
    int maxOrder, order;
  } cases[] = {
      {"two points", scattered(2), 3, 0},
      {"three points", scattered(3), 3, 1},
      {"five points", scattered(5), 3, 1},
      {"six points", scattered(6), 3, 2},
      {"nine points", scattered(9), 3, 2},
      {"ten points", scattered(10), 3, 3},
      {"capped at one", scattered(30), 1, 1},
      {"three columns", threeColumns, 3, 2},
      {"in a line", inALine, 3, 0},
      {"one point four times", onePoint, 3, 0},
      {"a coordinate not a number", withNaN, 3, 0},
      {"degree grid", degreeGrid(), 3, 3},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.order, supportedPolynomialOrder(c.points.x.data(), c.points.y.data(),
                                                c.points.count(), c.maxOrder))
        << c.what;
}

TEST(PolynomialFit, AnOrderThePointsDoNotDetermineIsRefused) {
  const Points three = scattered(3);
  const std::vector<double> value = {1, 2, 3};
  double poly[12];
  for (int order : {0, 2, 3, 4}) {
    EXPECT_FALSE(fitPolynomialOfOrder(three.x.data(), three.y.data(), value.data(), 3, order, poly))
        << order;
    for (double c : poly) EXPECT_EQ(0, c);
  }
  EXPECT_TRUE(fitPolynomialOfOrder(three.x.data(), three.y.data(), value.data(), 3, 1, poly));
  for (int i = 0; i < 3; i++)
    EXPECT_NEAR(value[i], evalGeorefPolynomial(poly, three.x[i], three.y[i]), 1e-9);
}

}  // namespace
