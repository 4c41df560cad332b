// The one reading of a chart's header: the record's fields, the numbers of
// its REF and PLY lines, its palette lines, and from the header text the
// standard parallels.
#include "chart_header.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "header_fields.h"

namespace {

// A fixed-size text field of the header record, which need not end in a zero.
template <size_t N>
std::string fieldText(const char (&field)[N]) {
  // The length stops at N, so a field filled to its last byte is read whole and not past its end.
  return std::string(field, strnlen(field, N));
}

// Reads index, x, y, latitude and longitude in that order, starting after the tag and one
// separator. The index is parsed only to step past it. The point is reset first and may be left
// partly filled on false, so use it only when the result is true.
bool parseRef(const std::string &line, ReferencePoint *point) {
  if (line.compare(0, 3, "REF") != 0 || line.size() < 4) return false;
  HeaderFields fields(line.c_str() + 4);
  int index = 0, x = 0, y = 0;
  *point = ReferencePoint{};
  if (!fields.integer(&index) || !fields.integer(&x) || !fields.integer(&y) ||
      !fields.real(&point->latr) || !fields.real(&point->lonr))
    return false;
  point->x_valid = point->y_valid = 1;
  point->xr = float(x);
  point->yr = float(y);
  return true;
}

bool parsePly(const std::string &line, float *lat, float *lon) {
  if (line.compare(0, 3, "PLY") != 0 || line.size() < 4) return false;
  HeaderFields fields(line.c_str() + 4);
  int index = 0;
  return fields.integer(&index) && fields.real(lat) && fields.real(lon);
}

void copyRecord(const kav::HeaderRecord &r, ChartHeader *h) {
  h->width = r.width;
  h->height = r.height;
  h->colourBits = int(r.bitsPerPixel);
  h->scale = r.scale;
  h->skew = r.skew;
  h->name = fieldText(r.name);
  h->number = fieldText(r.number);
  h->depthUnits = fieldText(r.depthUnits);
  h->geodeticDatum = fieldText(r.geodeticDatum);
  h->soundingDatum = fieldText(r.soundingDatum);
  h->sourceEdition = fieldText(r.sourceEdition);
  h->editionDate = fieldText(r.editionDate);
  h->projectionParameter = r.projectionParameter;
  h->cph = r.cph;
  h->dtmLatSec = r.dtmFirst;
  h->dtmLonSec = r.dtmSecond;
  std::copy(std::begin(r.wpx), std::end(r.wpx), h->wpx);
  std::copy(std::begin(r.wpy), std::end(r.wpy), h->wpy);
  std::copy(std::begin(r.pwx), std::end(r.pwx), h->pwx);
  std::copy(std::begin(r.pwy), std::end(r.pwy), h->pwy);
  // Besides the projection this sets the known and lambert flags, and parseChartHeader relies on
  // lambert right after the copy.
  h->projection = projectionFor(fieldText(r.projection), &h->projectionKnown, &h->lambert);
}

// A null slot array counts as empty, whatever count the record gives.
void readSlots(const HeaderReply &reply, ChartHeader *h) {
  const kav::HeaderRecord &r = *reply.record;
  for (uint32_t k = 0; reply.palettes && k < r.paletteCount; k++)
    h->paletteLines.push_back(fieldText(reply.palettes[k].text));
  for (uint32_t k = 0; reply.refs && k < r.refCount; k++) {
    const std::string line = fieldText(reply.refs[k].text);
    // The same test as in parseRef, made first so that a slot without the tag is passed over
    // silently. A false from parseRef below then means that the numbers did not parse, and only
    // those lines are counted for the log.
    if (line.compare(0, 3, "REF") != 0 || line.size() < 4) continue;
    ReferencePoint point;
    if (parseRef(line, &point))
      h->refs.push_back(point);
    else
      h->refLinesLeftOut++;
  }
  for (uint32_t k = 0; reply.plys && k < r.plyCount; k++) {
    const std::string line = fieldText(reply.plys[k].text);
    if (line.compare(0, 3, "PLY") != 0 || line.size() < 4) continue;
    float lat = 0, lon = 0;
    if (parsePly(line, &lat, &lon)) {
      // Both values are pushed or neither, which keeps the vector in whole latitude, longitude
      // pairs.
      h->ply.push_back(lat);
      h->ply.push_back(lon);
    } else {
      h->plyLinesLeftOut++;
    }
  }
}

bool contains(const std::string &text, const char *part) { return text.find(part) != text.npos; }

}  // namespace

// Matches parts of the upper-cased text. With no match the code stays Mercator and known stays
// false, which the caller can log as an assumption. "Lambert Conformal Conic" matches CONIC, so it
// gets the polyconic code and sets lambert; "Lambert" alone sets neither flag.
OcpnProjTypePI projectionFor(const std::string &text, bool *known, bool *lambert) {
  std::string upper(text);
  // The cast matters because toupper is undefined for negative values, which bytes above 127 have
  // where char is signed.
  for (char &c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
  int code = PI_PROJECTION_MERCATOR;
  *known = false;
  // Later names win: "TRANSVERSE MERCATOR" is Transverse Mercator.
  const struct {
    const char *part;
    int code;
  } names[] = {{"MERCATOR", PI_PROJECTION_MERCATOR},
               {"TRANSVERSE", PI_PROJECTION_TRANSVERSE_MERCATOR},
               {"CONIC", PI_PROJECTION_POLYCONIC},
               {"TM", PI_PROJECTION_TRANSVERSE_MERCATOR},
               {"GAUSS CONFORMAL", PI_PROJECTION_TRANSVERSE_MERCATOR}};
  for (const auto &n : names)
    if (contains(upper, n.part)) code = n.code, *known = true;
  *lambert = code == PI_PROJECTION_POLYCONIC && contains(upper, "LAMBERT");
  return OcpnProjTypePI(code);
}

// The output is reset before any check, so both faults leave a default header. The text is
// consulted only for a Lambert chart.
HeaderFault parseChartHeader(const HeaderReply &reply, std::string_view text, ChartHeader *out) {
  *out = ChartHeader();
  if (!reply.record) return HeaderFault::NoRecord;
  const kav::HeaderRecord &r = *reply.record;
  // Row decoding needs 1 to 7 colour bits; other values are a broken header.
  if (r.width <= 0 || r.height <= 0 || r.bitsPerPixel < 1 || r.bitsPerPixel > 7)
    return HeaderFault::BadRecord;
  copyRecord(r, out);
  readSlots(reply, out);
  if (out->lambert) out->parallels = standardParallels(text);
  return HeaderFault::None;
}
