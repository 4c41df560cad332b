// bapmake: writes ".BAP" chart files. Converts ".KAP" charts, writes a
// generated test chart, or writes the demo's harbour chart set.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bap_writer.h"
#include "harbour.h"
#include "kap_convert.h"

namespace {

const char kUsage[] =
    "usage: bapmake convert IN.KAP OUT.BAP\n"
    "       bapmake sample OUT.BAP [--width N] [--height N] [--bits N] [--name TEXT]\n"
    "                      [--north LAT --south LAT --west LON --east LON] [--scale N]\n"
    "                      [--polynomials] [--line-end cr|lf|crlf]\n"
    "       bapmake harbour OUTDIR\n";

int usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

bool parseNumber(const char *text, double &value) {
  char *end = nullptr;
  value = std::strtod(text, &end);
  return end != text && *end == '\0' && std::isfinite(value);
}

int runConvert(const std::vector<std::string> &args) {
  if (args.size() != 2) return usage();
  std::string error;
  if (!bapfix::convertKapFile(args[0], args[1], error)) {
    std::fprintf(stderr, "bapmake: %s\n", error.c_str());
    return 1;
  }
  std::printf("%s\n", args[1].c_str());
  return 0;
}

bool applySampleOption(bapfix::MercatorChartOptions &o, bapfix::LineEnd &lineEnd,
                       const std::string &key, const char *value) {
  double v = 0;
  if (key == "--name") {
    o.name = value;
    return true;
  }
  if (key == "--line-end") {
    const std::string end = value;
    lineEnd = end == "cr" ? bapfix::LineEnd::CR
                   : end == "lf" ? bapfix::LineEnd::LF
                                 : bapfix::LineEnd::CRLF;
    return end == "cr" || end == "lf" || end == "crlf";
  }
  if (!parseNumber(value, v)) return false;
  if (key == "--width") o.width = int(v);
  else if (key == "--height") o.height = int(v);
  else if (key == "--bits") o.bitsPerPixel = int(v);
  else if (key == "--scale") o.scale = int(v);
  else if (key == "--north") o.north = v;
  else if (key == "--south") o.south = v;
  else if (key == "--west") o.west = v;
  else if (key == "--east") o.east = v;
  else return false;
  return true;
}

int runSample(const std::vector<std::string> &args) {
  if (args.empty()) return usage();
  bapfix::MercatorChartOptions o;
  bapfix::LineEnd lineEnd = bapfix::LineEnd::CRLF;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--polynomials") {
      o.storedPolynomials = true;
    } else if (i + 1 >= args.size() || !applySampleOption(o, lineEnd, args[i], args[i + 1].c_str())) {
      std::fprintf(stderr, "bapmake: bad option %s\n", args[i].c_str());
      return usage();
    } else {
      ++i;
    }
  }
  if (o.width < 2 || o.height < 2 || o.width > 20000 || o.height > 20000 ||
      o.bitsPerPixel < 1 || o.bitsPerPixel > 7 || !(o.north > o.south) || !(o.east > o.west) ||
      o.north >= 85 || o.south <= -85) {
    std::fprintf(stderr, "bapmake: size 2..20000, bits 1..7, north > south, east > west, |lat| < 85\n");
    return usage();
  }
  bapfix::BapDraft draft = bapfix::makeMercatorChart(o);
  draft.lineEnd = lineEnd;
  if (!bapfix::writeBap(args[0], draft)) {
    std::fprintf(stderr, "bapmake: cannot write %s\n", args[0].c_str());
    return 1;
  }
  std::printf("%s\n", args[0].c_str());
  return 0;
}

int runHarbour(const std::vector<std::string> &args) {
  if (args.size() != 1) return usage();
  std::error_code ec;
  std::filesystem::create_directories(args[0], ec);
  std::vector<std::string> written;
  std::string error;
  if (!bapfix::writeHarbourCharts(args[0], written, error)) {
    std::fprintf(stderr, "bapmake: %s\n", error.c_str());
    return 1;
  }
  for (const std::string &path : written) std::printf("%s\n", path.c_str());
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) return usage();
  const std::string command = argv[1];
  const std::vector<std::string> args(argv + 2, argv + argc);
  if (command == "convert") return runConvert(args);
  if (command == "sample") return runSample(args);
  if (command == "harbour") return runHarbour(args);
  return usage();
}
