// The vendor's raster chart as the plotter sees it: one object per "*.BAP"
// file, created by class name and used through the PlugInChartBase slots.
#pragma once

#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <wx/bitmap.h>
#include <wx/region.h>
#include <wx/thread.h>
#include <wx/wfstream.h>
#include <wx/stream.h>

#include "ocpn_plugin.h"
#include "conic_projections.h"
#include "georef_solution.h"
#include "projection_lines.h"
#include "projections.h"
#include "view_placement.h"

class xtr1_inStream;
class ChartRaster;
class PaletteSet;
class PixelCache;
class LinkRowOffsets;
struct ChartHeader;

// Which conversion the transforms take, in order of precedence. Fitted: a
// conic chart's polynomials fitted from its REF points on its own projection.
enum class GeorefPath { Stored, TransverseMercator, Mercator, Fitted, None };

class ChartXTR1 : public PlugInChartBase {
  wxDECLARE_DYNAMIC_CLASS(ChartXTR1);

 public:
  ChartXTR1();
  ~ChartXTR1() override;

  wxString GetFileSearchMask() override;
  int Init(const wxString &full_path, int init_flags) override;
  void SetColorScheme(int cs, bool bApplyImmediate) override;
  double GetNormalScaleMin(double canvas_scale_factor, bool b_allow_overzoom) override;
  double GetNormalScaleMax(double canvas_scale_factor, int canvas_width) override;
  double GetNearestPreferredScalePPM(double target_scale_ppm) override;
  bool GetChartExtent(ExtentPI *pext) override;
  wxBitmap &RenderRegionView(const PlugIn_ViewPort &VPoint, const wxRegion &Region) override;
  bool AdjustVP(PlugIn_ViewPort &vp_last, PlugIn_ViewPort &vp_proposed) override;
  void GetValidCanvasRegion(const PlugIn_ViewPort &VPoint, wxRegion *pValidRegion) override;
  int GetCOVREntries() override;
  int GetCOVRTablePoints(int iTable) override;
  int GetCOVRTablenPoints(int iTable) override;
  float *GetCOVRTableHead(int iTable) override;
  wxBitmap *GetThumbnail(int tnx, int tny, int cs) override;

  void ComputeSourceRectangle(const PlugIn_ViewPort &vp, wxRect *pSourceRect) override;
  double GetRasterScaleFactor() override;
  bool GetChartBits(wxRect &source, unsigned char *pPix, int sub_samp) override;
  int GetSize_X() override;
  int GetSize_Y() override;
  void latlong_to_chartpix(double lat, double lon, double &pixx, double &pixy) override;
  void chartpix_to_latlong(double pixx, double pixy, double *plat, double *plon) override;

  virtual int latlong_to_viewpix(double lat, double lon, const PlugIn_ViewPort &vp, int *px,
                                 int *py);
  virtual int viewpix_to_latlong(const PlugIn_ViewPort &vp, int px, int py, double *plat,
                                 double *plon);
  virtual bool WouldRenderChange(const PlugIn_ViewPort &previous, const PlugIn_ViewPort &proposed);

 protected:
  int FinishInit();
  bool ComputeExtentFromPly();
  void shiftCoverageToWgs84();
  // The REF and coverage longitudes, which tell whether the chart crosses 180.
  std::vector<double> chartLongitudes() const;
  int AnalyzeRefpoints();
  // The view's datum shift, scale factor and source rectangle.
  ViewPlacement placeView(const PlugIn_ViewPort &vp) const;
  DatumShift datumShiftAt(double clat, double clon) const;
  void recordDrawnView(const ViewPlacement &placed);
  void noteAskedScaleFactor(double factor);
  void toChartPixel(const DatumShift &shift, double lat, double lon, double &pixx,
                    double &pixy) const;
  void toLatLong(const DatumShift &shift, double pixx, double pixy, double *plat,
                 double *plon) const;
  void toViewPixel(const ViewPlacement &placed, double lat, double lon, const PlugIn_ViewPort &vp,
                   int *px, int *py) const;
  void fromViewPixel(const ViewPlacement &placed, const PlugIn_ViewPort &vp, int px, int py,
                     double *plat, double *plon) const;
  bool GetViewUsingCache(const wxRect &source, const wxRect &dest, const wxRegion &region,
                         int scale_type);
  bool RenderFullView(const wxRect &source, const wxRect &dest, int scale_type);
  bool renderAsked(const wxRect &source, const wxRect &dest, const wxRegion &region,
                   int scale_type);
  bool showsChartPixels(const wxRect &source, const wxRect &dest) const;
  wxBitmap &renderRegion(const PlugIn_ViewPort &vp, const wxRegion &region);
  wxBitmap *makeThumbnail(int width, int height, int scheme);
  void noteUnreadableRows();
  bool renderScaled(const wxRect &source, const wxRect &dest, int stride, double factor,
                    int scale_type);
  void trace(const char *format, ...) const;

