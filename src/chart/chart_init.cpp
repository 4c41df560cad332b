// Init and FinishInit: a chart's header from the server and its own text,
// its palettes, REF points, coverage and extent, then rows, depth unit,
// datum and georeference.
#include <cstring>

#include <wx/filename.h>
#include <wx/log.h>

#include "chart_engine.h"
#include "chart_raster.h"
#include "chart_xtr1.h"
#include "datums.h"
#include "chart_header.h"
#include "link_row_offsets.h"
#include "palette.h"
#include "server_supervisor.h"
#include "xtr1_inStream.h"

namespace {

constexpr int kInitHeaderOnly = 1;

wxString utf8Text(const std::string &text) { return wxString::FromUTF8(text.data(), text.size()); }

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

  m_file_stream.reset(new wxFileInputStream(full_path));
  if (!copyHeader(full_path)) return 2;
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

// The header text, for what the record does not carry: up to its 0x1A,
// at most the first 64 KiB, where a KNQ line stands.
std::string ChartXTR1::readHeaderText() {
  constexpr size_t kHeaderTextLimit = 64 * 1024;
  std::string text(kHeaderTextLimit, '\0');
  m_file_stream->Read(&text[0], text.size());
  text.resize(m_file_stream->LastRead());
  m_file_stream->SeekI(0);
  return text.substr(0, text.find('\x1a'));
}

bool ChartXTR1::copyHeader(const wxString &path) {
  HeaderReply reply;
  reply.record = m_link->getHeader();
  reply.palettes = m_link->getPalette();
  reply.refs = m_link->getRefLines();
  reply.plys = m_link->getPlyLines();
  if (!m_link->isOK()) {
    logChart("   KAV_PI: chart header local server error: ", path);
    return false;
  }
  ChartHeader h;
  const HeaderFault fault = parseChartHeader(reply, readHeaderText(), &h);
  if (fault == HeaderFault::NoRecord) {
    logChart("   KAV_PI: chart header content error 1: ", path);
    return false;
  }
  if (fault == HeaderFault::BadRecord) {
    logChart("   KAV_PI: chart header content error 2: ", path);
    return false;
  }
  applyHeader(h, path);
  return true;
}

void ChartXTR1::applyHeader(const ChartHeader &h, const wxString &path) {
  m_size_x = h.width;
  m_size_y = h.height;
  m_Chart_Scale = h.scale == 0 ? 100000000 : h.scale;
  m_Chart_Skew = h.skew;
  m_Name = utf8Text(h.name);
  m_ID = utf8Text(h.number);
  m_DepthUnits = utf8Text(h.depthUnits);
  m_datum_str = wxString(h.geodeticDatum.c_str(), wxConvLibc);
  m_SoundingsDatum = utf8Text(h.soundingDatum);
  m_proj_param = h.projectionParameter;
  m_phase_lon = h.cph;
  m_dtm_lat_sec = h.dtmLatSec;
  m_dtm_lon_sec = h.dtmLonSec;
  m_SE = utf8Text(h.sourceEdition);
  m_color_bits = h.colourBits;
  memcpy(m_wpx, h.wpx, sizeof m_wpx);
  memcpy(m_wpy, h.wpy, sizeof m_wpy);
  memcpy(m_pwx, h.pwx, sizeof m_pwx);
  memcpy(m_pwy, h.pwy, sizeof m_pwy);
  if (!h.projectionKnown) logChart("   Chart projection is UNKNOWN, assuming Mercator: ", path);
  m_projection = h.projection;
  m_lambert = h.lambert;
  m_parallels = h.parallels;
  readEditionDate(h.editionDate);
  for (const std::string &line : h.paletteLines) {
    const int slot = PaletteSet::slotForTag(line.c_str());
    if (slot >= 0) m_palettes->AddPalette(line.c_str(), slot);
  }
  for (int k = 0; k < h.refLinesLeftOut; k++)
    logChart("   KAV_PI: chart REF line does not parse, left out: ", path);
  for (int k = 0; k < h.plyLinesLeftOut; k++)
    logChart("   KAV_PI: chart PLY line does not parse, left out: ", path);
  m_ref_points = h.refs;
  m_ref_count = int(m_ref_points.size());
  m_covr_tables.assign(1, h.ply);
}

void ChartXTR1::readEditionDate(const std::string &text) {
  wxDateTime date;
  wxString::const_iterator end;
  wxString edition = utf8Text(text);
  if (!edition.empty() && date.ParseDate(edition, &end)) {
    if (date.GetYear() < 100) date.SetYear(date.GetYear() + 1900);
    m_EdDate = date;
    m_PubYear.Printf("%d", date.GetYear());
    return;
  }
  m_EdDate.Set(1, wxDateTime::Jan, 2000);
  m_PubYear = "2000";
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
