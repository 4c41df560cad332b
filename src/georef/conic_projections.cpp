// Polyconic (Snyder 18-1 to 18-3 with the meridian arc 3-21) and Lambert
// conformal conic (Snyder 15-1 to 15-9) on WGS84.
#include "conic_projections.h"

#include <cmath>
#include <limits>

#include "georef_constants.h"

using namespace georef;

namespace {

const double kEcc = std::sqrt(kEcc2);
constexpr double kE4 = kEcc2 * kEcc2, kE6 = kE4 * kEcc2;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Meridian arc from the equator to latitude phi (radians).
double meridianArc(double phi) {
  return kSemiMajor * ((1 - kEcc2 / 4 - 3 * kE4 / 64 - 5 * kE6 / 256) * phi -
                       (3 * kEcc2 / 8 + 3 * kE4 / 32 + 45 * kE6 / 1024) * std::sin(2 * phi) +
                       (15 * kE4 / 256 + 45 * kE6 / 1024) * std::sin(4 * phi) -
                       (35 * kE6 / 3072) * std::sin(6 * phi));
}

double lambertM(double phi) {
  const double s = std::sin(phi);
  return std::cos(phi) / std::sqrt(1 - kEcc2 * s * s);
}

// Gives 1 at the equator and falls towards 0 at the north pole; its n-th power sets how far a
// parallel lies from the cone's apex.
double lambertT(double phi) {
  const double es = kEcc * std::sin(phi);
  return std::tan(kPi / 4 - phi / 2) / std::pow((1 - es) / (1 + es), kEcc / 2);
}

double lonOffset(const ConicPlane &p, double lon) {
  // Wraps across the date line: longitude -170 less a central meridian of 170 is -340, which
  // becomes 20 degrees.
  return std::remainder(lon - p.centralMeridian, 360) * DEG;
}

void projectPolyconic(const ConicPlane &p, double phi, double lam, double *x, double *y) {
  // cot(phi) has no finite value at the equator; the parallel is then a straight line at true
  // length, and its meridian arc is 0.
  if (std::fabs(phi) < 1e-12) {
    *x = kSemiMajor * lam;
    *y = -p.m0;
    return;
  }
  const double s = std::sin(phi);
  // Radius of the arc that draws this parallel, centred on the central meridian; e is the angle
  // along it. South of the equator both change sign, so x still has the sign of lam.
  const double nCot = kSemiMajor / std::sqrt(1 - kEcc2 * s * s) / std::tan(phi);
  const double e = lam * s;
  *x = nCot * std::sin(e);
  *y = meridianArc(phi) - p.m0 + nCot * (1 - std::cos(e));
}

void projectLambert(const ConicPlane &p, double phi, double lam, double *x, double *y) {
  // rho is the parallel's radius about the cone's apex and theta the angle there; measuring from
  // rho0 puts northing 0 at originLat on the central meridian.
  const double rho = kSemiMajor * p.F * std::pow(lambertT(phi), p.n);
  const double theta = p.n * lam;
  *x = rho * std::sin(theta);
  *y = p.rho0 - rho * std::cos(theta);
}

}  // namespace

ConicPlane polyconicPlane(double centralMeridian, double originLat) {
  ConicPlane p;
  p.kind = ConicPlane::Kind::Polyconic;
  p.centralMeridian = centralMeridian;
  p.originLat = originLat;
  p.m0 = meridianArc(originLat * DEG);
  return p;
}

ConicPlane lambertPlane(double centralMeridian, double parallel1, double parallel2,
                        double originLat) {
  ConicPlane p;
  p.kind = ConicPlane::Kind::Lambert;
  p.centralMeridian = centralMeridian;
  p.originLat = originLat;
  const double phi1 = parallel1 * DEG, phi2 = parallel2 * DEG;
  const double m1 = lambertM(phi1), t1 = lambertT(phi1);
  // Equal parallels would make the secant formula 0 / 0, so the tangent cone's sin(phi1) stands
  // in. Parallels mirrored about the equator give n = 0 and an infinite F, which projectConic
  // answers with NaN.
  p.n = std::fabs(phi1 - phi2) < 1e-10
            ? std::sin(phi1)
            : (std::log(m1) - std::log(lambertM(phi2))) / (std::log(t1) - std::log(lambertT(phi2)));
  p.F = m1 / (p.n * std::pow(t1, p.n));
  p.rho0 = kSemiMajor * p.F * std::pow(lambertT(originLat * DEG), p.n);
  return p;
}

void projectConic(const ConicPlane &p, double lat, double lon, double *x, double *y) {
  // The negated comparison refuses a NaN latitude as well as the poles.
  if (!(std::fabs(lat) < 90) || !std::isfinite(lon) ||
      (p.kind == ConicPlane::Kind::Lambert && !(std::fabs(p.n) > 0 && std::isfinite(p.F)))) {
    *x = *y = kNaN;
    return;
  }
  if (p.kind == ConicPlane::Kind::Lambert)
    projectLambert(p, lat * DEG, lonOffset(p, lon), x, y);
  else
    projectPolyconic(p, lat * DEG, lonOffset(p, lon), x, y);
}

// Newton steps on the forward projection with a differenced Jacobian; a
// chart's coordinates converge in a handful of steps to well below a millimetre.
void unprojectConic(const ConicPlane &p, double x, double y, double *lat, double *lon) {
  // First guess: a degree counts as kSemiMajor * DEG metres, about 111 km, with longitude narrowed
  // by cos(phi).
  double phi = p.originLat + y / (kSemiMajor * DEG);
  double lam = p.centralMeridian + x / (kSemiMajor * DEG * std::cos(phi * DEG));
  *lat = *lon = kNaN;
  // Both outputs hold NaN until the loop is done, so each early return reports failure.
  if (!std::isfinite(phi) || !std::isfinite(lam)) return;
  // Keeps the start, and its probe at phi + h, inside the latitudes projectConic accepts.
  phi = std::fmax(-89, std::fmin(89, phi));
  constexpr double h = 1e-7;
  for (int step = 0; step < 30; step++) {
    double fx, fy, ax, ay, bx, by;
    projectConic(p, phi, lam, &fx, &fy);
    projectConic(p, phi + h, lam, &ax, &ay);
    projectConic(p, phi, lam + h, &bx, &by);
    const double j11 = (bx - fx) / h, j12 = (ax - fx) / h;  // d/dlon, d/dlat of x
    const double j21 = (by - fy) / h, j22 = (ay - fy) / h;
    const double det = j11 * j22 - j12 * j21, rx = x - fx, ry = y - fy;
    if (!std::isfinite(det) || det == 0) return;
    // Cramer's rule: the step in degrees that would cancel the residual rx, ry if the projection
    // were linear here.
    const double dLon = (rx * j22 - ry * j12) / det, dLat = (ry * j11 - rx * j21) / det;
    phi += dLat, lam += dLon;
    // A step onto or past a pole, or to NaN, ends the search without a position.
    if (!(std::fabs(phi) < 90)) return;
    if (std::fabs(dLat) < 1e-12 && std::fabs(dLon) < 1e-12) break;
  }
  *lat = phi;
  *lon = p.centralMeridian + std::remainder(lam - p.centralMeridian, 360);
}
