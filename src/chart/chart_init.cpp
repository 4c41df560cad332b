// Init and FinishInit: a chart's header from the server, its palettes, REF
// points, coverage and extent, then rows, depth unit, datum and georeference.
#include <cstring>

#include <wx/filename.h>
#include <wx/log.h>

#include "chart_engine.h"
#include "chart_raster.h"
#include "chart_xtr1.h"
#include "datums.h"
#include "header_fields.h"
#include "link_row_offsets.h"
#include "palette.h"
#include "server_supervisor.h"
#include "xtr1_inStream.h"

namespace {

constexpr int kInitHeaderOnly = 1;

// A fixed-size text field of the header record, which need not end in a zero.
template <size_t N>
std::string fieldText(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

template <size_t N>
wxString utf8Field(const char (&field)[N]) {
  std::string text = fieldText(field);
  return wxString::FromUTF8(text.data(), text.size());
}

template <size_t N>
wxString localField(const char (&field)[N]) {
  return wxString(fieldText(field).c_str(), wxConvLibc);
}

void logChart(const char *message, const wxString &path) {
  wxLogMessage("%s", wxString(message) + path);
}

ChartDepthUnitTypePI depthUnitFor(wxString units) {
  units.MakeUpper();
  if (units == "FEET") return PI_DEPTH_UNIT_FEET;
  if (units == "METERS" || units == "METRES") return PI_DEPTH_UNIT_METERS;
  if (units == "FATHOMS") return PI_DEPTH_UNIT_FATHOMS;
  if (units.Contains("FATHOMS")) return PI_DEPTH_UNIT_FATHOMS;
  if (units.Contains("METERS")) return PI_DEPTH_UNIT_METERS;
  return PI_DEPTH_UNIT_UNKNOWN;
}

}  // namespace

int ChartXTR1::Init(const wxString &full_path, int init_flags) {
  m_size_x = m_size_y = 0;
  m_color_scheme = 1;
  m_FullPath = full_path;
  m_Description = full_path;

  if (!wxFileName::FileExists(full_path)) {
    logChart("   KAV_PI: chart BAP file not found: ", full_path);
    return 2;
  }

  validate_server();
  m_link.reset(new xtr1_inStream(full_path));
  if (!m_link->isOK()) {
    logChart("   KAV_PI: chart local server error, retrying: ", full_path);
    validate_server();
    m_link.reset(new xtr1_inStream(full_path));
    if (!m_link->isOK()) {
      logChart("   KAV_PI: chart local server error, final: ", full_path);
      return 2;
    }
  }

  if (!copyHeader(full_path)) return 2;
  readHeaderLines();

  m_file_stream.reset(new wxFileInputStream(full_path));
  m_buffered_stream.reset(new wxBufferedInputStream(*m_file_stream));

  m_use_stored_poly = m_wpx[0] != 0 && m_pwx[0] != 0 && m_pwy[0] != 0;
  if (m_projection == PI_PROJECTION_MERCATOR)
    m_ref_lat = m_proj_param;
  else
    m_ref_lon = m_proj_param;
  m_mercator = mercatorPlane(m_ref_lat, m_ref_lon);
  m_transverse = transverseMercatorPlane(m_ref_lon, m_ref_lat);

  const int plyPoints = int(m_covr_tables.empty() ? 0 : m_covr_tables[0].size() / 2);
  if (plyPoints < 3) {
    logChart("   Chart File contains less than 3 PLY points: ", full_path);
    return 2;
  }
  m_n_covr = 1;
  m_covr_sizes.assign(1, plyPoints);
  const std::string datum = std::string(m_datum_str.mb_str(wxConvLibc)).substr(0, 99);
  m_datum_row = datumRowForName(datum.c_str());
  shiftCoverageToWgs84();

  if (!ComputeExtentFromPly()) return 2;
  if (init_flags == kInitHeaderOnly) return 0;
  return FinishInit();
}

// The coverage by the conversions' rule: the chart's DTM shift when it
// gives one, else the Molodensky shift of its known datum, else none.
void ChartXTR1::shiftCoverageToWgs84() {
  std::vector<float> &table = m_covr_tables[0];
  const bool dtm = m_dtm_lat_sec != 0 || m_dtm_lon_sec != 0;
  const bool known = m_datum_row >= 0 && m_datum_row != kDatumRowWGS84;
  for (size_t k = 0; k + 1 < table.size(); k += 2) {
    double lat = table[k] + m_dtm_lat_sec / 3600., lon = table[k + 1] + m_dtm_lon_sec / 3600.;
    if (!dtm && known)
      molodenskyShift(table[k], table[k + 1], m_datum_row, kDatumRowWGS84, &lat, &lon);
    table[k] = float(lat);
    table[k + 1] = float(lon);
  }
}

bool ChartXTR1::copyHeader(const wxString &path) {
  const kav::HeaderRecord *header = m_link->getHeader();
  if (!m_link->isOK()) {
    logChart("   KAV_PI: chart header local server error: ", path);
    return false;
  }
  if (!header) {
    logChart("   KAV_PI: chart header content error 1: ", path);
    return false;
  }
  // Row decoding needs 1 to 7 colour bits; other values are a broken header.
  if (header->width <= 0 || header->height <= 0 || header->bitsPerPixel < 1 ||
      header->bitsPerPixel > 7) {
    logChart("   KAV_PI: chart header content error 2: ", path);
    return false;
  }
  m_size_x = header->width;
  m_size_y = header->height;
  m_Chart_Scale = header->scale == 0 ? 100000000 : header->scale;
  m_Chart_Skew = header->skew;
  m_Name = utf8Field(header->name);
  m_ID = utf8Field(header->number);
  m_DepthUnits = utf8Field(header->depthUnits);
  m_datum_str = localField(header->geodeticDatum);
  m_SoundingsDatum = utf8Field(header->soundingDatum);
  m_proj_param = header->projectionParameter;
  m_phase_lon = header->cph;
  m_dtm_lat_sec = header->dtmFirst;
  m_dtm_lon_sec = header->dtmSecond;
  m_SE = utf8Field(header->sourceEdition);
  m_color_bits = int(header->bitsPerPixel);
  memcpy(m_wpx, header->wpx, sizeof m_wpx);
  memcpy(m_wpy, header->wpy, sizeof m_wpy);
  memcpy(m_pwx, header->pwx, sizeof m_pwx);
  memcpy(m_pwy, header->pwy, sizeof m_pwy);
  readProjection(fieldText(header->projection).c_str(), path);
  readEditionDate(fieldText(header->editionDate).c_str());
  return true;
}

void ChartXTR1::readProjection(const char *text, const wxString &path) {
  wxString projection(text, wxConvLibc);
  projection.MakeUpper();
  int code = PI_PROJECTION_MERCATOR;
  bool known = false;
  if (projection.Matches("*MERCATOR*")) code = PI_PROJECTION_MERCATOR, known = true;
  if (projection.Matches("*TRANSVERSE*")) code = PI_PROJECTION_TRANSVERSE_MERCATOR, known = true;
  if (projection.Matches("*CONIC*")) code = PI_PROJECTION_POLYCONIC, known = true;
  if (projection.Matches("*TM*")) code = PI_PROJECTION_TRANSVERSE_MERCATOR, known = true;
  if (projection.Matches("*GAUSS CONFORMAL*")) code = PI_PROJECTION_TRANSVERSE_MERCATOR, known = true;
  if (!known) logChart("   Chart projection is UNKNOWN, assuming Mercator: ", path);
  m_projection = OcpnProjTypePI(code);
  m_lambert = code == PI_PROJECTION_POLYCONIC && projection.Contains("LAMBERT");
  if (m_lambert) m_parallels = readStandardParallels(std::string(path.fn_str()));
}

void ChartXTR1::readEditionDate(const char *text) {
  wxDateTime date;
  wxString::const_iterator end;
  wxString edition = wxString::FromUTF8(text);
  if (!edition.empty() && date.ParseDate(edition, &end)) {
    if (date.GetYear() < 100) date.SetYear(date.GetYear() + 1900);
    m_EdDate = date;
    m_PubYear.Printf("%d", date.GetYear());
    return;
  }
  m_EdDate.Set(1, wxDateTime::Jan, 2000);
  m_PubYear = "2000";
}

void ChartXTR1::readHeaderLines() {
  const kav::HeaderRecord *header = m_link->getHeader();
  const kav::PaletteSlot *palettes = m_link->getPalette();
  for (uint32_t k = 0; palettes && k < header->paletteCount; k++) {
    const std::string line = fieldText(palettes[k].text);
    const int slot = PaletteSet::slotForTag(line.c_str());
    if (slot >= 0) m_palettes->AddPalette(line.c_str(), slot);
  }

  const kav::RefSlot *refs = m_link->getRefLines();
  for (uint32_t k = 0; refs && k < header->refCount; k++) {
    const std::string line = fieldText(refs[k].text);
    if (line.compare(0, 3, "REF") != 0 || line.size() < 4) continue;
    HeaderFields fields(line.c_str() + 4);
    int index = 0, x = 0, y = 0;
    ReferencePoint point{};
    if (!fields.integer(&index) || !fields.integer(&x) || !fields.integer(&y) ||
        !fields.real(&point.latr) || !fields.real(&point.lonr)) {
      logChart("   KAV_PI: chart REF line does not parse, left out: ", m_FullPath);
      continue;
    }
    point.x_valid = point.y_valid = 1;
    point.xr = float(x);
    point.yr = float(y);
    m_ref_points.push_back(point);
  }
  m_ref_count = int(m_ref_points.size());

  const kav::PlySlot *plys = m_link->getPlyLines();
  std::vector<float> table;
  for (uint32_t k = 0; plys && k < header->plyCount; k++) {
    const std::string line = fieldText(plys[k].text);
    if (line.compare(0, 3, "PLY") != 0 || line.size() < 4) continue;
    HeaderFields fields(line.c_str() + 4);
    int index = 0;
    float lat = 0, lon = 0;
    if (!fields.integer(&index) || !fields.real(&lat) || !fields.real(&lon)) {
      logChart("   KAV_PI: chart PLY line does not parse, left out: ", m_FullPath);
      continue;
    }
    table.push_back(lat);
    table.push_back(lon);
  }
  m_covr_tables.assign(1, table);
}

int ChartXTR1::FinishInit() {
  if (!m_palettes->complete()) {
    logChart("   KAV_PI: chart palette content error: ", m_FullPath);
    return 2;
  }
  m_row_offsets.reset(new LinkRowOffsets(*m_link, m_size_y));
  m_raster.reset(new ChartRaster(*m_buffered_stream, *m_row_offsets, m_size_x, m_size_y,
                                 m_color_bits, m_use_row_cache, chartRowCacheBytes()));
  SetColorScheme(m_color_scheme, false);
  prepareFirstDrawing();

  m_depth_unit_id = depthUnitFor(m_DepthUnits);

  if (AnalyzeRefpoints() != 0) return 2;

  m_bReadyToRender = true;
  m_rest_shift = datumShiftAt((double(m_lat_min) + m_lat_max) / 2, (double(m_lon_min) + m_lon_max) / 2);
  return 0;
}
