// What the viewer window shows: the charts that opened, the current one, and
// the plotter's viewport on it. Everything goes through the host interface,
// as the plotter drives a chart: scale answers, AdjustVP before a pan,
// RenderRegionView with the region to draw, GetValidCanvasRegion.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <wx/bitmap.h>
#include <wx/gdicmn.h>

#include "chart_outlines.h"
#include "chart_pool.h"
#include "chart_views.h"
#include "ocpn_plugin.h"
#include "quilt_plan.h"

namespace kavhost {

class HostSession;

class ChartView {
 public:
  ChartView(wxSize size, int scheme);
  // A second view over the charts of `sharing`, as the plotter's second
  // canvas: its own viewport and colour scheme, the same chart objects.
  ChartView(const ChartView &sharing, wxSize size);
  ~ChartView();
  ChartView(const ChartView &) = delete;
  ChartView &operator=(const ChartView &) = delete;

  // Reads every chart, as the plotter's chart database does, keeping open
  // at most `openLimit` of them. A chart that does not open stays out of
  // the view, with "PATH: reason" in failures().
  void open(HostSession &session, const std::vector<std::string> &paths, size_t openLimit);
  const std::vector<std::string> &failures() const { return m_pool->failures(); }
  void addFailure(const std::string &failure) { m_pool->addFailure(failure); }

  // Makes chart `index` the current one. The view keeps its position and
  // scale when that chart covers the view's centre, and shows the whole
  // chart otherwise.
  bool select(int index);
  // One chart: the next or previous one given. A quilt: the next more
  // (or less) detailed chart at the view's centre, at a scale where the
  // quilt draws it there.
  bool next() { return m_quilt ? stepDetail(+1) : count() > 0 && select((m_index + 1) % count()); }
  bool previous() {
    return m_quilt ? stepDetail(-1) : count() > 0 && select((m_index + count() - 1) % count());
  }
  // The opening view, and Home: the whole of the current chart, or of a
  // quilt's least detailed chart.
  void home();
  // Shows every chart at once, by the host's quilting rule; the current
  // chart then follows the view's centre.
  void setQuilt(bool quilt);
  bool quilt() const { return m_quilt; }
  // North-up and chart-up in turn: a chart set starts north-up, a single
  // chart in its own grid; chart-up turns the view as the chart at the
  // centre lies.
  void toggleNorthUp();
  // The view has a rotation of its own (always for a chart set): its frame
  // then places every chart and position.
  bool hasRotation() const { return m_quilt || m_rotationAsked; }
  // The view's up, degrees clockwise from north.
  double rotationDegrees() const;
  // Forgets the chart's own views on every canvas; the pool calls it as it
  // closes a chart.
  void dropChartViews(const std::string &path);
  // The patches of the last frame, the chart at the centre first.
  const std::vector<QuiltPatch> &patches() const { return m_patches; }
  const std::string &pathOf(size_t index) const { return m_pool->facts(index).path; }
  const ChartFacts &factsOf(size_t index) const { return m_pool->facts(index); }
  int count() const { return int(m_pool->size()); }
  // Some part of the last frame was drawn by a chart of a larger scale
  // range than the view's.
  bool underzoom() const;
  // What the last Page Up or Page Down could not do; empty after a move.
  const std::string &note() const { return m_note; }
  const ChartPool &pool() const { return *m_pool; }
  int index() const { return m_index; }
  const std::string &path() const;
  PlugInChartBase *chart() const;

  const PlugIn_ViewPort &viewport() const { return m_vp; }
  // The whole chart in the view, centred; it stays fitted when the view's
  // size changes, until the view is moved.
  void fit();
  // A view centred elsewhere; a scale of 0 keeps the current one.
  void centreOn(double lat, double lon, double ppm);
  void resize(wxSize size);
  // Moves the view by whole view pixels: the content follows the pointer,
  // so a drag to the right shows what lies to the west.
  void panBy(int dx, int dy);
  // One preferred scale in (+1) or out (-1), keeping the position under the
  // view pixel `about` where it is. False when the host's limit stops it.
  bool zoom(int direction, wxPoint about);
  void setScheme(int scheme);
  int scheme() const { return m_scheme; }

