// kavhost's chart commands: open charts through the plug-in as the plotter
// does and report, convert, decode, render and scan them.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <wx/dir.h>
#include <wx/image.h>

#include "chart_args.h"
#include "host_session.h"
#include "json.h"

namespace kavhost {
namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A chart with the result of its Init, where callers take 0 as success. The 2 set here stays when
// no chart object could be made, so a missing chart never looks opened.
struct OpenChart {
  std::unique_ptr<PlugInChartBase> chart;
  int init = 2;
};

// The chart is null only when the plug-in does not offer the class, which is reported here. A
// failed Init still returns the chart, so that info and scan can print a record for it; callers
// must check both members. Callers pass flags 1 for the header alone and 0 for a full opening.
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

// Called for charts whose Init failed as well, so "init" and "ready" tell the reader how far to
// trust the other values. Only native_ppm is held back until the chart is ready to render.
std::string chartJson(const std::string &path, PlugInChartBase &chart, int init) {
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
      .add("depth_units", utf8(chart.GetDepthUnits()))
      .add("depth_unit_id", int(chart.GetDepthUnitId()))
      .add("edition_date", utf8(chart.GetEditionDate().FormatISODate()))
      .add("pub_date", utf8(chart.GetPubDate()))
      .add("se", utf8(chart.GetSE()))
      .add("soundings_datum", utf8(chart.GetSoundingsDatum()))
      .add("error_factor", chart.GetChartErrorFactor())
      .add("extra_info", utf8(chart.GetExtraInfo()))
      .add("ready", chart.IsReadyToRender())
      .add("coverage_points", chart.GetCOVREntries() > 0 ? chart.GetCOVRTablenPoints(0) : 0);
  // The chart's own pixels per metre, which its scale policy is built on and
  // which --frames files scale from.
  if (chart.IsReadyToRender()) json.add("native_ppm", 4.0 / chart.GetNormalScaleMax(1.0, 0));
  return json.str();
}

// A chart that fails to open still gets its record and the loop goes on; the exit code is then 1.
// A missing chart class ends the run at once with 2, since no later path could fare better.
int runInfo(HostSession &session, const ChartArgs &args) {
  if (args.charts.empty()) return usage(session, "info [--header-only] CHART...");
  int status = 0;
  for (const std::string &path : args.charts) {
    OpenChart open = openChart(session, path, args.headerOnly ? 1 : 0);
    if (!open.chart) return 2;
    session.emit(chartJson(path, *open.chart, open.init));
    if (open.init != 0) status = 1;
  }
  return status;
}

// Opens the one chart of a command fully; reports and fails otherwise.
std::unique_ptr<PlugInChartBase> openReady(HostSession &session, const ChartArgs &args) {
  if (args.charts.size() != 1) {
    session.error("exactly one chart is needed");
    return nullptr;
  }
  OpenChart open = openChart(session, args.charts[0], 0);
  // A null chart skips this message, because openChart has already reported it, and falls through
  // to return null.
  if (open.chart && open.init != 0) {
    session.error("chart cannot be opened: " + args.charts[0]);
    return nullptr;
  }
  // The move is needed: open.chart is a member, not a local variable, so it would not be moved by
  // itself, and a unique_ptr cannot be copied.
  return std::move(open.chart);
}

// Reads one pair per line from standard input: latitude and longitude when toPixels is set,
// otherwise chart pixel x and y. Each result is emitted before the next line is read, so the
// answers before a malformed line have already gone out when the command fails with 1.
int runConvert(HostSession &session, const ChartArgs &args, bool toPixels) {
  std::unique_ptr<PlugInChartBase> chart = openReady(session, args);
  if (!chart) return 1;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    double a, b;
    if (!(in >> a >> b)) {
      // The "\r" lets the blank lines of a CR LF file pass as blank.
      if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
      session.error("not two numbers: " + line);
      return 1;
    }
    double first = 0, second = 0;
    if (toPixels)
      chart->latlong_to_chartpix(a, b, first, second);
    else
      chart->chartpix_to_latlong(a, b, &first, &second);
    session.emit(jsonNumber(first) + " " + jsonNumber(second));
  }
  return 0;
}

// Band of rows decoded and written at a time, so that a whole large chart
// never has to sit in memory at once: about 4 million pixels, a whole number
// of subsample steps.
int bandRows(const wxRect &rect, int subsample) {
  // With a width of 4000 this gives 4194304 / 4000 = 1048 rows; a subsample of 3 then trims them
  // to 1047, so that the next band starts on a step again. When the subsample exceeds the rows,
  // trimming leaves 0 and the outer max raises the band to one full step, which keeps the loop in
  // runBits advancing.
  const int rows = std::max(1, (4 << 20) / std::max(rect.width, 1));
  return std::max(subsample, rows - rows % subsample);
}

