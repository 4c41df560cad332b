#include "chart_opening.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "chart_files.h"
#include "host_log.h"
#include "host_session.h"

namespace kavhost {
namespace {

// What makes the path no chart file before the plug-in is asked: it is
// missing, a folder, or a .KAP chart not yet converted.
std::string pathProblem(const std::string &path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return std::strerror(errno);
  std::string problem;
  checkChartFile(path, &problem);
  return problem;
}

}  // namespace

OpenedChart openViewerChart(HostSession &session, const std::string &path) {
  OpenedChart opened;
  opened.problem = pathProblem(path);
  if (!opened.problem.empty()) return opened;
  std::unique_ptr<PlugInChartBase> chart(session.createChart("ChartXTR1"));
  if (!chart) {
    opened.problem = "the plug-in offers no chart class ChartXTR1";
    return opened;
  }
  const int init = chart->Init(wxString::FromUTF8(path), 0);
  if (init == 0 && chart->IsReadyToRender()) {
    opened.chart = std::move(chart);
    return opened;
  }
  opened.problem = lastLogRecordEndingWith(wxString::FromUTF8(path)).utf8_string();
  if (opened.problem.empty())
    opened.problem = "the plug-in could not open it (Init returned " + std::to_string(init) + ")";
  return opened;
}

}  // namespace kavhost
