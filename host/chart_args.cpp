/*
 * Turns the words after a chart command into a ChartArgs, and a frames file into viewports.
 * parseChartArgs walks the words once; an option with a value takes the word after it, and numeric
 * values go through parseNumbers, scheme names through parseScheme. On failure the outputs may
 * already be partly filled, so callers must check the result before using them.
 */
#include "chart_args.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "host_session.h"

namespace kavhost {
namespace {

bool parseScheme(const std::string &name, int *scheme) {
  // A name's position here is its scheme number, so the order must stay: "dusk" gives 2.
  static const char *const kNames[] = {"rgb", "day", "dusk", "night"};
  for (int k = 0; k < 4; k++)
    if (name == kNames[k]) return *scheme = k, true;
  return false;
}

// Reads exactly the numbers of `text`, separated by `separator`.
bool parseNumbers(const std::string &text, char separator, std::vector<double> *values,
                  size_t count) {
  std::istringstream in(text);
  std::string item;
  values->clear();
  while (std::getline(in, item, separator)) {
    char *end = nullptr;
    const double v = strtod(item.c_str(), &end);
    // strtod leaves nothing unread in an empty item, so "1,,3" is caught by the test for
    // emptiness; "12a" fails because end stops at the "a".
    if (item.empty() || *end != '\0') return false;
    values->push_back(v);
  }
  return values->size() == count;
}

}  // namespace

bool parseChartArgs(const std::vector<std::string> &args, ChartArgs *out, std::string *problem) {
  std::vector<double> v;
  for (size_t k = 0; k < args.size(); k++) {
    const std::string &a = args[k];
    // An empty word or a lone "-" counts as a chart path.
    if (a.size() < 2 || a[0] != '-') {
      out->charts.push_back(a);
      continue;
    }
    if (a == "--header-only") {
      out->headerOnly = true;
      continue;
    }
    if (k + 1 >= args.size()) {
      *problem = "option " + a + " needs a value";
      return false;
    }
    // Taken whatever it looks like, so the negative number in "--skew -5" is not mistaken for an
    // option.
    const std::string &value = args[++k];
    bool ok = true;
    if (a == "--rect") {
      // parseNumbers must come first: v[2] and v[3] are sure to exist only once it has confirmed
      // four numbers.
      ok = parseNumbers(value, ',', &v, 4) && v[2] > 0 && v[3] > 0;
      if (ok) out->rect = wxRect(int(v[0]), int(v[1]), int(v[2]), int(v[3]));
    } else if (a == "--scheme") {
      ok = parseScheme(value, &out->scheme);
    } else if (a == "--subsample") {
      ok = parseNumbers(value, ',', &v, 1) && v[0] >= 1;
      if (ok) out->subsample = int(v[0]);
    } else if (a == "--center") {
      ok = parseNumbers(value, ',', &v, 2);
      if (ok) out->center = std::make_pair(v[0], v[1]);
    } else if (a == "--ppm") {
      ok = parseNumbers(value, ',', &v, 1) && v[0] > 0;
      if (ok) out->ppm = v[0];
    } else if (a == "--size") {
      ok = parseNumbers(value, 'x', &v, 2) && v[0] >= 1 && v[1] >= 1;
      if (ok) out->width = int(v[0]), out->height = int(v[1]);
    } else if (a == "--skew") {
      ok = parseNumbers(value, ',', &v, 1);
      if (ok) out->skewDegrees = v[0];
    } else if (a == "-o") {
      out->output = value;
    } else if (a == "--frames") {
      out->framesFile = value;
    } else {
      *problem = "unknown option " + a;
      return false;
    }
    if (!ok) {
      *problem = "bad value for " + a + ": " + value;
      return false;
    }
  }
  return true;
}

bool readFrames(const std::string &path, std::vector<FrameView> *frames) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    std::istringstream fields(line);
    FrameView frame;
    if (!(fields >> frame.lat >> frame.lon >> frame.ppm) || !(frame.ppm > 0)) return false;
    frames->push_back(frame);
  }
  // A file of blank lines alone fails too, so success means at least one frame.
  return !frames->empty();
}

int usage(HostSession &session, const std::string &synopsis) {
  session.error("usage: kavhost " + synopsis);
  return 2;
}

}  // namespace kavhost
