// A chart as one value: its header and its georeference (solution, datum
// rule, phase, date line, extent, coverage), made once from a header value
// and never changed after; the transforms are pure functions of the value
// and a view, so that no call can change what another call gets.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "chart_header.h"
#include "conic_projections.h"
#include "georef_solution.h"
#include "ocpn_plugin.h"
#include "projections.h"
#include "view_placement.h"

// Which conversion the transforms take, in order of precedence. Fitted: a
// conic chart's polynomials fitted from its REF points on its own projection.
enum class GeorefPath { Stored, TransverseMercator, Mercator, Fitted, None };

// How far the chart's georeference may be trusted, for the host's extra info.
enum class GeorefAccuracy { Good, MayBePoor, Poor };

struct ChartModel {
  ChartHeader header;
  int size_x = 0, size_y = 0;
  OcpnProjTypePI projection = PI_PROJECTION_MERCATOR;

  // Georeference.
  bool use_stored_poly = false;
  double ref_lat = 0, ref_lon = 0;
  MercatorPlane mercator;
  TransverseMercatorPlane transverse;
  ConicPlane conic_plane;
  int fit_order = 0;
  GeorefSolution georef;
  // The REF points, moved past 180 on a chart across the date line, with
  // the check errors of the georeference in use.
  std::vector<ReferencePoint> ref_points;
  double phase_lon = 0;
  bool crosses_dateline = false;
  double pix_per_metre = 1.0;
  double error_factor = 0;
  GeorefAccuracy accuracy = GeorefAccuracy::Good;

  // Datum rule: the chart's own DTM shift, else the Molodensky shift of
  // its known datum row, else none; the shift of conversions that name no
  // view is the one at the chart's centre.
  double dtm_lat_sec = 0, dtm_lon_sec = 0;
  int datum_row = -1;
  DatumShift rest_shift;

  // Coverage (WGS 84 latitude, longitude float pairs) and its extent.
  std::vector<std::vector<float>> covr_tables;
  float lat_min = 0, lat_max = 0, lon_min = 0, lon_max = 0;
};

// Where a chart's model could not be made; the host is told the chart
// cannot be opened.
enum class ModelFault { None, FewPlyPoints, NoExtent, FewRefPoints };

// The lines a model's making leaves for the plotter's log.
using ModelLog = std::function<void(const std::string &line)>;

// The header's values, datum rule, coverage and extent: all a chart needs
// to be listed. `path` only names the chart in the log lines.
ModelFault describeChart(const ChartHeader &header, ChartModel *model);
// The georeference of a described chart, and the accuracy of it.
ModelFault georeferenceChart(ChartModel *model, const std::string &path, const ModelLog &log);
// Both in turn.
ModelFault buildChartModel(const ChartHeader &header, const std::string &path,
                           const ModelLog &log, ChartModel *model);

GeorefPath georefPath(const ChartModel &m);
DatumShift datumShiftAt(const ChartModel &m, double clat, double clon);
// The view's datum shift, scale factor and source rectangle.
ViewPlacement placeView(const ChartModel &m, const PlugIn_ViewPort &vp);

void toChartPixel(const ChartModel &m, const DatumShift &shift, double lat, double lon,
                  double &pixx, double &pixy);
void toLatLong(const ChartModel &m, const DatumShift &shift, double pixx, double pixy,
               double *plat, double *plon);
void toViewPixel(const ChartModel &m, const ViewPlacement &placed, double lat, double lon,
                 const PlugIn_ViewPort &vp, int *px, int *py);
void fromViewPixel(const ChartModel &m, const ViewPlacement &placed, const PlugIn_ViewPort &vp,
                   int px, int py, double *plat, double *plon);

// The scales the chart suits: its native resolution times or divided by a
// power of two.
double nearestPreferredScale(const ChartModel &m, double target_scale_ppm);
double normalScaleMin(const ChartModel &m, double canvas_scale_factor, bool allow_overzoom);
double normalScaleMax(const ChartModel &m, double canvas_scale_factor);
