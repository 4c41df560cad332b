// Placing a view on the chart: the datum shift, scale factor and source
// rectangle of a viewport, from the chart's model and the viewport alone.
#include "view_placement.h"

#include <cmath>

#include "chart_rounding.h"
#include "chart_model.h"
#include "datums.h"

using chart_rounding::roundHalfAway;

// One rule for every conversion: the chart's own DTM shift when it gives
// one, else the Molodensky shift of its known datum at the given position,
// else none.
DatumShift datumShiftAt(const ChartModel &m, double clat, double clon) {
  DatumShift shift;
  if (m.dtm_lat_sec != 0 || m.dtm_lon_sec != 0) {
    shift.lon = m.dtm_lon_sec / -3600.;
    shift.lat = m.dtm_lat_sec / -3600.;
  } else if (m.datum_row >= 0 && m.datum_row != kDatumRowWGS84) {
    double lat, lon;
    molodenskyShift(clat, clon, m.datum_row, kDatumRowWGS84, &lat, &lon);
    shift.lon = -(lon - clon);
    shift.lat = -(lat - clat);
  }
  return shift;
}

ViewPlacement placeView(const ChartModel &m, const PlugIn_ViewPort &vp) {
  ViewPlacement placed;
  placed.shift = datumShiftAt(m, vp.clat, vp.clon);
  placed.scale_factor = std::round(m.pix_per_metre * 100000 / vp.view_scale_ppm) / 100000;
  double px = 0, py = 0;
  toChartPixel(m, placed.shift, vp.clat, vp.clon, px, py);
  const double f = placed.scale_factor;
  placed.source.x = roundHalfAway(px - vp.pix_width * f * 0.5);
  placed.source.y = roundHalfAway(py - vp.pix_height * f * 0.5);
  placed.source.width = roundHalfAway(vp.pix_width * f);
  placed.source.height = roundHalfAway(vp.pix_height * f);
  return placed;
}

