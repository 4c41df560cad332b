// A large generated chart with the run lengths of a real one, written twice:
// as the published ".KAP" that GDAL reads and as the ".BAP" the plug-in
// reads, both from the same coded rows.
#pragma once

#include <string>

namespace benchcharts {

struct GeneratedChart {
  std::string kap, bap;  // paths
  int width = 0, height = 0;
  double meanRun = 0;  // pixels per run over the whole raster
};

// 14,959 x 5,152 pixels unless other sizes are given; the run lengths
// follow the quantiles of a public 1:100,000 chart (median 4, 90 % under
// 80, 1 % over 700 pixels) in its seven colours.
GeneratedChart writeGeneratedChart(const std::string &dir, int width = 14959, int height = 5152);

}  // namespace benchcharts
