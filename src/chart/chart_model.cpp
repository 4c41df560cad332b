// Making a chart's model from its header: the header's values, the datum
// rule, the coverage moved onto WGS 84 and its extent, then the
// georeference.
#include "chart_model.h"

#include <string>

#include "datums.h"
#include "model_steps.h"

namespace {

// The coverage by the conversions' rule: the chart's DTM shift when it
// gives one, else the Molodensky shift of its known datum, else none.
void shiftCoverageToWgs84(ChartModel &m) {
  std::vector<float> &table = m.covr_tables[0];
  const bool dtm = m.dtm_lat_sec != 0 || m.dtm_lon_sec != 0;
  const bool known = m.datum_row >= 0 && m.datum_row != kDatumRowWGS84;
  for (size_t k = 0; k + 1 < table.size(); k += 2) {
    double lat = table[k] + m.dtm_lat_sec / 3600., lon = table[k + 1] + m.dtm_lon_sec / 3600.;
    if (!dtm && known)
      molodenskyShift(table[k], table[k + 1], m.datum_row, kDatumRowWGS84, &lat, &lon);
    table[k] = float(lat);
    table[k + 1] = float(lon);
  }
}

}  // namespace

ModelFault describeChart(const ChartHeader &header, ChartModel *model) {
  ChartModel &m = *model;
  m = ChartModel();
  m.header = header;
  m.size_x = header.width;
  m.size_y = header.height;
  m.projection = header.projection;
  m.use_stored_poly = header.wpx[0] != 0 && header.pwx[0] != 0 && header.pwy[0] != 0;
  if (m.projection == PI_PROJECTION_MERCATOR)
    m.ref_lat = header.projectionParameter;
  else
    m.ref_lon = header.projectionParameter;
  m.mercator = mercatorPlane(m.ref_lat, m.ref_lon);
  m.transverse = transverseMercatorPlane(m.ref_lon, m.ref_lat);
  m.ref_points = header.refs;
  m.phase_lon = header.cph;
  m.dtm_lat_sec = header.dtmLatSec;
  m.dtm_lon_sec = header.dtmLonSec;
  if (header.ply.size() / 2 < 3) return ModelFault::FewPlyPoints;
  m.covr_tables.assign(1, header.ply);
  m.datum_row = datumRowForName(header.geodeticDatum.substr(0, 99).c_str());
  shiftCoverageToWgs84(m);
  if (!computeExtent(m)) return ModelFault::NoExtent;
  return ModelFault::None;
}

ModelFault buildChartModel(const ChartHeader &header, const std::string &path, const ModelLog &log,
                           ChartModel *model) {
  const ModelFault fault = describeChart(header, model);
  return fault != ModelFault::None ? fault : georeferenceChart(model, path, log);
}
