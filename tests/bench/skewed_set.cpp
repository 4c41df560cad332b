// Writes the soak's skewed chart set into a folder: an unskewed overview,
// four charts a quarter of its scale turned 20 to 45 degrees and
// overlapping each other, and four more a quarter of theirs, turned too.
// Where each pixel lies comes from PROJ, as for the placement tests.
#include <cmath>
#include <cstdio>
#include <string>

#include "bap_writer.h"
#include "plane_chart.h"

namespace {

constexpr double kLat = 50.40, kLon = -4.30;
// Degrees of a kilometre north and east at kLat.
constexpr double kNorthKm = 1 / 111.25;
const double kEastKm = 1 / (111.32 * std::cos(kLat * M_PI / 180));

bool write(const std::string &dir, const char *name, int scale, double skew, double northKm,
           double eastKm) {
  const placement::PlaneChart c = placement::mercatorPlane(
      2400, 2400, scale, skew, kLat + northKm * kNorthKm, kLon + eastKm * kEastKm);
  const std::string path = dir + "/" + name + ".BAP";
  if (bapfix::writeBap(path, placement::planeDraft(c, placement::refGrid(2400, 2400, 1), false)))
    return true;
  std::fprintf(stderr, "cannot write %s\n", path.c_str());
  return false;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: quilt_skewed_set DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  bool ok = write(dir, "OVERVIEW", 100000, 0, 0, 0);
  // 6 km squares 2 km from the centre, and 1.5 km squares 0.5 km from it.
  const double corners[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
  const double skews[2][4] = {{20, 30, 40, 45}, {45, 35, 25, 20}};
  for (int k = 0; k < 4; ++k) {
    const std::string approach = "APPROACH_" + std::to_string(k);
    const std::string harbour = "HARBOUR_" + std::to_string(k);
    ok = write(dir, approach.c_str(), 25000, skews[0][k], 2 * corners[k][0], 2 * corners[k][1]) &&
         ok;
    ok = write(dir, harbour.c_str(), 6250, skews[1][k], 0.5 * corners[k][0],
               0.5 * corners[k][1]) &&
         ok;
  }
  return ok ? 0 : 1;
}
