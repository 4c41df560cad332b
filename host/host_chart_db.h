// The host's chart database: what the last rescan of the chart directories
// found.
#pragma once

#include <vector>

#include <wx/string.h>

namespace kavhost {

struct ScannedChart {
  wxString path;
  int initResult = -1;  // the chart's header-only Init; -1 when none could be made
};

// The charts of the last ForceChartDBUpdate, in the order they were opened.
const std::vector<ScannedChart> &lastChartScan();

}  // namespace kavhost
