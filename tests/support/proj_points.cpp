/*
 * Converts points by writing them to a temporary file, running gdaltransform on it through the
 * shell and parsing the lines it prints. The rhumb line takes two such runs, one for the bearing
 * and one for the length. A failed run comes back as an empty vector, which leaves NaN in whatever
 * the rhumb line has not yet set.
 */
#include "proj_points.h"

#include <unistd.h>

#include <cmath>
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
  if (!written || run.status != 0 || out.size() != points.size()) return {};
  return out;
}

std::vector<XY> projTransform(const std::string &from, const std::string &to,
                              const std::vector<XY> &points) {
  // The single quotes keep each definition's spaces together in the shell, so neither may contain
  // one.
  return gdalTransform("-s_srs '" + from + "' -t_srs '" + to + "'", points);
}

RhumbLine projRhumb(const XY &from, const XY &to) {
  char lon0[40];
  std::snprintf(lon0, sizeof lon0, "%.17g", from.x);
  RhumbLine line{NAN, NAN};
  // Centring on the start's longitude takes the shorter way round: 179.5 to -179.5 becomes one
  // degree east.
  const std::vector<XY> m = projTransform(kWgs84LonLat, std::string("+proj=merc +lon_0=") + lon0 + " +ellps=WGS84", {from, to});
  if (m.size() != 2) return line;
  const double a = std::atan2(m[1].x - m[0].x, m[1].y - m[0].y);
  line.bearing = std::fmod(a * 180 / M_PI + 360, 360);
  // Along a parallel the arc and the cosine both vanish, so their quotient gives no length.
  if (from.y == to.y) {
    const std::vector<XY> g = projTransform(kWgs84LonLat, "+proj=geocent +ellps=WGS84", {from});
    if (g.size() != 1) return line;
    const double dlon = std::remainder(to.x - from.x, 360.0) * M_PI / 180;
    line.metres = std::fabs(dlon) * std::hypot(g[0].x, g[0].y);
    return line;
  }
  const std::vector<XY> arc =
      projTransform(kWgs84LonLat, std::string("+proj=tmerc +lat_0=0 +lon_0=") + lon0 + " +k=1 +ellps=WGS84",
                    {{from.x, from.y}, {from.x, to.y}});
  if (arc.size() != 2) return line;
  line.metres = std::fabs((arc[1].y - arc[0].y) / std::cos(a));
  return line;
}

}  // namespace kavtest