  GeorefPath georefPath() const;
  ConicPlane conicPlane() const;
  bool fitConicSolution();
  bool leftOutErrors();
  double leftOutFactor(double lonRange, double latRange);
  double checkErrorFactor(double lonRange, double latRange);
  double phased(double lon) const;
  void applyColorScheme(int cs);
  std::string readHeaderText();
  bool copyHeader(const wxString &path);
  void applyHeader(const ChartHeader &h, const wxString &path);
  void readEditionDate(const std::string &text);
  double georefErrorFactor(double lonRange, double latRange);

  int m_size_x = 0;
  int m_size_y = 0;
  int m_color_bits = 0;
  double m_proj_param = 0;
  double m_ref_lat = 0;
  double m_ref_lon = 0;
  // The Mercator and Transverse Mercator planes on the reference values.
  MercatorPlane m_mercator;
  TransverseMercatorPlane m_transverse;
  double m_dtm_lat_sec = 0;
  double m_dtm_lon_sec = 0;
  double m_phase_lon = 0;
  double m_wpx[12] = {};
  double m_wpy[12] = {};
  double m_pwx[12] = {};
  double m_pwy[12] = {};
  bool m_use_stored_poly = false;
  std::vector<ReferencePoint> m_ref_points;
  int m_ref_count = 0;

  // Coverage: one table of (latitude, longitude) float pairs after Init.
  int m_n_covr = 0;
  std::vector<int> m_covr_sizes;
  std::vector<std::vector<float>> m_covr_tables;

  float m_lat_min = 0, m_lat_max = 0, m_lon_min = 0, m_lon_max = 0;
  // The datum shift of conversions that name no view: the one at the
  // chart's centre, fixed by Init.
  DatumShift m_rest_shift;
  // The datum shift of the last view drawn.
  double m_lon_adjust = 0;
  double m_lat_adjust = 0;
  int m_datum_row = -1;
  bool m_crosses_dateline = false;
  int m_color_scheme = 1;
  double m_last_view_ppm = 0;
  double m_pix_per_metre = 1.0;
  GeorefSolution m_georef;
  // A conic chart's own projection: Lambert (else polyconic), its parallels
  // from the header text, the plane and order of its fitted solution.
  bool m_lambert = false;
  StandardParallels m_parallels;
  ConicPlane m_conic_plane;
  int m_fit_order = 0;
  bool m_use_row_cache = true;
  std::unique_ptr<PaletteSet> m_palettes;

  std::unique_ptr<xtr1_inStream> m_link;
  std::unique_ptr<LinkRowOffsets> m_row_offsets;
  std::unique_ptr<wxFileInputStream> m_file_stream;
  std::unique_ptr<wxBufferedInputStream> m_buffered_stream;
  std::unique_ptr<ChartRaster> m_raster;
  bool m_unreadable_logged = false;
  bool m_damaged_logged = false;

  // Held by every entry point that reads or writes the row reader or the
  // view state (datum shift, source rectangle, scale factor, view cache):
  // the state then always belongs to one caller's whole step. Recursive, as
  // the entry points call one another.
  wxCriticalSection m_chart_lock;

  // The last view drawn: its source rectangle and scale factor.
  wxRect m_source_rect;
  double m_piraster_scale_factor = 1.0;
  // The scale factor GetRasterScaleFactor gives each thread: that of the
  // view it last placed with ComputeSourceRectangle or drew, as the host
  // asks for the two in turn. A few threads at most, the oldest forgotten.
  std::vector<std::pair<std::thread::id, double>> m_asked_scale_factors;

  // View cache.
  wxRect cache_rect;
  bool m_cache_valid = false;
  wxRect m_last_dest_rect;
  wxRegion m_last_region;
  int m_max_smooth_factor = 8;
  std::unique_ptr<PixelCache> m_pixel_cache;
  // Trace lines on standard output; off unless a developer switches them on.
  int m_debug_trace = 0;

  std::unique_ptr<wxBitmap> m_thumbnail;
  int m_thumbnail_scheme = 0;
};
