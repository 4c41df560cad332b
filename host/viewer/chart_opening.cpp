#include "chart_opening.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include <wx/log.h>

#include "chart_args.h"
#include "host_session.h"

namespace kavhost {
namespace {

bool endsWith(const std::string &text, const std::string &tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// While in place, keeps the last log line about one chart (the plug-in's
// lines for a failed step end with the chart's path) without the path, and
// passes every line on to the host's log.
class ChartLogLine : public wxLog {
 public:
  explicit ChartLogLine(const std::string &path)
      : m_path(path), m_previous(wxLog::SetActiveTarget(this)) {}
  ~ChartLogLine() override { wxLog::SetActiveTarget(m_previous); }
  const std::string &reason() const { return m_reason; }

 protected:
  void DoLogRecord(wxLogLevel level, const wxString &msg, const wxLogRecordInfo &info) override {
    wxString line = msg;
    std::string text(line.Trim(false).Trim(true).utf8_str());
    if (endsWith(text, m_path)) {
      text.erase(text.size() - m_path.size());
      while (!text.empty() && (text.back() == ' ' || text.back() == ':')) text.pop_back();
      m_reason = text;
    }
    if (m_previous) m_previous->LogRecord(level, msg, info);
  }

 private:
  std::string m_path;
  wxLog *m_previous;
  std::string m_reason;
};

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
  ChartLogLine log(path);
  const int init = chart->Init(wxString::FromUTF8(path), 0);
  if (init == 0 && chart->IsReadyToRender()) {
    opened.chart = std::move(chart);
    return opened;
  }
  opened.problem = log.reason();
  if (opened.problem.empty())
    opened.problem = "the plug-in could not open it (Init returned " + std::to_string(init) + ")";
  return opened;
}

}  // namespace kavhost
