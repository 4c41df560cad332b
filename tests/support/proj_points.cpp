/*
 * Passes points to gdaltransform through a temporary file on its standard input and parses one
 * point from each output line. The file must outlive the run, because the shell opens it by name.
 */
#include "proj_points.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "command_run.h"
#include "file_text.h"

namespace kavtest {

const char *const kWgs84LonLat = "+proj=longlat +datum=WGS84";

std::vector<XY> gdalTransform(const std::string &options, const std::vector<XY> &points) {
  char path[] = "/tmp/kav-proj-points-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return {};
  std::ostringstream text;
  // Seventeen significant digits carry a double through text unchanged.
  text.precision(17);
  for (const XY &p : points) text << p.x << " " << p.y << "\n";
  const std::string bytes = text.str();
  const bool written = write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
  close(fd);
  const CommandRun run =
      runCommand("gdaltransform -output_xy " + options + " < '" + path + "' 2>/dev/null");
  unlink(path);
  std::vector<XY> out;
  for (const std::string &line : lines(run.out)) {
    XY p;
    if (sscanf(line.c_str(), "%lf %lf", &p.x, &p.y) == 2) out.push_back(p);
  }
  // Unparsed lines were skipped above, so the count must match for result i to belong to point i;
  // three points with two answers give an empty result.
  if (!written || run.status != 0 || out.size() != points.size()) return {};
  return out;
}

std::vector<XY> projTransform(const std::string &from, const std::string &to,
                              const std::vector<XY> &points) {
  return gdalTransform("-s_srs '" + from + "' -t_srs '" + to + "'", points);
}

}  // namespace kavtest
