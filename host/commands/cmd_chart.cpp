// kavhost's chart commands: open charts through the plug-in as the plotter
// does and report, convert, decode, render and scan them.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <wx/image.h>
#include <wx/mstream.h>

#include "chart_args.h"
#include "chart_files.h"
#include "command_usage.h"
#include "elapsed_ticker.h"
#include "host_log.h"
#include "host_session.h"
#include "json.h"
#include "progress_line.h"
#include "quilt/chart_set.h"
#include "quilt/host_background.h"
#include "quilt/quilt_plan.h"
#include "quilt/view_frame.h"
#include "render_scale.h"
#include "viewer/view_scales.h"

namespace kavhost {
namespace {

using Clock = std::chrono::steady_clock;

// Work large enough to show progress for: about four million pixels, or
// this many charts.
constexpr long long kLargePixels = 4 << 20;
constexpr size_t kManyCharts = 50;

// libpng's PNG_FILTER_NONE, for wxImage's PNG filter option.
constexpr int kPngNoFilter = 0x08;

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct OpenChart {
  std::unique_ptr<PlugInChartBase> chart;
  int init = 2;
};

OpenChart openChart(HostSession &session, const std::string &path, int flags) {
  OpenChart open;
  open.chart.reset(session.createChart("ChartXTR1"));
  if (!open.chart) {
    session.error("the plug-in offers no chart class ChartXTR1");
    return open;
  }
  open.init = open.chart->Init(wxString::FromUTF8(path), flags);
  return open;
}

std::string utf8(const wxString &text) { return std::string(text.utf8_str()); }

// What a failed write left behind; a device or anything else not a plain
// file (-o /dev/full) is never removed.
void removePartial(const std::string &path) {
  struct stat info;
  if (lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) unlink(path.c_str());
}

// A failure at work (not of usage): one line on standard error, status 1.
int fail(HostSession &session, const std::string &command, const std::string &problem) {
  session.error("kavhost " + command + ": " + problem);
  return 1;
}

// The options a chart command takes and those it cannot do without.
struct CommandShape {
  std::set<std::string> allowed;
  std::vector<std::string> needed;
  bool oneChart;
  const char *operand = "chart";  // what the positional arguments are
};

bool checkShape(const ChartArgs &args, const CommandShape &shape, std::string *problem) {
  if (!onlyOptions(args, shape.allowed, problem)) return false;
  for (const std::string &option : shape.needed) {
    if (args.given.count(option)) continue;
    *problem = "option " + option + " is missing";
    return false;
  }
  if (args.charts.empty()) {
    *problem = std::string("no ") + shape.operand + " given";
    return false;
  }
  if (shape.oneChart && args.charts.size() > 1) {
    *problem = "takes one chart, not " + std::to_string(args.charts.size()) + ": " +
               args.charts[0] + ", " + args.charts[1] + (args.charts.size() > 2 ? ", ..." : "");
    return false;
  }
  return true;
}

// Why the plug-in could not open a chart: its log line for the chart (it
// ends them with the path), and what a header it found no sense in means.
std::string cannotOpen(const std::string &path) {
  std::string reason = utf8(lastLogRecordEndingWith(wxString::FromUTF8(path)));
  if (reason.find("header content error") != std::string::npos)
    reason += ": truncated or not a chart";
  return reason.empty() ? "the plug-in gave no reason" : reason;
}

// A chart that failed to open has only its path, its status and the reason:
// the plug-in read none of its other values. Of a header read alone, the
// values that need the whole chart (its georeference's error, the depth
// unit's number and the warning that comes with them) are left out.
std::string chartJson(const std::string &path, PlugInChartBase &chart, int init, bool headerOnly) {
  if (init != 0)
    return JsonObject().add("path", path).add("init", init).add("error", cannotOpen(path)).str();
  ExtentPI extent;
  chart.GetChartExtent(&extent);
  JsonObject json;
  json.add("path", path)
      .add("init", init)
      .add("name", utf8(chart.GetName()))
      .add("id", utf8(chart.GetID()))
      .add("native_scale", chart.GetNativeScale())
      .add("width", chart.GetSize_X())
      .add("height", chart.GetSize_Y())
      .add("projection", int(chart.GetChartProjection()))
      .add("datum", utf8(chart.GetDatumString()))
      .add("extent", std::vector<double>{extent.SLAT, extent.WLON, extent.NLAT, extent.ELON})
      .add("skew", chart.GetChartSkew())
      .add("depth_units", utf8(chart.GetDepthUnits()));
  if (!headerOnly) json.add("depth_unit_id", int(chart.GetDepthUnitId()));
  json.add("edition_date", utf8(chart.GetEditionDate().FormatISODate()))
      .add("pub_date", utf8(chart.GetPubDate()))
      .add("se", utf8(chart.GetSE()))
      .add("soundings_datum", utf8(chart.GetSoundingsDatum()));
  if (!headerOnly)
    json.add("error_factor", chart.GetChartErrorFactor())
        .add("extra_info", utf8(chart.GetExtraInfo()));
  json.add("ready", chart.IsReadyToRender())
      .add("coverage_points", chart.GetCOVREntries() > 0 ? chart.GetCOVRTablenPoints(0) : 0);
  // The chart's own pixels per metre, which its scale policy is built on and
  // which --frames files scale from.
  if (chart.IsReadyToRender()) json.add("native_ppm", 4.0 / chart.GetNormalScaleMax(1.0, 0));
  return json.str();
}

// A chart file the plug-in can be given: not a folder or a ".KAP", and readable.
bool checkReadable(const std::string &path, std::string *problem) {
  if (!checkChartFile(path, problem)) return false;
  if (access(path.c_str(), R_OK) == 0) return true;
  *problem = "cannot read " + path + ": " + strerror(errno);
  return false;
}

int failToOpen(HostSession &session, const std::string &command, const std::string &path) {
  return fail(session, command, "chart cannot be opened: " + path + " (" + cannotOpen(path) + ")");
}

// Pixels per metre as a person reads them: 1e+300, 0.0218533.
std::string ppmText(double ppm) {
  char text[32];
  snprintf(text, sizeof text, "%.6g", ppm);
  return text;
}

std::string centreText(const PlugIn_ViewPort &vp) {
  char centre[64];
  snprintf(centre, sizeof centre, "%.10g,%.10g", vp.clat, vp.clon);
  return centre;
}

// A picture that shows none of the chart is most likely a wrong --center.
void warnOffChart(HostSession &session, PlugInChartBase &chart, const PlugIn_ViewPort &vp) {
  wxRegion covered;
  chart.GetValidCanvasRegion(vp, &covered);
  if (covered.IsEmpty())
    session.error("kavhost render: warning: the view at " + centreText(vp) +
                  " lies wholly off the chart; the picture is black");
}

// Beyond the viewer's zoom limits a chart draws nothing worth seeing (at
// 1e300 pixels per metre, a black picture): the scale is bounded as the
// viewer bounds it, and the warning gives the scale drawn.
void boundScale(HostSession &session, PlugInChartBase &chart, PlugIn_ViewPort &vp) {
  const double low = smallestPixelsPerMetre(chart, wxSize(vp.pix_width, vp.pix_height));
  const double high = largestPixelsPerMetre(chart);
  const double bounded = std::clamp(vp.view_scale_ppm, low, high);
  if (bounded == vp.view_scale_ppm) return;
  const double asked = vp.view_scale_ppm;
  vp.view_scale_ppm = bounded;
  char drawn[96];
  snprintf(drawn, sizeof drawn, "%.6g pixels per metre (1:%.0f)", bounded,
           trueScaleAtCentre(chart, vp, kRenderCanvasPpm));
  session.error("kavhost render: warning: " + ppmText(asked) +
                " pixels per metre lies beyond the chart's " +
                (bounded == high ? "closest" : "farthest") + " view; drawn at " + drawn);
}

// Rows the plug-in could not read are drawn black, rows whose stored number
// is not theirs as stored; its log lines say so, once per chart and kind.
void warnUnreadableRows(HostSession &session, const std::string &command, const std::string &path) {
  for (const char *kind : {"rows could not be read", "rows are damaged"}) {
    const std::string reason = utf8(lastLogRecordEndingWith(wxString::FromUTF8(path), kind));
    if (!reason.empty())
      session.error("kavhost " + command + ": warning: damaged chart " + path + " (" + reason +
                    ")");
  }
}

int runInfo(HostSession &session, const ChartArgs &args) {
  std::string problem;
  if (!checkShape(args, {{"--header-only"}, {}, false}, &problem))
    return usageError(session, "info", problem);
  int status = 0;
  for (const std::string &path : args.charts) {
    // Every chart has its line, those the plug-in was not given too.
    if (!checkReadable(path, &problem)) {
      status = fail(session, "info", problem);
      session.emit(JsonObject().add("path", path).add("init", 2).add("error", problem).str());
      continue;
    }
    OpenChart open = openChart(session, path, args.headerOnly ? 1 : 0);
    if (!open.chart) return 2;
    if (open.init != 0) status = failToOpen(session, "info", path);
    session.emit(chartJson(path, *open.chart, open.init, args.headerOnly));
  }
  return status;
}

// Opens the one chart of a command fully; says why and fails otherwise.
std::unique_ptr<PlugInChartBase> openReady(HostSession &session, const std::string &command,
                                           const std::string &path) {
  std::string problem;
  if (!checkReadable(path, &problem)) {
    fail(session, command, problem);
    return nullptr;
  }
  OpenChart open = openChart(session, path, 0);
  if (open.chart && open.init != 0) {
    failToOpen(session, command, path);
    return nullptr;
  }
  return std::move(open.chart);
}

// Chart pixels are int-sized; a pixel farther out is no place on the chart's
// projection that a plotter could show.
constexpr double kMaxPixel = 2147483647.0;

// The two numbers of an input line: a position ("lat lon", the latitude
// within ±90, the longitude wrapped into -180..180) or a chart pixel ("x y").
bool parseConvertLine(const std::string &line, bool position, double *a, double *b,
                      std::string *problem) {
  std::istringstream in(line);
  std::string extra;
  if (!(in >> *a >> *b) || (in >> extra) || !std::isfinite(*a) || !std::isfinite(*b)) {
    *problem =
        std::string("not two finite numbers (") + (position ? "lat lon" : "x y") + "): " + line;
    return false;
  }
  if (position) return checkPosition(*a, b, problem);
  if (std::fabs(*a) <= kMaxPixel && std::fabs(*b) <= kMaxPixel) return true;
  *problem = "the pixel " + line + " lies beyond any chart (at most 2147483647 either way)";
  return false;
}

int runConvert(HostSession &session, const std::string &command, const ChartArgs &args,
               bool toPixels) {
  std::string problem;
  if (!checkShape(args, {{}, {}, true}, &problem)) return usageError(session, command, problem);
  std::unique_ptr<PlugInChartBase> chart = openReady(session, command, args.charts[0]);
  if (!chart) return 1;
  std::string line;
  for (int number = 1; std::getline(std::cin, line); number++) {
    // An empty line in, an empty line out: output lines stay in step with input lines.
    if (line.find_first_not_of(" \t\r") == std::string::npos) {
      session.emit("");
      continue;
    }
    double a, b;
    if (!parseConvertLine(line, toPixels, &a, &b, &problem))
      return fail(session, command, "line " + std::to_string(number) + ": " + problem);
    double first = 0, second = 0;
    if (toPixels) {
      chart->latlong_to_chartpix(a, b, first, second);
    } else {
      chart->chartpix_to_latlong(a, b, &first, &second);
      second = std::remainder(second, 360.0);
    }
    session.emit(jsonNumber(first) + " " + jsonNumber(second));
  }
  return 0;
}

// Band of rows decoded and written at a time, so that a whole large chart
// never has to sit in memory at once: about 4 million pixels, a whole number
// of subsample steps.
int bandRows(const wxRect &rect, int subsample) {
  const int rows = std::max(1, (4 << 20) / std::max(rect.width, 1));
  return std::max(subsample, rows - rows % subsample);
}

// How writing a rectangle's pixels went.
struct BitsWrite {
  bool decoded = true, written = true;
  int writeError = 0;
  double ms = 0;
};

void writeRows(BitsWrite &w, FILE *file, const unsigned char *pixels, size_t bytes) {
  if (w.decoded && fwrite(pixels, 1, bytes, file) != bytes) w.written = false, w.writeError = errno;
}

// The rectangle's rows band by band, so that a whole large chart never has
// to sit in memory at once.
void writeRectangle(PlugInChartBase &chart, const wxRect &rect, int subsample, FILE *file,
                    BitsWrite &w) {
  const int band = bandRows(rect, subsample);
  const size_t rowBytes = size_t(rect.width) * 3;
  std::vector<unsigned char> pixels(rowBytes * size_t(band));
  kavprogress::ProgressLine progress(rect.height > band);
  for (int y = 0; w.decoded && w.written && y < rect.height; y += band) {
    progress.count("kavhost bits: rows", y, rect.height);
    wxRect part(rect.x, rect.y + y, rect.width, std::min(band, rect.height - y));
    // Rows between subsample steps stay zero, as in one whole buffer.
    if (subsample > 1) std::fill(pixels.begin(), pixels.end(), 0);
    const Clock::time_point start = Clock::now();
    w.decoded = chart.GetChartBits(part, pixels.data(), subsample);
    w.ms += millisecondsSince(start);
    writeRows(w, file, pixels.data(), rowBytes * size_t(part.height));
  }
}

// A copy of the rectangle at width x height by nearest pixels: output pixel
// j takes the chart pixel under its centre, (j + 1/2) * W / width, as GDAL's
// nearest resampling does; only the rows taken are decoded.
void writeDecimated(PlugInChartBase &chart, const wxRect &rect, int width, int height, FILE *file,
                    BitsWrite &w) {
  std::vector<unsigned char> source(size_t(rect.width) * 3), row(size_t(width) * 3);
  auto under = [](int k, int from, int to) { return int((2LL * k + 1) * from / (2LL * to)); };
  kavprogress::ProgressLine progress((long long)rect.width * height >= kLargePixels);
  for (int i = 0; w.decoded && w.written && i < height; i++) {
    progress.count("kavhost bits: rows", i, height);
    wxRect line(rect.x, rect.y + under(i, rect.height, height), rect.width, 1);
    const Clock::time_point start = Clock::now();
    w.decoded = chart.GetChartBits(line, source.data(), 1);
    w.ms += millisecondsSince(start);
    for (int j = 0; j < width; j++)
      memcpy(&row[size_t(j) * 3], &source[size_t(under(j, rect.width, width)) * 3], 3);
    writeRows(w, file, row.data(), row.size());
  }
}

int runBits(HostSession &session, const ChartArgs &args) {
  std::string problem;
  if (!checkShape(
          args, {{"--rect", "--scheme", "--subsample", "--outsize", "-o"}, {"--rect", "-o"}, true},
          &problem))
    return usageError(session, "bits", problem);
  const bool decimated = args.given.count("--outsize") > 0;
  if (decimated && args.given.count("--subsample"))
    return usageError(session, "bits", "--subsample does not go with --outsize");
  if (!checkOutputFile(args.output, &problem)) return fail(session, "bits", problem);
  std::unique_ptr<PlugInChartBase> chart = openReady(session, "bits", args.charts[0]);
  if (!chart) return 1;
  wxRect rect;
  if (!clipToChart(*args.rect, chart->GetSize_X(), chart->GetSize_Y(), &rect))
    return fail(session, "bits",
                "--rect lies wholly outside the chart's " + std::to_string(chart->GetSize_X()) +
                    "x" + std::to_string(chart->GetSize_Y()) + " pixels");
  chart->SetColorScheme(args.scheme, true);
  FILE *file = fopen(args.output.c_str(), "wb");
  if (!file) return fail(session, "bits", "cannot write " + args.output + ": " + strerror(errno));
  BitsWrite w;
  if (decimated)
    writeDecimated(*chart, rect, args.outWidth, args.outHeight, file, w);
  else
    writeRectangle(*chart, rect, args.subsample, file, w);
  if (fclose(file) != 0 && w.written) w.written = false, w.writeError = errno;
  if (!w.decoded || !w.written) {
    removePartial(args.output);
    return fail(session, "bits",
                w.decoded ? "cannot write " + args.output + ": " + strerror(w.writeError)
                          : "the plug-in could not decode the chart's pixels");
  }
  warnUnreadableRows(session, "bits", args.charts[0]);
  const int width = decimated ? args.outWidth : rect.width;
  const int height = decimated ? args.outHeight : rect.height;
  JsonObject json;
  json.add("path", args.charts[0])
      .add("output", args.output)
      .add("rect", std::vector<double>{double(rect.x), double(rect.y), double(rect.width),
                                       double(rect.height)});
  if (decimated) json.add("outsize", std::vector<double>{double(width), double(height)});
  session.emit(json.add("bytes", (long long)width * height * 3).add("ms", w.ms).str());
  return 0;
}

// The PNG's bytes are made in memory and written here, so that a failure
// to write is told as one, apart from a picture that could not be made.
// zlib's fastest level without row filters: three times as fast as the
// default level for a picture a quarter larger (png_bench).
bool writePng(const std::string &command, const wxBitmap &bitmap, const std::string &path,
              long long *bytes, std::string *problem) {
  wxMemoryOutputStream png;
  wxImage image = bitmap.ConvertToImage();
  image.SetOption(wxIMAGE_OPTION_PNG_COMPRESSION_LEVEL, 1);
  image.SetOption(wxIMAGE_OPTION_PNG_FILTER, kPngNoFilter);
  bool made;
  {
    const bool large = (long long)image.GetWidth() * image.GetHeight() >= kLargePixels;
    ElapsedTicker ticker("kavhost " + command + ": writing the PNG", large);
    made = image.IsOk() && image.SaveFile(png, wxBITMAP_TYPE_PNG);
  }
  if (!made) {
    *problem = "the picture could not be made into a PNG";
    return false;
  }
  std::vector<char> data(png.GetSize());
  png.CopyTo(data.data(), data.size());
  *bytes = (long long)data.size();
  FILE *file = fopen(path.c_str(), "wb");
  if (!file) {
    *problem = "cannot write " + path + ": " + strerror(errno);
    return false;
  }
  bool ok = fwrite(data.data(), 1, data.size(), file) == data.size();
  int error = errno;
  if (fclose(file) != 0 && ok) ok = false, error = errno;
  if (!ok) {
    removePartial(path);
    *problem = "cannot write " + path + ": " + strerror(error);
  }
  return ok;
}

PlugIn_ViewPort viewport(const ChartArgs &args, double lat, double lon, double ppm) {
  PlugIn_ViewPort vp;
  vp.clat = lat;
  vp.clon = lon;
  vp.view_scale_ppm = ppm;
  setViewRotationDegrees(vp, args.rotationDegrees);
  vp.pix_width = args.width;
  vp.pix_height = args.height;
  vp.rv_rect = wxRect(0, 0, args.width, args.height);
  vp.bValid = true;
  return vp;
}

// The views a render draws: the one of --center and --ppm (or --scale), or
// a frames file's.
bool renderViews(HostSession &session, const ChartArgs &args, std::vector<PlugIn_ViewPort> *views) {
  if (args.framesFile.empty()) {
    // --scale is the true scale, which the charts measure once they are open.
    const double ppm = args.scale > 0 ? ppmForScale(args.scale, kRenderCanvasPpm) : args.ppm;
    views->push_back(viewport(args, args.center->first, args.center->second, ppm));
    return true;
  }
  std::vector<FrameView> list;
  if (!readFrames(args.framesFile, &list)) {
    fail(session, "render",
         "cannot read frames from " + args.framesFile +
             ": it needs lines of \"lat lon ppm\", latitude within -90 to 90, ppm above 0");
    return false;
  }
  for (const FrameView &frame : list)
    views->push_back(viewport(args, frame.lat, frame.lon, frame.ppm));
  return true;
}

// A quilt that drew no chart shows the background alone: no chart is drawn
// at the view's scale, or those that are lie off the view.
void warnNothingDrawn(HostSession &session, const std::vector<QuiltChart> &charts,
                      const PlugIn_ViewPort &vp) {
  bool admitted = false;
  for (const QuiltChart &chart : charts) admitted = admitted || admitsScale(*chart.chart, vp);
  session.error("kavhost render: warning: the view at " + centreText(vp) +
                (!admitted ? " is at a scale (" + ppmText(vp.view_scale_ppm) +
                          " pixels per metre) that none of its charts is drawn at"
                    : " lies wholly off the charts") +
                "; the picture is the background alone");
}

// The true scale at the centre, of the chart drawn there; 0 where none is.
double quiltScaleAtCentre(const std::vector<QuiltChart> &charts,
                          const std::vector<QuiltPatch> &patches, const PlugIn_ViewPort &vp) {
  const int centre = chartAt(patches, vp.pix_width / 2, vp.pix_height / 2);
  return centre < 0 ? 0 : trueScaleAtCentre(*charts[size_t(centre)].chart, vp, kRenderCanvasPpm);
}

// --scale N: the view's pixels per metre at which `trueScale` measures 1:N
// at its centre.
void applyScale(const ChartArgs &args, PlugIn_ViewPort &vp,
                const std::function<double(const PlugIn_ViewPort &)> &trueScale) {
  if (args.scale <= 0) return;
  vp.view_scale_ppm = ppmForTrueScale(args.scale, kRenderCanvasPpm, [&](double ppm) {
    PlugIn_ViewPort trial = vp;
    trial.view_scale_ppm = ppm;
    return trueScale(trial);
  });
}

// render of several charts or a folder: each view quilted by the host's rule.
int runQuiltRender(HostSession &session, const ChartArgs &args,
                   const std::vector<PlugIn_ViewPort> &asked,
                   const std::vector<std::string> &paths) {
  std::vector<std::unique_ptr<PlugInChartBase>> open;
  std::vector<QuiltChart> charts;
  int status = 0;
  for (const std::string &path : paths) {
    std::unique_ptr<PlugInChartBase> chart = openReady(session, "render", path);
    if (!chart) {
      status = 1;
      continue;
    }
    chart->SetColorScheme(args.scheme, true);
    charts.push_back({path, chart.get()});
    open.push_back(std::move(chart));
  }
  if (charts.empty()) return fail(session, "render", "no chart of the quilt opens");
  std::vector<PlugIn_ViewPort> views = asked;
  applyScale(args, views[0], [&charts](const PlugIn_ViewPort &trial) {
    return quiltScaleAtCentre(charts, planQuilt(charts, trial), trial);
  });
  wxBitmap picture;
  std::vector<QuiltPatch> patches;
  // Frames after the first move each chart's own view along its grid.
  ChartViews ownViews;
  double ms = 0;
  for (size_t k = 0; k < views.size(); k++) {
    const Clock::time_point start = Clock::now();
    patches = planQuilt(charts, views[k]);
    if (!drawQuilt(charts, views[k], patches, hostBackground(args.scheme), picture,
                   {&ownViews, &ownViews}))
      return fail(session, "render", "a chart of the quilt drew nothing");
    ms = millisecondsSince(start);
    if (patches.empty()) warnNothingDrawn(session, charts, views[k]);
    if (args.given.count("--frames"))
      session.emit(JsonObject().add("frame", int(k)).add("ms", ms).str());
  }
  for (const QuiltChart &chart : charts) warnUnreadableRows(session, "render", chart.path);
  if (args.output.empty()) return status;
  long long bytes = 0;
  std::string problem;
  if (!writePng("render", picture, args.output, &bytes, &problem))
    return fail(session, "render", problem);
  std::string drawn;
  for (const QuiltPatch &patch : patches)
    drawn += (drawn.empty() ? "" : ",") +
             JsonObject()
                 .add("path", charts[patch.chart].path)
                 .add("native_scale", charts[patch.chart].chart->GetNativeScale())
                 .add("pixels", patch.pixels)
                 .str();
  JsonObject json;
  json.add("output", args.output)
      .add("width", picture.GetWidth())
      .add("height", picture.GetHeight())
      .add("bytes", bytes)
      .add("ms", ms);
  const double scale = quiltScaleAtCentre(charts, patches, views.back());
  if (scale > 0) json.add("scale", scale);
  session.emit(json.addRaw("charts", "[" + drawn + "]").str());
  return status;
}

int runRender(HostSession &session, const ChartArgs &args) {
  const bool frames = args.given.count("--frames") > 0;
  const std::set<std::string> allowed =
      frames ? std::set<std::string>{"--frames", "--size", "--rotation", "--scheme", "-o"}
             : std::set<std::string>{"--center", "--ppm",    "--scale", "--size",
                                     "--rotation",   "--scheme", "-o"};
  const std::vector<std::string> needed =
      frames ? std::vector<std::string>{"--size"}
             : std::vector<std::string>{"--center", "--size", "-o"};
  std::string problem;
  for (const char *option : {"--center", "--ppm", "--scale"})
    if (frames && args.given.count(option))
      return usageError(session, "render", std::string(option) + " does not go with --frames");
  if (!checkShape(args, {allowed, needed, false}, &problem))
    return usageError(session, "render", problem);
  if (!frames && !args.given.count("--ppm") && !args.given.count("--scale"))
    return usageError(session, "render", "option --ppm or --scale is missing");
  if (!args.output.empty() && !checkOutputFile(args.output, &problem))
    return fail(session, "render", problem);
  std::vector<PlugIn_ViewPort> views;
  if (!renderViews(session, args, &views)) return 1;
  const ChartSet set = expandChartSet(args.charts);
  if (set.charts.empty())
    return fail(session, "render", set.empty[0] + " is a folder without any .BAP chart below it");
  // A rotation asked of one chart turns its picture as a quilt of it turns.
  if (set.charts.size() > 1 || set.folder || args.given.count("--rotation"))
    return runQuiltRender(session, args, views, set.charts);
  std::unique_ptr<PlugInChartBase> chart = openReady(session, "render", args.charts[0]);
  if (!chart) return 1;
  chart->SetColorScheme(args.scheme, true);
  const wxRegion region(0, 0, args.width, args.height);
  wxBitmap last;
  PlugIn_ViewPort previous;
  double ms = 0;
  const bool large = (long long)args.width * args.height >= kLargePixels;
  for (size_t k = 0; k < views.size(); k++) {
    PlugIn_ViewPort vp = views[k];
    applyScale(args, vp, [&chart](const PlugIn_ViewPort &trial) {
      return trueScaleAtCentre(*chart, trial, kRenderCanvasPpm);
    });
    boundScale(session, *chart, vp);
    {
      ElapsedTicker ticker("kavhost render: drawing " + std::to_string(args.width) + "x" +
                               std::to_string(args.height),
                           large);
      const Clock::time_point start = Clock::now();
      if (k > 0) chart->AdjustVP(previous, vp);
      last = chart->RenderRegionView(vp, region);
      ms = millisecondsSince(start);
    }
    previous = vp;
    if (!last.IsOk())
      return fail(session, "render",
                  "the plug-in drew nothing for the view at " + jsonNumber(vp.clat) + "," +
                      jsonNumber(vp.clon));
    warnOffChart(session, *chart, vp);
    if (frames) session.emit(JsonObject().add("frame", int(k)).add("ms", ms).str());
  }
  warnUnreadableRows(session, "render", args.charts[0]);
  if (args.output.empty()) return 0;
  long long bytes = 0;
  if (!writePng("render", last, args.output, &bytes, &problem))
    return fail(session, "render", problem);
  session.emit(JsonObject()
                   .add("path", args.charts[0])
                   .add("output", args.output)
                   .add("width", last.GetWidth())
                   .add("height", last.GetHeight())
                   .add("bytes", bytes)
                   .add("ms", ms)
                   .add("ppm", previous.view_scale_ppm)
                   .add("scale", trueScaleAtCentre(*chart, previous, kRenderCanvasPpm))
                   .str());
  return 0;
}

int runThumbnail(HostSession &session, const ChartArgs &args) {
  std::string problem;
  if (!checkShape(args, {{"--size", "--scheme", "-o"}, {"--size", "-o"}, true}, &problem))
    return usageError(session, "thumbnail", problem);
  if (!checkOutputFile(args.output, &problem)) return fail(session, "thumbnail", problem);
  std::unique_ptr<PlugInChartBase> chart = openReady(session, "thumbnail", args.charts[0]);
  if (!chart) return 1;
  wxBitmap *thumbnail = chart->GetThumbnail(args.width, args.height, args.scheme);
  if (!thumbnail || !thumbnail->IsOk())
    return fail(session, "thumbnail", "the plug-in made no thumbnail of " + args.charts[0]);
  long long bytes = 0;
  if (!writePng("thumbnail", *thumbnail, args.output, &bytes, &problem))
    return fail(session, "thumbnail", problem);
  session.emit(JsonObject()
                   .add("path", args.charts[0])
                   .add("width", thumbnail->GetWidth())
                   .add("height", thumbnail->GetHeight())
                   .str());
  return 0;
}

int runScan(HostSession &session, const ChartArgs &args) {
  std::string problem;
  if (!checkShape(args, {{}, {}, false, "folder"}, &problem))
    return usageError(session, "scan", problem);
  const Clock::time_point start = Clock::now();
  std::vector<wxString> files, leaving;
  for (const std::string &dir : args.charts) {
    if (!findChartFiles(wxString::FromUTF8(dir), &files, &leaving))
      return fail(session, "scan", "no such folder: " + dir);
  }
  for (const wxString &link : leaving)
    session.error("kavhost scan: warning: not followed: " + utf8(link) +
                  " is a link that leads out of the folder");
  kavprogress::ProgressLine progress(files.size() >= kManyCharts);
  int count = 0, failed = 0;
  for (const wxString &file : files) {
    progress.count("kavhost scan: chart", count, (long long)files.size());
    const std::string path = utf8(file);
    OpenChart open = openChart(session, path, 1);
    if (!open.chart) return 2;
    // The line is drawn again for the next chart, below this one's.
    progress.clear();
    session.emit(chartJson(path, *open.chart, open.init, true));
    count++;
    if (open.init != 0) failed++;
  }
  session.emit(JsonObject()
                   .add("count", count)
                   .add("failed", failed)
                   .add("seconds", millisecondsSince(start) / 1000.0)
                   .str());
  return 0;
}

}  // namespace

int runChartCommand(HostSession &session, const std::string &command,
                    const std::vector<std::string> &args) {
  ChartArgs parsed;
  std::string problem;
  if (!parseChartArgs(args, &parsed, &problem)) return usageError(session, command, problem);
  if (command == "info") return runInfo(session, parsed);
  if (command == "topix") return runConvert(session, command, parsed, true);
  if (command == "tolatlon") return runConvert(session, command, parsed, false);
  if (command == "bits") return runBits(session, parsed);
  if (command == "render") return runRender(session, parsed);
  if (command == "thumbnail") return runThumbnail(session, parsed);
  return runScan(session, parsed);
}

}  // namespace kavhost
