// Geodetic datums and ellipsoids known to the charts, and the Molodensky
// shift between two datums.
#pragma once

struct DatumEntry {
  const char *name;  // compared byte for byte: some names hold double or trailing blanks
  int ellipsoidRow;
  double dx, dy, dz;  // shift to WGS 84 in metres
};

struct EllipsoidEntry {
  const char *name;
  double semiMajor;          // metres
  double inverseFlattening;  // 1/f
};

constexpr int kDatumCount = 102;
constexpr int kEllipsoidCount = 23;
constexpr int kDatumRowWGS84 = 100;

extern const DatumEntry kDatums[kDatumCount];
extern const EllipsoidEntry kEllipsoids[kEllipsoidCount];

// Row of the datum with exactly this name, or -1.
int datumRowForName(const char *name);

// Standard Molodensky shift at height 0 of a position on datum fromRow to the
// ellipsoid of toRow (the table's shifts lead to WGS 84). Rows outside the
// table leave the position unchanged.
void molodenskyShift(double lat, double lon, int fromRow, int toRow, double *outLat,
                     double *outLon);
