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
#include "chart_model.h"
#include "view_placement.h"

class xtr1_inStream;
class ChartRaster;
class PaletteSet;
class PixelCache;
class LinkRowOffsets;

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

  // The chart's model: its header and georeference, one value fixed by Init.
  const ChartModel &model() const { return *m_model; }

 protected:
  int FinishInit(std::shared_ptr<ChartModel> draft);
  ViewPlacement placeView(const PlugIn_ViewPort &vp) const { return ::placeView(*m_model, vp); }
  void recordDrawnView(const ViewPlacement &placed);
  void noteAskedScaleFactor(double factor);
  bool GetViewUsingCache(const wxRect &source, const wxRect &dest, const wxRegion &region,
                         int scale_type);
  bool RenderFullView(const wxRect &source, const wxRect &dest, int scale_type);
  bool renderAsked(const wxRect &source, const wxRect &dest, const wxRegion &region,
                   int scale_type);
  bool showsChartPixels(const wxRect &source, const wxRect &dest) const;
  static wxRect neededPart(const wxRegion &region, const wxRect &dest);
  wxBitmap &renderRegion(const PlugIn_ViewPort &vp, const wxRegion &region);
  wxBitmap *makeThumbnail(int width, int height, int scheme);
  void noteUnreadableRows();
  bool renderScaled(const wxRect &source, const wxRect &dest, int stride, double factor,
                    int scale_type);
  void trace(const char *format, ...) const;

  void applyColorScheme(int cs);
  std::string readHeaderText();
  bool readHeader(const wxString &path, ChartHeader *header);
  void applyHeader(const ChartHeader &h, const wxString &path);
  void readEditionDate(const std::string &text);

  std::shared_ptr<const ChartModel> m_model;
  // The raster's size, as the model has it, for the drawing.
  int m_size_x = 0;
  int m_size_y = 0;
  // The datum shift of the last view drawn.
  double m_lon_adjust = 0;
  double m_lat_adjust = 0;
  int m_color_scheme = 1;
  double m_last_view_ppm = 0;
  bool m_use_row_cache = true;
  std::unique_ptr<PaletteSet> m_palettes;

  std::unique_ptr<xtr1_inStream> m_link;
  std::unique_ptr<LinkRowOffsets> m_row_offsets;
  std::unique_ptr<wxFileInputStream> m_file_stream;
  std::unique_ptr<wxBufferedInputStream> m_buffered_stream;
  std::unique_ptr<ChartRaster> m_raster;
  bool m_unreadable_logged = false;
  bool m_damaged_logged = false;

  // Held by every entry point that reads or writes the row reader, the
  // record of the last view drawn or the view cache: the state then always
  // belongs to one caller's whole step. Recursive, as the entry points call
  // one another. The model needs no lock: nothing changes it after Init.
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
  // The part of the view whose cached pixels are those a whole render of
  // cache_rect gives; the rest may be stale.
  wxRect m_cache_part;
  wxRect m_last_dest_rect;
  wxRegion m_last_region;
  int m_max_smooth_factor = 8;
  std::unique_ptr<PixelCache> m_pixel_cache;
  // Trace lines on standard output; off unless a developer switches them on.
  int m_debug_trace = 0;

  std::unique_ptr<wxBitmap> m_thumbnail;
  int m_thumbnail_scheme = 0;
};