// Writes the rectangle as bare rows of three bytes per pixel, top row first, with no header or
// padding; a 100 by 50 rectangle makes a file of 15000 bytes. The chart is opened before the
// output file, so a chart that cannot be opened leaves an existing file untouched.
int runBits(HostSession &session, const ChartArgs &args) {
  if (!args.rect || args.output.empty())
    return usage(session, "bits CHART --rect X,Y,W,H [--scheme S] [--subsample N] -o FILE");
  std::unique_ptr<PlugInChartBase> chart = openReady(session, args);
  if (!chart) return 1;
  chart->SetColorScheme(args.scheme, true);
  const wxRect rect = *args.rect;
  FILE *file = fopen(args.output.c_str(), "wb");
  if (!file) {
    session.error("cannot write " + args.output);
    return 1;
  }
  const int band = bandRows(rect, args.subsample);
  const size_t rowBytes = size_t(rect.width) * 3;
  std::vector<unsigned char> pixels(rowBytes * size_t(band));
  double ms = 0;
  bool ok = true;
  // y counts from the top of the rectangle, not of the chart. The last band may be shorter: 2500
  // rows in bands of 1048 are read as 1048, 1048 and 404.
  for (int y = 0; ok && y < rect.height; y += band) {
    wxRect part(rect.x, rect.y + y, rect.width, std::min(band, rect.height - y));
    // Rows between subsample steps stay zero, as in one whole buffer.
    if (args.subsample > 1) std::fill(pixels.begin(), pixels.end(), 0);
    // Only the decoding is timed; clearing the buffer and writing the file stay out of "ms".
    const Clock::time_point start = Clock::now();
    if (!chart->GetChartBits(part, pixels.data(), args.subsample)) {
      session.error("GetChartBits failed");
      fclose(file);
      return 1;
    }
    ms += millisecondsSince(start);
    const size_t bytes = rowBytes * size_t(part.height);
    ok = fwrite(pixels.data(), 1, bytes, file) == bytes;
  }
  // fclose stands first so that the file is closed even after a short write. Its own result counts
  // too, as buffered bytes may fail to reach the disk only here.
  if (fclose(file) != 0 || !ok) {
    session.error("cannot write " + args.output);
    return 1;
  }
  session.emit(JsonObject()
                   .add("path", args.charts[0])
                   .add("output", args.output)
                   .add("bytes", (long long)(rowBytes * size_t(rect.height)))
                   .add("ms", ms)
                   .str());
  return 0;
}

// SaveFile succeeds only if the wxWidgets PNG handler has been registered beforehand. An invalid
// bitmap is turned away before the conversion, which needs a valid one.
bool savePng(const wxBitmap &bitmap, const std::string &path) {
  if (!bitmap.IsOk()) return false;
  wxImage image = bitmap.ConvertToImage();
  return image.IsOk() && image.SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG);
}

PlugIn_ViewPort viewport(const ChartArgs &args, double lat, double lon, double ppm) {
  PlugIn_ViewPort vp;
  vp.clat = lat;
  vp.clon = lon;
  vp.view_scale_ppm = ppm;
  // The option is in degrees, the viewport in radians: 90 becomes about 1.571.
  vp.skew = args.skewDegrees * M_PI / 180.0;
  vp.pix_width = args.width;
  vp.pix_height = args.height;
  vp.rv_rect = wxRect(0, 0, args.width, args.height);
  vp.bValid = true;
  return vp;
}

