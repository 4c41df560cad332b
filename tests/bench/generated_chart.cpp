/*
 * Paints random colour runs row by row over the image of a Mercator chart draft, encodes the draft
 * once as KAP bytes and converts those same bytes to BAP, so both files hold one raster. The runs
 * come from a generator with a fixed seed, so equal sizes give equal pixels. If a write or the
 * conversion fails, the caller gets a default GeneratedChart with empty paths.
 */
#include "generated_chart.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "bap_writer.h"
#include "kap_bytes.h"
#include "kap_convert.h"

namespace benchcharts {
namespace {

// log2 of the run length at quantiles 0, 0.1, 0.5, 0.75, 0.9, 0.99 and 1 of
// the public chart's runs.
constexpr double kQuantiles[] = {0, 0.1, 0.5, 0.75, 0.9, 0.99, 1};
constexpr double kLog2Length[] = {0, 1, 2, 4.2, 6.3, 9.45, 11};

int runLength(double u) {
  int k = 0;
  while (k < 5 && u > kQuantiles[k + 1]) ++k;
  // Interpolates in log2 between two quantiles: u = 0.6 gives k = 2, t = 0.4, exponent 2.88 and a
  // run of 7 pixels.
  const double t = (u - kQuantiles[k]) / (kQuantiles[k + 1] - kQuantiles[k]);
  return std::max(1, int(std::exp2(kLog2Length[k] + t * (kLog2Length[k + 1] - kLog2Length[k]))));
}

// Rows of runs, each run another colour than the one before it.
size_t fillRuns(bapfix::IndexImage &image, int colours) {
  uint64_t seed = 0x9E3779B97F4A7C15ull;
  auto next = [&seed] {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return double(seed >> 11) / double(1ull << 53);
  };
  size_t runs = 0;
  for (int y = 0; y < image.height; ++y) {
    int colour = 1;
    for (int x = 0; x < image.width; ++runs) {
      // The step is 0 to colours - 2, and only colours - 1 would give the same colour again. With
      // 7 colours, colour 3 and step 5 give 2.
      colour = 1 + (colour + int(next() * (colours - 1))) % colours;
      const int end = std::min(image.width, x + runLength(next()));
      for (; x < end; ++x) image.at(x, y) = uint8_t(colour);
    }
  }
  return runs;
}

}  // namespace

GeneratedChart writeGeneratedChart(const std::string &dir, int width, int height) {
  bapfix::MercatorChartOptions options;
  options.width = width;
  options.height = height;
  options.north = 41.5, options.south = 40.6, options.west = 173.0, options.east = 174.7;
  options.name = "GENERATED LARGE CHART";
  bapfix::BapDraft draft = bapfix::makeMercatorChart(options);
  const size_t runs = fillRuns(draft.image, 7);

  const std::vector<uint8_t> kap = kavtest::kapOf(draft);

  GeneratedChart chart;
  chart.kap = dir + "/GENERATED.KAP";
  chart.bap = dir + "/GENERATED.BAP";
  std::vector<uint8_t> bap;
  std::string error;
  if (!bapfix::writeFile(chart.kap, kap) || !bapfix::convertKap(kap, bap, error) ||
      !bapfix::writeFile(chart.bap, bap))
    return GeneratedChart{};
  chart.width = width;
  chart.height = height;
  chart.meanRun = double(width) * height / double(runs);
  return chart;
}

}  // namespace benchcharts
