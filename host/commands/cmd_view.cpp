// kavhost view: a window on one or more charts, driven as the plotter drives
// a chart: pans through AdjustVP and RenderRegionView, zooms to the chart's
// preferred scales, colour schemes on keys 0 to 3.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <wx/evtloop.h>

#include "chart_args.h"
#include "chart_set.h"
#include "command_usage.h"
#include "host_config.h"
#include "host_session.h"
#include "render_scale.h"
#include "viewer/chart_view.h"
#include "viewer/view_script.h"
#include "viewer/viewer_frame.h"

namespace kavhost {
namespace {

// Takes "--split" out of the arguments.
bool takeSplit(std::vector<std::string> &args) {
  const auto at = std::find(args.begin(), args.end(), "--split");
  if (at == args.end()) return false;
  args.erase(at);
  return true;
}

// Takes "--script FILE" out of the arguments; the rest are chart options.
bool takeScript(std::vector<std::string> &args, std::string &script) {
  for (size_t k = 0; k < args.size(); ++k) {
    if (args[k] != "--script") continue;
    if (k + 1 >= args.size()) return false;
    script = args[k + 1];
    args.erase(args.begin() + long(k), args.begin() + long(k) + 2);
    return true;
  }
  return true;
}

// How many charts the viewer keeps open at most (beyond those of one
// frame): the host's setting, else enough for a harbour's set.
size_t openChartLimit() {
  constexpr long kDefault = 32;
  const long limit = hostConfig()->ReadLong("/Viewer/MaxOpenCharts", kDefault);
  return size_t(std::max(1L, limit));
}

// The view pixels per metre asked: --ppm, or those at which the chart
// shows the true scale of --scale at the view's centre.
double askedPpm(const ChartView &view, const ChartArgs &args) {
  if (args.scale <= 0) return args.ppm;
  PlugIn_ViewPort trial = view.viewport();
  if (args.center) trial.clat = args.center->first, trial.clon = args.center->second;
  const double canvas = canvasScaleFactor();
  return ppmForTrueScale(args.scale, canvas, [&](double ppm) {
    trial.view_scale_ppm = ppm;
    return trueScaleAtCentre(*view.chart(), trial, canvas);
  });
}

// Opens on the whole first chart (of a quilt its least detailed one), or
// where the options say.
void placeView(ChartView &view, const ChartArgs &args) {
  view.home();
  const double ppm = askedPpm(view, args);
  if (args.center)
    view.centreOn(args.center->first, args.center->second, ppm);
  else if (ppm > 0)
    view.centreOn(view.viewport().clat, view.viewport().clon, ppm);
}

}  // namespace

int runViewCommand(HostSession &session, const std::vector<std::string> &arguments) {
  std::vector<std::string> args = arguments;
  std::string scriptPath, problem;
  ChartArgs parsed;
  if (!takeScript(args, scriptPath)) return usageError(session, "view", "--script needs a file");
  const bool split = takeSplit(args);
  if (!parseChartArgs(args, &parsed, &problem)) return usageError(session, "view", problem);
  if (parsed.charts.empty()) return usageError(session, "view", "no chart given");
  const ChartSet set = expandChartSet(parsed.charts);

  ViewScript::Lines script;
  if (!scriptPath.empty() && !ViewScript::load(scriptPath, script, problem)) {
    session.error("kavhost view: " + problem);
    return 2;
  }
  const wxSize size(parsed.width > 0 ? parsed.width : 1000,
                    parsed.height > 0 ? parsed.height : 700);
  ChartView view(size, parsed.scheme);
  view.open(session, set.charts, openChartLimit());
  for (const std::string &path : set.empty)
    view.addFailure(path + ": a folder without any .BAP chart below it");
  for (const std::string &failure : view.failures()) session.error("kavhost view: cannot open chart " + failure);
  if (view.count() == 0) {
    session.error("kavhost view: no chart to view");
    return 1;
  }
  // After the charts, so that a chart that cannot be opened is named first.
  if (session.headless()) {
    session.error(needsDisplayText("view", kNoDisplay));
    return kNoDisplayStatus;
  }
  view.setQuilt(set.folder || view.count() > 1);
  placeView(view, parsed);

  // A split window's second canvas starts on the same view.
  std::unique_ptr<ChartView> second;
  std::vector<ChartView *> views = {&view};
  if (split) {
    second = std::make_unique<ChartView>(view, size);
    views.push_back(second.get());
  }
  wxGUIEventLoop loop;
  auto *frame = new ViewerFrame(views, size);
  std::unique_ptr<ViewScript> driver;
  if (!scriptPath.empty()) driver = std::make_unique<ViewScript>(session, *frame, script);
  frame->Bind(wxEVT_CLOSE_WINDOW, [&loop, &driver, frame](wxCloseEvent &) {
    if (driver) driver->stop();
    frame->Destroy();
    loop.Exit(0);
  });
  frame->Show();
  frame->canvas()->SetFocus();
  if (driver && !driver->start(problem)) {
    session.error("kavhost view: " + problem);
    frame->Destroy();
    return 1;
  }
  loop.Run();
  return driver && driver->failed() ? 1 : 0;
}

}  // namespace kavhost
