// The charts of a chart set as given on a command line: chart files, and
// folders that stand for every chart below them.
#pragma once

#include <string>
#include <vector>

namespace kavhost {

struct ChartSet {
  std::vector<std::string> charts;
  bool folder = false;             // a folder was among the paths
  std::vector<std::string> empty;  // folders without a chart below them
};

ChartSet expandChartSet(const std::vector<std::string> &paths);

}  // namespace kavhost
