// The options of kavhost's chart commands.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <wx/gdicmn.h>

namespace kavhost {

class HostSession;

struct ChartArgs {
  std::vector<std::string> charts;  // the positional arguments: charts or folders
  bool headerOnly = false;
  std::optional<wxRect> rect;
  int scheme = 1;  // rgb 0, day 1, dusk 2, night 3
  int subsample = 1;
  std::optional<std::pair<double, double>> center;
  double ppm = 0;
  int width = 0, height = 0;
  double skewDegrees = 0;
  std::string output;
  std::string framesFile;
};

// One viewport of a --frames file.
struct FrameView {
  double lat, lon, ppm;
};

// False with a one-line problem for an unknown option or a malformed value.
bool parseChartArgs(const std::vector<std::string> &args, ChartArgs *out, std::string *problem);
// The "lat lon ppm" lines of the frames file; false when it cannot be read
// or a line is not three numbers.
bool readFrames(const std::string &path, std::vector<FrameView> *frames);
// Prints the command's usage line and returns the exit code for bad usage.
int usage(HostSession &session, const std::string &synopsis);

}  // namespace kavhost
