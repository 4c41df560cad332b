// Datum lookup by name and the standard Molodensky shift at height 0
// (DMA TR 8350.2, formulas for delta phi and delta lambda).
#include <cmath>
#include <cstring>

#include "datums.h"
#include "georef_constants.h"

using namespace georef;

// The match is exact and case-sensitive, and the first of equal names wins. The -1 for a null or
// unknown name can go straight into molodenskyShift, which then leaves the position unshifted.
int datumRowForName(const char *name) {
  if (!name) return -1;
  for (int row = 0; row < kDatumCount; row++)
    if (std::strcmp(kDatums[row].name, name) == 0) return row;
  return -1;
}

void molodenskyShift(double lat, double lon, int fromRow, int toRow, double *outLat,
                     double *outLon) {
  *outLat = lat;
  *outLon = lon;
  // The outputs already hold the input position, so a bad row on either side means no shift.
  if (fromRow < 0 || fromRow >= kDatumCount || toRow < 0 || toRow >= kDatumCount) return;
  const DatumEntry &from = kDatums[fromRow];
  const EllipsoidEntry &source = kEllipsoids[from.ellipsoidRow];
  const EllipsoidEntry &target = kEllipsoids[kDatums[toRow].ellipsoidRow];

  const double as = source.semiMajor, f = 1 / source.inverseFlattening, e2 = 2 * f - f * f;
  const double phi = lat * DEG, lam = lon * DEG;
  const double sinPhi = std::sin(phi), cosPhi = std::cos(phi);
  const double sinLam = std::sin(lam), cosLam = std::cos(lam);
  const double w = 1 - e2 * sinPhi * sinPhi;
  // Radii of curvature of the source ellipsoid: rn in the prime vertical, rm along the meridian.
  const double rn = as / std::sqrt(w), rm = (1 - e2) * as / std::pow(w, 1.5);
  const double da = target.semiMajor - as, df = 1 / target.inverseFlattening - f, q = 1 / (1 - f);

  // The bracket is a northward displacement in metres; dividing by rm makes it radians.
  const double dPhi =
      (-from.dx * sinPhi * cosLam - from.dy * sinPhi * sinLam + from.dz * cosPhi +
       da * rn * e2 * sinPhi * cosPhi / as + df * (rm * q + rn / q) * sinPhi * cosPhi) /
      rm;
  // Metres eastward over the radius of the parallel. A change of ellipsoid moves a point only
  // within its meridian plane, so da and df have no part here.
  const double dLam = (-from.dx * sinLam + from.dy * cosLam) / (rn * cosPhi);
  *outLat = lat + dPhi * RAD;
  *outLon = lon + dLam * RAD;
}
