// The options of kavhost's chart commands, checked before anything is drawn
// or written: each malformed value has its own one-line problem.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <wx/gdicmn.h>

namespace kavhost {

// The largest view or thumbnail side, in pixels.
constexpr int kMaxViewSide = 16384;

// A rectangle of chart pixels as given, before it is clipped to a chart.
struct PixelRect {
  long long x = 0, y = 0, width = 0, height = 0;
};

struct ChartArgs {
  std::vector<std::string> charts;  // the positional arguments: charts or folders
  std::set<std::string> given;      // the options given, by name
  bool headerOnly = false;
  std::optional<PixelRect> rect;
  int scheme = 1;  // rgb 0, day 1, dusk 2, night 3
  int subsample = 1;
  std::optional<std::pair<double, double>> center;  // latitude, longitude in -180..180
  double ppm = 0;
  double scale = 0;  // --scale N for 1:N; 0: not given
  int width = 0, height = 0;
  int outWidth = 0, outHeight = 0;  // --outsize; 0: not given
  double rotationDegrees = 0;
  std::string output;
  std::string framesFile;
};

// One viewport of a --frames file.
struct FrameView {
  double lat, lon, ppm;
};

// False with a one-line problem for an unknown option, a missing value or a
// malformed one: --center finite, latitude within ±90 (longitudes beyond
// ±180 wrap), --ppm finite and above 0, --scale finite and at least 1 (not
// with --ppm), --size and --outsize whole pixels
// from 1 to kMaxViewSide, --rect whole numbers with a width and height of at least 1.
bool parseChartArgs(const std::vector<std::string> &args, ChartArgs *out, std::string *problem);
// The largest longitude taken, in degrees; it wraps into -180..180.
constexpr double kMaxLongitude = 1e6;

// False with a problem when the latitude is not within ±90 or the longitude
// beyond ±kMaxLongitude; wraps the longitude into -180..180. Both are finite.
bool checkPosition(double lat, double *lon, std::string *problem);
// False with a problem naming the first option given that is not in `allowed`.
bool onlyOptions(const ChartArgs &args, const std::set<std::string> &allowed, std::string *problem);
// False with a problem when a file cannot be written at `path`: its folder
// is missing, or it names a folder.
bool checkOutputFile(const std::string &path, std::string *problem);
// The part of `rect` on a chart of the given size; false when none of it is.
bool clipToChart(const PixelRect &rect, int chartWidth, int chartHeight, wxRect *clipped);
// The "lat lon ppm" lines of the frames file; false when it cannot be read
// or a line is not three numbers (a position as --center takes, a --ppm).
bool readFrames(const std::string &path, std::vector<FrameView> *frames);

}  // namespace kavhost
