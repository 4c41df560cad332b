// Init and FinishInit: a chart's header from the server and its own text,
// the host's fields and the palettes from it, the chart's model (coverage
// and extent, then the georeference), and the rows.
#include <cstring>

#include <wx/filename.h>
#include <wx/log.h>

#include "chart_engine.h"
#include "chart_header.h"
#include "chart_model.h"
#include "chart_raster.h"
#include "chart_xtr1.h"
#include "kav_catalogue.h"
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

// Exact names are tried first, then parts of longer texts. Fathoms are tested before meters, so
// "Fathoms and Meters" gives fathoms. Text that matches nothing, the empty text included, gives
// the unknown unit.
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

// Returns 0 on success and 2 on every failure. The steps build on each other: the link, the file
// stream, the header, the host's fields, then the model. A header-only call stops once coverage
// and extent are known, without a palette check, a raster or a georeference.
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
    // One retry: the server is validated again and a new link replaces the failed one before the
    // chart is given up.
    validate_server();
    m_link.reset(new xtr1_inStream(full_path));
    if (!m_link->isOK()) {
      logChart("   KAV_PI: chart local server error, final: ", full_path);
      return 2;
    }
  }

  m_file_stream.reset(new wxFileInputStream(full_path));
  ChartHeader header;
  if (!readHeader(full_path, &header)) return 2;
  applyHeader(header, full_path);
  // Made after readHeader, which reads the file stream directly and rewinds it. A buffered stream
  // reads ahead on the same underlying stream, so mixing the two would upset its position.
  m_buffered_stream.reset(new wxBufferedInputStream(*m_file_stream));

  auto draft = std::make_shared<ChartModel>();
  const ModelFault fault = describeChart(header, draft.get());
  if (fault == ModelFault::FewPlyPoints)
    logChart("   Chart File contains less than 3 PLY points: ", full_path);
  // The draft is stored even on a fault, so the accessors report what was described. With fewer
  // than three PLY points that means no coverage tables.
  if (fault != ModelFault::None || init_flags == kInitHeaderOnly) {
    m_model = draft;
    return fault == ModelFault::None ? 0 : 2;
  }
  return FinishInit(std::move(draft));
}

// The header text, for what the record does not carry: up to its 0x1A,
// at most the first 64 KiB, where a KNQ line stands.
std::string ChartXTR1::readHeaderText() {
  constexpr size_t kHeaderTextLimit = 64 * 1024;
  std::string text(kHeaderTextLimit, '\0');
  m_file_stream->Read(&text[0], text.size());
  // The file may be shorter than the limit, so the text is cut to what was really read.
  text.resize(m_file_stream->LastRead());
  m_file_stream->SeekI(0);
  // When there is no 0x1A, find gives npos and substr keeps the whole text.
  return text.substr(0, text.find('\x1a'));
}

bool ChartXTR1::readHeader(const wxString &path, ChartHeader *header) {
  HeaderReply reply;
  reply.record = m_link->getHeader();
  reply.palettes = m_link->getPalette();
  reply.refs = m_link->getRefLines();
  reply.plys = m_link->getPlyLines();
  // The link is checked once after all four requests and before any reply is parsed, so a link
  // error is logged as such and not as a content error.
  if (!m_link->isOK()) {
    logChart("   KAV_PI: chart header local server error: ", path);
    return false;
  }
  const HeaderFault fault = parseChartHeader(reply, readHeaderText(), header);
  if (fault == HeaderFault::NoRecord) {
    logChart("   KAV_PI: chart header content error 1: ", path);
    return false;
  }
  if (fault == HeaderFault::BadRecord) {
    logChart("   KAV_PI: chart header content error 2: ", path);
    return false;
  }
  return true;
}

