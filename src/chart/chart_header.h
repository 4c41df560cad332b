// A chart's header as the plug-in reads it, once: the values of the
// server's header record and slots, and those only the header text gives
// (a conic chart's standard parallels, on its KNQ line).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "georef_solution.h"
#include "ocpn_plugin.h"
#include "projection_lines.h"
#include "wire_records.h"

struct ChartHeader {
  int width = 0, height = 0, colourBits = 0;
  int scale = 0;  // 0 when the header gives none
  double skew = 0;
  // UTF-8 texts, but for the datum's name, which is in the system's
  // encoding as the datum table's names are.
  std::string name, number, depthUnits, soundingDatum, sourceEdition, editionDate;
  std::string geodeticDatum;
  OcpnProjTypePI projection = PI_PROJECTION_MERCATOR;
  bool projectionKnown = false;
  bool lambert = false;  // a conic projection named Lambert
  double projectionParameter = 0;
  double cph = 0;
  double dtmLatSec = 0, dtmLonSec = 0;
  double wpx[12] = {}, wpy[12] = {}, pwx[12] = {}, pwy[12] = {};
  std::vector<std::string> paletteLines;
  std::vector<ReferencePoint> refs;
  std::vector<float> ply;  // latitude, longitude pairs
  StandardParallels parallels;
  // Lines whose numbers do not parse, left out.
  int refLinesLeftOut = 0, plyLinesLeftOut = 0;
};

// What the server sent for a chart: its header record and slots.
struct HeaderReply {
  const kav::HeaderRecord *record = nullptr;
  const kav::PaletteSlot *palettes = nullptr;
  const kav::RefSlot *refs = nullptr;
  const kav::PlySlot *plys = nullptr;
};

enum class HeaderFault { None, NoRecord, BadRecord };

// A record with no size, or colour bits outside 1..7, is a broken header.
HeaderFault parseChartHeader(const HeaderReply &reply, std::string_view text, ChartHeader *out);

// The projection a header's PR text names, and whether it names one.
OcpnProjTypePI projectionFor(const std::string &text, bool *known, bool *lambert);
