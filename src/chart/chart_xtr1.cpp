// Construction, destruction and the simple accessors of ChartXTR1.
#include "chart_xtr1.h"

#include <cstdarg>
#include <cstdio>

#include "chart_raster.h"
#include "link_row_offsets.h"
#include "palette.h"
#include "pixel_cache.h"
#include "xtr1_inStream.h"

wxIMPLEMENT_DYNAMIC_CLASS(ChartXTR1, PlugInChartBase);

// Starts with a default model, so the accessors can dereference m_model before Init has run.
ChartXTR1::ChartXTR1() : m_model(std::make_shared<const ChartModel>()), m_palettes(new PaletteSet) {
  m_ChartType = PI_CHART_TYPE_PLUGIN;
  m_ChartFamily = PI_CHART_FAMILY_RASTER;
  m_projection = PI_PROJECTION_MERCATOR;
  m_Chart_Scale = 10000;
  m_Chart_Skew = 0;
  m_datum_str = "WGS84";
  m_EdDate.Set(1, wxDateTime::Jan, 2000);
  m_PubYear = "2000";
}

// Defaulted here and not in the header, because the unique_ptr members need the complete types
// that only this file includes.
ChartXTR1::~ChartXTR1() = default;

wxString ChartXTR1::GetFileSearchMask() { return "*.BAP"; }

// Returns true whatever the model holds; before Init the four bounds are all 0.
bool ChartXTR1::GetChartExtent(ExtentPI *pext) {
  pext->SLAT = m_model->lat_min;
  pext->WLON = m_model->lon_min;
  pext->NLAT = m_model->lat_max;
  pext->ELON = m_model->lon_max;
  return true;
}

int ChartXTR1::GetCOVREntries() { return int(m_model->covr_tables.size()); }

int ChartXTR1::GetCOVRTablePoints(int iTable) { return GetCOVRTablenPoints(iTable); }

int ChartXTR1::GetCOVRTablenPoints(int iTable) {
  if (iTable < 0 || iTable >= GetCOVREntries()) return 0;
  // Two floats make one point, so a table of 8 floats has 4 points.
  return int(m_model->covr_tables[iTable].size() / 2);
}

float *ChartXTR1::GetCOVRTableHead(int iTable) {
  if (iTable < 0 || iTable >= GetCOVREntries()) return nullptr;
  // The host's interface hands out a writable table; the host only reads it.
  return const_cast<float *>(m_model->covr_tables[iTable].data());
}

int ChartXTR1::GetSize_X() { return m_size_x; }

int ChartXTR1::GetSize_Y() { return m_size_y; }

void ChartXTR1::SetColorScheme(int cs, bool bApplyImmediate) {
  wxCriticalSectionLocker lock(m_chart_lock);
  applyColorScheme(cs);
  // 1.0 is also a view scale a host may use, so the cache is dropped as well.
  if (bApplyImmediate) {
    m_last_view_ppm = 1.0;
    m_cache_valid = false;
  }
}

// Takes no lock; SetColorScheme holds it around this call. Before the raster exists only the
// scheme number is kept, and FinishInit applies it once there is a raster.
void ChartXTR1::applyColorScheme(int cs) {
  m_color_scheme = cs;
  if (m_raster) m_raster->setPalette(m_palettes->select(cs));
}

void ChartXTR1::trace(const char *format, ...) const {
  // Leaves before the arguments are touched, so a disabled trace formats nothing.
  if (!m_debug_trace) return;
  va_list args;
  va_start(args, format);
  vprintf(format, args);
  va_end(args);
}