  // Renders the view when it changed since the last frame.
  void render();
  const wxBitmap &bitmap() const { return m_bitmap; }
  wxRect validRect() const { return m_valid; }
  // The time of the last frame the chart rendered; 0 before the first.
  double frameMilliseconds() const { return m_frameMs; }
  // Of that, the time a quilt's frame took to find its charts and patches.
  double planMilliseconds() const { return m_planMs; }
  // Counts the changes of the view; a frame drawn at the current revision
  // shows the view as it is.
  unsigned revision() const { return m_revision; }
  // Position of a view pixel: through the view's frame (its Mercator and
  // rotation, the pixel's centre) when it has a rotation, else through the
  // chart's source rectangle and its chart-pixel conversion. False without
  // a chart.
  bool viewToLatLon(double px, double py, double &lat, double &lon) const;
  // The coverage outlines of the other charts in view pixels (which may lie
  // far outside the view).
  std::vector<ViewPolygon> otherOutlines() const;
  // The view pixel of a position, the same way. False without a chart.
  bool latLonToView(double lat, double lon, double &px, double &py) const;
  // The true scale denominator at the view's centre: ground metres for a
  // metre of the display.
  double scaleDenominator() const;
  // How far north is turned from the view's up, degrees clockwise, at the
  // view's centre (a skewed chart is drawn as it lies on its paper).
  double northDegrees() const;
  // View pixels per chart pixel of the current chart.
  double zoomFactor() const;
  // Metres on the ground per view pixel, east-west at the view's centre.
  double groundMetresPerPixel() const;
  double nativePixelsPerMetre() const;

 private:
  // Gives the chart this view's colour scheme when another view (or none)
  // set another one.
  void applyScheme(size_t index, PlugInChartBase &chart);
  void invalidate();
  // A change of position or scale by the user.
  void moved();
  // Keeps the view's scale within the host's limits for the current chart.
  void clampScale();
  wxRect sourceRect() const;
  bool stepDetail(int direction);
  // Where the view's border lies on the earth, through the current chart.
  bool viewBox(GeoBox &box) const;
  // The charts that may draw in the view: their extent meets it, and their
  // scale range admits the view or, with `underzoom`, lies above it within
  // the under-zoom limit.
  std::vector<size_t> candidates(const GeoBox &box, bool underzoom) const;
  // The candidates opened, as the quilt's charts; `indices` gets their
  // places in the pool.
  std::vector<QuiltChart> openCharts(const std::vector<size_t> &wanted,
                                     std::vector<size_t> &indices);
  // Finds the frame's patches; returns the charts they index, opened.
  std::vector<QuiltChart> planFrame(std::vector<size_t> &indices);
  void renderQuilt();
  // The view's pan and zoom about a point, in its own frame.
  void panInFrame(int dx, int dy);
  bool zoomInFrame(double ppm, wxPoint about);
  // Hears of the pool's closing charts.
  void listenToPool();

  std::shared_ptr<ChartPool> m_pool;
  int m_index = 0;
  int m_scheme = 1;
  PlugIn_ViewPort m_vp;
  PlugIn_ViewPort m_lastDrawn;
  bool m_dirty = true;
  // The view is the chart's fit, untouched since: a new window size fits again.
  bool m_showsFit = false;
  unsigned m_revision = 0;
  // The frame shown: a chart's own, or the quilt drawn into m_picture.
  wxBitmap m_bitmap, m_picture;
  wxRect m_valid;
  bool m_quilt = false;
  bool m_rotationAsked = false;
  std::shared_ptr<ChartViews> m_ownViews;
  // Shared by the canvases, which draw in turn.
  std::shared_ptr<BandThreads> m_bandThreads;
  int m_poolListener = -1;
  std::vector<QuiltPatch> m_patches;
  CoverageCache m_coverage;
  double m_frameMs = 0;
  double m_planMs = 0;
  std::string m_note;
};

// Display pixels per metre, the plotter's canvas scale factor.
double canvasScaleFactor();

}  // namespace kavhost
