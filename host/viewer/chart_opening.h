// Opens a chart for the viewer as the plotter does, and says why when it
// cannot: what is wrong with the path, or the plug-in's own log line for
// the step of its initialisation that failed.
#pragma once

#include <memory>
#include <string>

#include "ocpn_plugin.h"

namespace kavhost {

class HostSession;

struct OpenedChart {
  std::unique_ptr<PlugInChartBase> chart;  // null when it did not open
  std::string problem;
};

OpenedChart openViewerChart(HostSession &session, const std::string &path);

}  // namespace kavhost