// The host's own fields of the chart, and the palettes.
void ChartXTR1::applyHeader(const ChartHeader &h, const wxString &path) {
  m_size_x = h.width;
  m_size_y = h.height;
  // A scale of 0 means that the header gives none; the host then gets a very large denominator
  // instead of zero.
  m_Chart_Scale = h.scale == 0 ? 100000000 : h.scale;
  m_Chart_Skew = h.skew;
  m_Name = utf8Text(h.name);
  m_ID = utf8Text(h.number);
  m_DepthUnits = utf8Text(h.depthUnits);
  m_datum_str = wxString(h.geodeticDatum.c_str(), wxConvLibc);
  m_SoundingsDatum = utf8Text(h.soundingDatum);
  m_SE = utf8Text(h.sourceEdition);
  if (!h.projectionKnown) logChart("   Chart projection is UNKNOWN, assuming Mercator: ", path);
  m_projection = h.projection;
  readEditionDate(h.editionDate);
  for (const std::string &line : h.paletteLines) {
    // A line whose tag has no slot is skipped. The palettes must be filled here, before FinishInit
    // asks whether the set is complete.
    const int slot = PaletteSet::slotForTag(line.c_str());
    if (slot >= 0) m_palettes->AddPalette(line.c_str(), slot);
  }
  for (int k = 0; k < h.refLinesLeftOut; k++)
    logChart("   KAV_PI: chart REF line does not parse, left out: ", path);
  for (int k = 0; k < h.plyLinesLeftOut; k++)
    logChart("   KAV_PI: chart PLY line does not parse, left out: ", path);
}

// Sets both the date and the publication year. Empty or unparsable text falls back to 1 January
// 2000, the same values the constructor sets.
void ChartXTR1::readEditionDate(const std::string &text) {
  wxDateTime date;
  wxString::const_iterator end;
  wxString edition = utf8Text(text);
  if (!edition.empty() && date.ParseDate(edition, &end)) {
    // A year below 100 is taken as two digits of the 1900s: 98 becomes 1998.
    if (date.GetYear() < 100) date.SetYear(date.GetYear() + 1900);
    m_EdDate = date;
    m_PubYear.Printf("%d", date.GetYear());
    return;
  }
  m_EdDate.Set(1, wxDateTime::Jan, 2000);
  m_PubYear = "2000";
}

// Expects a draft that describeChart accepted, and the link, buffered stream and palettes Init has
// set up. The ready flag is set only at the end, so no failure here reaches it.
int ChartXTR1::FinishInit(std::shared_ptr<ChartModel> draft) {
  if (!m_palettes->complete()) {
    logChart("   KAV_PI: chart palette content error: ", m_FullPath);
    m_model = draft;
    return 2;
  }
  // The raster is built from the buffered stream and these row offsets, so both must exist before
  // it.
  m_row_offsets.reset(new LinkRowOffsets(*m_link, m_size_y));
  m_raster.reset(new ChartRaster(*m_buffered_stream, *m_row_offsets, m_size_x, m_size_y,
                                 draft->header.colourBits, m_use_row_cache, chartRowCacheBytes()));
  // Has to follow the raster's creation, as applyColorScheme hands a palette on only when there is
  // a raster. Passing false leaves the view cache state alone.
  SetColorScheme(m_color_scheme, false);
  prepareFirstDrawing();

  m_depth_unit_id = depthUnitFor(m_DepthUnits);

  const std::string path(m_FullPath.utf8_str());
  const ModelFault fault = georeferenceChart(draft.get(), path, [](const std::string &line) {
    wxLogMessage("%s", wxString::FromUTF8(line.data(), line.size()));
  });
  // Published only after the georeference is done, since m_model points to a const model and
  // readers take no lock for it. It is stored before the fault check, so a failed chart keeps its
  // model too.
  m_model = draft;
  if (draft->accuracy == GeorefAccuracy::MayBePoor)
    m_ExtraInfo = kavTr("---<<< Warning:  Chart georef accuracy may be poor. >>>---");
  if (draft->accuracy == GeorefAccuracy::Poor)
    m_ExtraInfo = kavTr("---<<< Warning:  Chart georef accuracy is poor. >>>---");
  if (fault != ModelFault::None) return 2;
  m_Chart_Error_Factor = draft->error_factor;
  m_bReadyToRender = true;
  return 0;
}