// Draws one view, or every view of a frames file in order on the same chart, so that later frames
// meet whatever state the earlier ones left. --size is needed either way; --center, --ppm and -o
// only without --frames. With both --frames and -o, the last frame is the one saved.
int runRender(HostSession &session, const ChartArgs &args) {
  const bool frames = !args.framesFile.empty();
  if (args.width <= 0 || args.height <= 0 || (!frames && (!args.center || args.ppm <= 0)) ||
      (!frames && args.output.empty()))
    return usage(session,
                 "render CHART --center LAT,LON --ppm P --size WxH [--skew DEG] [--scheme S] "
                 "-o OUT.png | --frames FILE");
  // The views are complete before the chart is opened, so an unreadable frames file fails early.
  std::vector<PlugIn_ViewPort> views;
  if (frames) {
    std::vector<FrameView> list;
    if (!readFrames(args.framesFile, &list)) {
      session.error("cannot read frames from " + args.framesFile);
      return 1;
    }
    for (const FrameView &frame : list)
      views.push_back(viewport(args, frame.lat, frame.lon, frame.ppm));
  } else {
    views.push_back(viewport(args, args.center->first, args.center->second, args.ppm));
  }
  std::unique_ptr<PlugInChartBase> chart = openReady(session, args);
  if (!chart) return 1;
  chart->SetColorScheme(args.scheme, true);
  const wxRegion region(0, 0, args.width, args.height);
  wxBitmap last;
  PlugIn_ViewPort previous;
  for (size_t k = 0; k < views.size(); k++) {
    // A copy, so whatever AdjustVP changes is rendered and carried into previous while the list
    // stays as built. The first frame has no predecessor and is not adjusted.
    PlugIn_ViewPort vp = views[k];
    const Clock::time_point start = Clock::now();
    if (k > 0) chart->AdjustVP(previous, vp);
    last = chart->RenderRegionView(vp, region);
    const double ms = millisecondsSince(start);
    previous = vp;
    if (frames)
      session.emit(JsonObject().add("frame", int(k)).add("ms", ms).str());
  }
  if (!args.output.empty() && !savePng(last, args.output)) {
    session.error("cannot write " + args.output);
    return 1;
  }
  return 0;
}

int runThumbnail(HostSession &session, const ChartArgs &args) {
  if (args.width <= 0 || args.height <= 0 || args.output.empty())
    return usage(session, "thumbnail CHART --size WxH [--scheme S] -o OUT.png");
  std::unique_ptr<PlugInChartBase> chart = openReady(session, args);
  if (!chart) return 1;
  wxBitmap *thumbnail = chart->GetThumbnail(args.width, args.height, args.scheme);
  if (!thumbnail || !savePng(*thumbnail, args.output)) {
    session.error("no thumbnail for " + args.charts[0]);
    return 1;
  }
  // The size is read from the bitmap, so it tells what the chart delivered, not what --size asked
  // for.
  session.emit(JsonObject()
                   .add("path", args.charts[0])
                   .add("width", thumbnail->GetWidth())
                   .add("height", thumbnail->GetHeight())
                   .str());
  return 0;
}

// Opens every chart below the folders by its header alone, one at a time, and ends with a summary
// record. Charts that fail to open are counted in "failed" but leave the exit code at 0; a missing
// folder stops the scan with 1 and no summary, after the records of the folders before it.
int runScan(HostSession &session, const ChartArgs &args) {
  if (args.charts.empty()) return usage(session, "scan DIR...");
  const Clock::time_point start = Clock::now();
  int count = 0, failed = 0;
  for (const std::string &dir : args.charts) {
    wxArrayString files;
    if (!wxDir::Exists(wxString::FromUTF8(dir))) {
      session.error("no such folder: " + dir);
      return 1;
    }
    wxDir::GetAllFiles(wxString::FromUTF8(dir), &files, "*.BAP", wxDIR_FILES | wxDIR_DIRS);
    // Sorted because a directory is listed in no fixed order; the records of two scans can then be
    // compared line by line.
    files.Sort();
    for (const wxString &file : files) {
      const std::string path = utf8(file);
      OpenChart open = openChart(session, path, 1);
      if (!open.chart) return 2;
      session.emit(chartJson(path, *open.chart, open.init));
      count++;
      if (open.init != 0) failed++;
    }
  }
  session.emit(JsonObject()
                   .add("count", count)
                   .add("failed", failed)
                   .add("seconds", millisecondsSince(start) / 1000.0)
                   .str());
  return 0;
}

}  // namespace

// Options are parsed before the command is looked at, so a malformed option is reported even for
// an unknown command, and a valid option that the command has no use for is ignored. Bad arguments
// return 2; a chart that cannot be opened returns 1, except in scan.
int runChartCommand(HostSession &session, const std::string &command,
                    const std::vector<std::string> &args) {
  ChartArgs parsed;
  std::string problem;
  if (!parseChartArgs(args, &parsed, &problem)) {
    session.error(problem);
    return 2;
  }
  if (command == "info") return runInfo(session, parsed);
  if (command == "topix") return runConvert(session, parsed, true);
  if (command == "tolatlon") return runConvert(session, parsed, false);
  if (command == "bits") return runBits(session, parsed);
  if (command == "render") return runRender(session, parsed);
  if (command == "thumbnail") return runThumbnail(session, parsed);
  if (command == "scan") return runScan(session, parsed);
  session.error("unknown chart command: " + command);
  return 2;
}

}  // namespace kavhost
