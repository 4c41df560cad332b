/*
 * Turns a chart command's words into a ChartArgs and offers the further checks a command makes
 * once it has one. parseChartArgs walks the words, and parseValue hands each option's value to a
 * parser that stores it only when it is well formed. The number parsers rest on split and
 * parseList, and --center shares checkPosition with the frames file, so both wrap longitudes
 * alike. Option sets, output paths and rectangles are judged later, by functions the commands call
 * themselves, since those checks depend on the command, the disk or the opened chart.
 */
#include "chart_args.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace kavhost {
namespace {

// A name's place here is the number stored in ChartArgs::scheme, so the order matters: "dusk"
// gives 2.
const char *const kSchemeNames[] = {"rgb", "day", "dusk", "night"};

bool parseScheme(const std::string &name, int *scheme) {
  for (int k = 0; k < 4; k++)
    if (name == kSchemeNames[k]) return *scheme = k, true;
  return false;
}

// Empty items are kept, so that "1,,2" counts as three; an empty text gives no items at all.
std::vector<std::string> split(const std::string &text, char separator) {
  std::vector<std::string> items;
  std::istringstream in(text);
  std::string item;
  while (std::getline(in, item, separator)) items.push_back(item);
  // getline yields no item after a trailing separator; without this "1,2," would pass as two
  // numbers.
  if (!text.empty() && text.back() == separator) items.push_back("");
  return items;
}

bool parseReal(const std::string &text, double *value) {
  char *end = nullptr;
  *value = strtod(text.c_str(), &end);
  // The end test refuses trailing text such as "5m"; isfinite refuses "inf", "nan" and overflows
  // such as 1e999, which strtod itself accepts.
  return !text.empty() && *end == '\0' && std::isfinite(*value);
}

bool parseWhole(const std::string &text, long long *value) {
  // Refuses the leading blanks and plus sign strtoll would take. A misplaced minus, as in "1-2",
  // gets through here and is caught by the end test below.
  if (text.empty() || text.find_first_not_of("-0123456789") != std::string::npos) return false;
  char *end = nullptr;
  // strtoll sets errno on overflow but does not clear it on success, so a stale value would refuse
  // a good number.
  errno = 0;
  *value = strtoll(text.c_str(), &end, 10);
  return *end == '\0' && errno == 0;
}

// Exactly `count` numbers of `text` between `separator`s.
template <typename T, typename Parse>
bool parseList(const std::string &text, char separator, size_t count, Parse parse,
               std::vector<T> *values) {
  const std::vector<std::string> items = split(text, separator);
  values->assign(items.size(), T());
  if (items.size() != count) return false;
  for (size_t k = 0; k < count; ++k)
    if (!parse(items[k], &(*values)[k])) return false;
  return true;
}

bool parseCenter(const std::string &value, ChartArgs *out, std::string *problem) {
  std::vector<double> v;
  if (!parseList<double>(value, ',', 2, parseReal, &v)) {
    *problem = "--center takes LAT,LON as two finite numbers, not '" + value + "'";
    return false;
  }
  // Wraps v[1] in place, so the centre stored below is already in range: 30,190 is kept as
  // 30,-170.
  if (!checkPosition(v[0], &v[1], problem)) {
    *problem = "--center: " + *problem;
    return false;
  }
  out->center = std::make_pair(v[0], v[1]);
  return true;
}

// --size and --outsize: WIDTHxHEIGHT.
bool parseSize(const std::string &option, const std::string &value, int *width, int *height,
               std::string *problem) {
  std::vector<long long> v;
  // The count is tested first, so v[0] and v[1] exist when they are read; the upper bound is
  // applied before the values are narrowed to int.
  if (!parseList<long long>(value, 'x', 2, parseWhole, &v) || v[0] < 1 || v[1] < 1 ||
      v[0] > kMaxViewSide || v[1] > kMaxViewSide) {
    *problem = option + " takes WIDTHxHEIGHT in whole pixels from 1 to " +
               std::to_string(kMaxViewSide) + ", not '" + value + "'";
    return false;
  }
  *width = int(v[0]);
  *height = int(v[1]);
  return true;
}

bool parseRect(const std::string &value, ChartArgs *out, std::string *problem) {
  std::vector<long long> v;
  // X and Y may be negative or past the chart's edge, because the chart's size is not known until
  // it is open; clipToChart settles that.
  if (!parseList<long long>(value, ',', 4, parseWhole, &v) || v[2] < 1 || v[3] < 1) {
    *problem =
        "--rect takes X,Y,W,H in whole chart pixels with W and H at least 1, not '" + value + "'";
    return false;
  }
  out->rect = PixelRect{v[0], v[1], v[2], v[3]};
  return true;
}

// parseChartArgs lets only these names through to parseValue, whose last branch takes whatever
// name is left as --frames. A new option needs an entry here and a branch of its own there.
const std::set<std::string> kValueOptions = {"--center", "--size",   "--outsize",   "--rect",
                                             "--ppm",    "--scheme", "--subsample", "--rotation",
                                             "-o",       "--frames", "--scale"};

bool parseValue(const std::string &option, const std::string &value, ChartArgs *out,
                std::string *problem) {
  double real = 0;
  long long whole = 0;
  if (option == "--center") return parseCenter(value, out, problem);
  if (option == "--size") return parseSize(option, value, &out->width, &out->height, problem);
  if (option == "--outsize")
    return parseSize(option, value, &out->outWidth, &out->outHeight, problem);
  if (option == "--rect") return parseRect(value, out, problem);
  if (option == "--ppm") {
    if (parseReal(value, &real) && real > 0) return out->ppm = real, true;
    *problem = "--ppm takes a finite number above 0, not '" + value + "'";
  } else if (option == "--scale") {
    if (parseReal(value, &real) && real >= 1) return out->scale = real, true;
    *problem = "--scale takes the N of 1:N, a finite number of at least 1, not '" + value + "'";
  } else if (option == "--scheme") {
    if (parseScheme(value, &out->scheme)) return true;
    *problem = "--scheme takes rgb, day, dusk or night, not '" + value + "'";
  } else if (option == "--subsample") {
    if (parseWhole(value, &whole) && whole >= 1 && whole <= kMaxViewSide)
      return out->subsample = int(whole), true;
    *problem = "--subsample takes a whole number from 1 to " + std::to_string(kMaxViewSide) +
               ", not '" + value + "'";
  } else if (option == "--rotation") {
    if (parseReal(value, &real)) return out->rotationDegrees = real, true;
    *problem = "--rotation takes a finite number of degrees, not '" + value + "'";
  } else if (option == "-o") {
    out->output = value;
    return true;
  } else {
    out->framesFile = value;
    return true;
  }
  return false;
}

// stat follows links, so a link to a folder counts as one; a path that cannot be examined does
// not.
bool isFolder(const std::string &path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

// The longitude wrapped into -180..180, as a plotter wraps a pan across the
// antimeridian. Beyond a million degrees a double no longer holds a
// longitude to a billionth of a degree, and such a number is a mistake.
bool checkPosition(double lat, double *lon, std::string *problem) {
  char text[64];
  if (std::fabs(lat) > 90) {
    std::snprintf(text, sizeof text, "%.10g", lat);
    *problem = std::string("latitude ") + text + " is not within -90 to 90";
    return false;
  }
  // Tested before the wrap, which would bring any finite number into range: 190 becomes -170 and
  // 540 becomes -180, while 180 stays.
  if (std::fabs(*lon) > kMaxLongitude) {
    std::snprintf(text, sizeof text, "%.10g", *lon);
    *problem = std::string("longitude ") + text + " is not within -1000000 to 1000000";
    return false;
  }
  *lon = std::remainder(*lon, 360.0);
  return true;
}

// Adds to `out`, so it expects a fresh ChartArgs, and leaves it partly filled on failure.
bool parseChartArgs(const std::vector<std::string> &args, ChartArgs *out, std::string *problem) {
  for (size_t k = 0; k < args.size(); k++) {
    const std::string &a = args[k];
    // A lone "-" or an empty word counts as a chart.
    if (a.size() < 2 || a[0] != '-') {
      out->charts.push_back(a);
      continue;
    }
    // Lets the commands tell an option that was given from a default value.
    out->given.insert(a);
    if (a == "--header-only") {
      out->headerOnly = true;
      continue;
    }
    if (!kValueOptions.count(a)) {
      *problem = "unknown option " + a;
      return false;
    }
    if (k + 1 >= args.size()) {
      *problem = "option " + a + " needs a value";
      return false;
    }
    // Stepping k past the value keeps one with a leading minus, such as "-33,151", from being read
    // as an option.
    if (!parseValue(a, args[++k], out, problem)) return false;
  }
  // Waits until all words are read, so the order of the two does not matter.
  if (out->given.count("--scale") && out->given.count("--ppm")) {
    *problem = "--scale and --ppm exclude each other";
    return false;
  }
  return true;
}

bool onlyOptions(const ChartArgs &args, const std::set<std::string> &allowed,
                 std::string *problem) {
  // The set is sorted, so the option named is the first in that order, not the first typed.
  for (const std::string &option : args.given) {
    if (allowed.count(option)) continue;
    *problem = "takes no option " + option;
    return false;
  }
  return true;
}

bool checkOutputFile(const std::string &path, std::string *problem) {
  if (isFolder(path)) {
    *problem = "cannot write " + path + ": it is a folder";
    return false;
  }
  const size_t slash = path.rfind('/');
  // Keeping the slash makes "/out.png" test "/" rather than an empty path; a bare name is tested
  // against the current folder.
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  if (!isFolder(folder)) {
    *problem = "cannot write " + path + ": there is no folder " + folder;
    return false;
  }
  return true;
}

bool clipToChart(const PixelRect &rect, int chartWidth, int chartHeight, wxRect *clipped) {
  // Any value beyond 2^40 lies as far outside an int-sized chart: clamping
  // first keeps the sums below from overflowing.
  auto clamp = [](long long v) { return v < -(1LL << 40) ? -(1LL << 40) : std::min(v, 1LL << 40); };
  const long long x = clamp(rect.x), y = clamp(rect.y);
  const long long left = std::max(x, 0LL), top = std::max(y, 0LL);
  const long long right = std::min(x + clamp(rect.width), (long long)chartWidth);
  const long long bottom = std::min(y + clamp(rect.height), (long long)chartHeight);
  // A rectangle that only touches an edge has no pixels and fails here. Otherwise the edges lie
  // within the chart and fit an int: x -10 and width 50 on a chart 100 wide give left 0, right 40.
  if (left >= right || top >= bottom) return false;
  *clipped = wxRect(int(left), int(top), int(right - left), int(bottom - top));
  return true;
}

bool readFrames(const std::string &path, std::vector<FrameView> *frames) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line, problem;
  while (std::getline(in, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    std::istringstream fields(line);
    FrameView frame;
    // The order matters: the fields are read before they are tested, and checkPosition comes last
    // because it needs finite numbers. It also wraps the longitude that is stored.
    if (!(fields >> frame.lat >> frame.lon >> frame.ppm) || !std::isfinite(frame.lat) ||
        !std::isfinite(frame.lon) || !std::isfinite(frame.ppm) || !(frame.ppm > 0) ||
        !checkPosition(frame.lat, &frame.lon, &problem))
      return false;
    frames->push_back(frame);
  }
  // A file of blank lines fails too, so a render always has a first view to work with.
  return !frames->empty();
}

}  // namespace kavhost
