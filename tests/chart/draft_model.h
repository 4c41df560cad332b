// A fixture chart's model as the plug-in makes it, with no server process:
// the chart is written to a file, its header read in this process by the
// server's own header reader, and the model made from that reply and the
// file's header text.
#pragma once

#include <string>
#include <vector>

#include "bap_writer.h"
#include "chart_model.h"

namespace charttest {

struct DraftModel {
  ModelFault fault = ModelFault::None;
  ChartModel model;
  std::vector<std::string> log;
};

// `flags` 1 stops after the coverage and extent, as a header-only Init.
DraftModel modelOfDraft(const bapfix::BapDraft &draft, int flags = 0);

}  // namespace charttest
