// bapmake: writes ".BAP" chart files. Converts ".KAP" charts, writes a
// generated test chart, or writes the demo's harbour chart set.
#include <sys/stat.h>

#include <strings.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bap_writer.h"
#include "harbour.h"
#include "kap_convert.h"
#include "progress_line.h"

namespace {

// Printed alone on stderr after a bad command line, and on stdout ahead of kHelp when help is
// asked for.
const char kUsage[] =
    "usage: bapmake convert IN.KAP [OUT.BAP]\n"
    "       bapmake sample OUT.BAP [--width N] [--height N] [--bits N] [--name TEXT]\n"
    "                      [--north LAT --south LAT --west LON --east LON] [--scale N]\n"
    "                      [--polynomials] [--line-end cr|lf|crlf]\n"
    "       bapmake harbour OUTDIR\n"
    "       bapmake --help | --version\n";

const char kHelp[] =
    "\n"
    "convert  converts a BSB .KAP chart into the .BAP layout; without OUT.BAP it writes\n"
    "         IN.BAP beside the input (never over the input itself)\n"
    "sample   writes a patterned Mercator test chart: --width and --height 2 to 20000\n"
    "         pixels, --bits 1 to 7 per pixel, the corners in degrees (north above south,\n"
    "         east of west, latitudes within 85), --scale N for 1:N, --polynomials adds\n"
    "         stored georeference polynomials, --line-end the header's line ends\n"
    "harbour  writes the demo's chart set of a made-up harbour into OUTDIR, which is made\n"
    "         when its parent folder is there\n";

// Charts this large show the conversion's progress on a terminal.
constexpr uint64_t kLargeChartBytes = 16 << 20;

// Exit status 2 stands for a wrong command line; the run functions return 1 when the work itself
// fails.
int usage(const std::string &problem) {
  std::fprintf(stderr, "bapmake: %s\n%s", problem.c_str(), kUsage);
  return 2;
}

bool parseNumber(const char *text, double &value) {
  char *end = nullptr;
  value = std::strtod(text, &end);
  // The whole text must be a number, so "12x" and an empty string fail. strtod also accepts "inf"
  // and "nan", which isfinite turns away. value is overwritten even on failure, so callers pass a
  // scratch variable.
  return end != text && *end == '\0' && std::isfinite(value);
}

bool parseWhole(const char *text, int &value, int low, int high) {
  char *end = nullptr;
  const long v = std::strtol(text, &end, 10);
  // A number too big for long comes back from strtol as its largest or smallest value, which the
  // range test then rejects. value is set only on success, so a default survives a bad argument.
  if (end == text || *end != '\0' || v < low || v > high) return false;
  value = int(v);
  return true;
}

uint64_t fileSize(const std::string &path) {
  struct stat info;
  // A file that can't be examined counts as 0 bytes, which merely keeps the progress line off; the
  // conversion reports the real problem.
  return stat(path.c_str(), &info) == 0 ? uint64_t(info.st_size) : 0;
}

bool isBap(const std::string &path) {
  // A dot followed by a slash belongs to a folder name: "old.bap/chart" has its last dot in the
  // folder, so it is not taken for a .BAP file.
  const size_t dot = path.rfind('.');
  return dot != std::string::npos && path.find('/', dot) == std::string::npos &&
         strcasecmp(path.c_str() + dot, ".BAP") == 0;
}

int runConvert(const std::vector<std::string> &args) {
  if (args.empty() || args.size() > 2)
    return usage("convert takes IN.KAP and, if you like, OUT.BAP");
  if (isBap(args[0])) {
    std::fprintf(stderr, "bapmake: %s is already a .BAP chart; convert takes a .KAP chart\n",
                 args[0].c_str());
    return 1;
  }
  const std::string out = args.size() == 2 ? args[1] : bapfix::defaultBapName(args[0]);
  kavprogress::ProgressLine progress(fileSize(args[0]) >= kLargeChartBytes);
  // Handed to the converter as its progress callback. Shifting by 20 turns bytes into units of
  // 1048576, so the 16 << 20 threshold shows as 16.
  auto show = [&progress](const char *phase, uint64_t done, uint64_t total) {
    progress.count(std::string("bapmake: ") + phase, (long long)(done >> 20),
                   (long long)(total >> 20), "MB");
  };
  std::string error;
  const bool converted = bapfix::convertKapFile(args[0], out, error, show);
  // Must come before either message below, so that the progress line is gone when the error or the
  // output name is printed.
  progress.clear();
  if (!converted) {
    std::fprintf(stderr, "bapmake: %s\n", error.c_str());
    return 1;
  }
  // On success stdout carries just the path written, which lets a script pick up the default name.
  std::printf("%s\n", out.c_str());
  return 0;
}

// False with the problem of the option's value.
bool applySampleOption(bapfix::MercatorChartOptions &o, bapfix::LineEnd &lineEnd,
                       const std::string &key, const char *value, std::string &problem) {
  double v = 0;
  // Fills in the problem and returns false, so "parseWhole(...) || wrong(...)" gives true for a
  // good value and false with a message for a bad one.
  auto wrong = [&](const char *what) {
    problem = key + " takes " + what + ", not '" + value + "'";
    return false;
  };
  // The comma operator assigns first and then returns true; any text is accepted as a name.
  if (key == "--name") return o.name = value, true;
  if (key == "--line-end") {
    const std::string end = value;
    if (end != "cr" && end != "lf" && end != "crlf") return wrong("cr, lf or crlf");
    lineEnd = end == "cr"   ? bapfix::LineEnd::CR
              : end == "lf" ? bapfix::LineEnd::LF
                            : bapfix::LineEnd::CRLF;
    return true;
  }
  if (key == "--width") return parseWhole(value, o.width, 2, 20000) || wrong("2 to 20000 pixels");
  if (key == "--height") return parseWhole(value, o.height, 2, 20000) || wrong("2 to 20000 pixels");
  if (key == "--bits") return parseWhole(value, o.bitsPerPixel, 1, 7) || wrong("1 to 7 bits");
  if (key == "--scale") return parseWhole(value, o.scale, 1, 1 << 30) || wrong("a whole number");
  // Picks the field to fill. A null pointer means that no option matched, since the other names
  // have returned by now.
  double *corner = key == "--north"   ? &o.north
                   : key == "--south" ? &o.south
                   : key == "--west"  ? &o.west
                   : key == "--east"  ? &o.east
                                      : nullptr;
  if (!corner) {
    problem = "unknown option " + key;
    return false;
  }
  const bool latitude = key == "--north" || key == "--south";
  // The number is parsed into v first, so a rejected corner leaves the option's field alone.
  // Exactly 85 is refused as well; Mercator northings grow without bound towards the poles.
  if (!parseNumber(value, v) || (latitude && std::fabs(v) >= 85))
    return wrong(latitude ? "degrees within 85 of the equator" : "degrees");
  *corner = v;
  return true;
}

int runSample(const std::vector<std::string> &args) {
  // rfind with position 0 matches only at the start, so this tests for a leading "--" and catches
  // options given before the output name.
  if (args.empty() || args[0].rfind("--", 0) == 0) return usage("sample needs OUT.BAP first");
  bapfix::MercatorChartOptions o;
  bapfix::LineEnd lineEnd = bapfix::LineEnd::CRLF;
  std::string problem;
  for (size_t i = 1; i < args.size(); ++i) {
    // The one option without a value, so it has to be handled before the test for a following
    // argument; it may stand last.
    if (args[i] == "--polynomials") {
      o.storedPolynomials = true;
    } else if (i + 1 >= args.size()) {
      return usage(args[i].rfind("--", 0) == 0 ? "option " + args[i] + " needs a value"
                                               : "unknown argument " + args[i]);
    } else if (!applySampleOption(o, lineEnd, args[i], args[i + 1].c_str(), problem)) {
      return usage(problem);
    } else {
      // Steps over the value just used; the loop's own ++i then moves to the next option.
      ++i;
    }
  }
  // Checked after the loop because the corners may come in any order and may be compared with
  // defaults. Equal corners are refused too, as the chart would have no extent.
  if (!(o.north > o.south)) return usage("--north must lie north of --south");
  if (!(o.east > o.west)) return usage("--east must lie east of --west");
  bapfix::BapDraft draft = bapfix::makeMercatorChart(o);
  // Set on the finished draft, because the line end belongs to the draft and not to the chart
  // options.
  draft.lineEnd = lineEnd;
  if (!bapfix::writeBap(args[0], draft)) {
    std::fprintf(stderr, "bapmake: cannot write %s\n", args[0].c_str());
    return 1;
  }
  std::printf("%s\n", args[0].c_str());
  return 0;
}

int runHarbour(const std::vector<std::string> &args) {
  // mkdir makes just the last folder of the path. EEXIST is let through so that the command can be
  // run again into the same place.
  if (args.size() != 1) return usage("harbour takes one OUTDIR");
  // The folder itself, not a whole path a mistyped name would make.
  if (mkdir(args[0].c_str(), 0777) != 0 && errno != EEXIST) {
    std::fprintf(stderr, "bapmake: cannot write %s: %s\n", args[0].c_str(), std::strerror(errno));
    return 1;
  }
  std::vector<std::string> written;
  std::string error;
  if (!bapfix::writeHarbourCharts(args[0], written, error)) {
    std::fprintf(stderr, "bapmake: %s\n", error.c_str());
    return 1;
  }
  // Reached only when the whole set succeeded; a failure prints the error and none of the paths.
  for (const std::string &path : written) std::printf("%s\n", path.c_str());
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  const std::vector<std::string> all(argv + 1, argv + argc);
  // Looks through all arguments before any command runs, so "bapmake convert --help" shows the
  // help and converts nothing. If both help and version are given, the first one wins.
  for (const std::string &arg : all) {
    // The comma operator makes the exit status 0 instead of printf's character count.
    if (arg == "--version") return std::printf("bapmake %s\n", KAV_VERSION_TEXT), 0;
    if (arg != "--help" && arg != "-h") continue;
    std::printf("%s%s", kUsage, kHelp);
    return 0;
  }
  if (all.empty()) return usage("no command given");
  const std::string &command = all[0];
  const std::vector<std::string> args(all.begin() + 1, all.end());
  if (command == "convert") return runConvert(args);
  if (command == "sample") return runSample(args);
  if (command == "harbour") return runHarbour(args);
  return usage("unknown command " + command);
}
