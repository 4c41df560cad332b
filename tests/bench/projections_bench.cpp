// The projections a chart's conversions run per point: Mercator and
// Transverse Mercator forward and back on a plane set up once, beside the
// same work with the plane set up for every point, as each point paid for
// its reference's northing before.
#include <benchmark/benchmark.h>

#include "conic_projections.h"
#include "projections.h"

namespace {

constexpr int kPoints = 1024;

template <class Step>
void overPoints(benchmark::State &state, const Step &step) {
  double sum = 0;
  for (auto _ : state) {
    for (int k = 0; k < kPoints; ++k) {
      const double lat = 50 + k * 1e-4, lon = -4 + k * 1e-4;
      sum += step(lat, lon);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}

void MercatorRoundTripPlaneOnce(benchmark::State &state) {
  const MercatorPlane plane = mercatorPlane(50.35, -4.1);
  overPoints(state, [&](double lat, double lon) {
    double x, y, la, lo;
    projectMercator(plane, lat, lon, &x, &y);
    unprojectMercator(plane, x, y, &la, &lo);
    return la + lo;
  });
}
BENCHMARK(MercatorRoundTripPlaneOnce);

void MercatorRoundTripPlanePerPoint(benchmark::State &state) {
  overPoints(state, [&](double lat, double lon) {
    double x, y, la, lo;
    projectMercator(mercatorPlane(50.35, -4.1), lat, lon, &x, &y);
    unprojectMercator(mercatorPlane(50.35, -4.1), x, y, &la, &lo);
    return la + lo;
  });
}
BENCHMARK(MercatorRoundTripPlanePerPoint);

void TransverseMercatorRoundTrip(benchmark::State &state) {
  const TransverseMercatorPlane plane = transverseMercatorPlane(-3);
  overPoints(state, [&](double lat, double lon) {
    double x, y, la, lo;
    projectTransverseMercator(plane, lat, lon, &x, &y);
    unprojectTransverseMercator(plane, x, y, &la, &lo);
    return la + lo;
  });
}
BENCHMARK(TransverseMercatorRoundTrip);

void PolyconicForward(benchmark::State &state) {
  const ConicPlane plane = polyconicPlane(-4, 50);
  overPoints(state, [&](double lat, double lon) {
    double x, y;
    projectConic(plane, lat, lon, &x, &y);
    return x + y;
  });
}
BENCHMARK(PolyconicForward);

}  // namespace

BENCHMARK_MAIN();
