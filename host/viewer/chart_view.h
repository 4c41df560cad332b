// What the viewer window shows: a list of charts, the current one, and the
// plotter's viewport on it. Everything goes through the host interface, as
// the plotter drives a chart: scale answers, AdjustVP before a pan,
// RenderRegionView with the region to draw, GetValidCanvasRegion.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <wx/bitmap.h>
#include <wx/gdicmn.h>

#include "ocpn_plugin.h"

namespace kavhost {

class HostSession;

class ChartView {
 public:
  ChartView(HostSession &session, std::vector<std::string> paths, wxSize size, int scheme);
  ~ChartView();
  ChartView(const ChartView &) = delete;
  ChartView &operator=(const ChartView &) = delete;

  // Opens chart `index` (once) and centres the view on it at its native
  // resolution. False when the chart cannot be opened; error() tells why.
  bool select(int index);
  bool next() { return count() > 0 && select((m_index + 1) % count()); }
  bool previous() { return count() > 0 && select((m_index + count() - 1) % count()); }
  int count() const { return int(m_charts.size()); }
  int index() const { return m_index; }
  const std::string &path() const;
  const std::string &error() const;
  PlugInChartBase *chart() const;

  const PlugIn_ViewPort &viewport() const { return m_vp; }
  // A view centred elsewhere at the given scale (used to open on a position).
  void centreOn(double lat, double lon, double ppm);
  void resize(wxSize size);
  // Moves the view by whole view pixels: the content follows the pointer,
  // so a drag to the right shows what lies to the west.
  void panBy(int dx, int dy);
  // One step to the next preferred scale in (+1) or out (-1), within the
  // chart's normal scale limits. False when the limit stops it.
  bool zoom(int steps);
  void setScheme(int scheme);
  int scheme() const { return m_scheme; }

  // Renders the view when it changed since the last frame.
  void render();
  const wxBitmap &bitmap() const { return m_bitmap; }
  wxRect validRect() const { return m_valid; }
  double frameMilliseconds() const { return m_frameMs; }
  // Position of a view pixel, through the chart's source rectangle and its
  // chart-pixel conversion. False without a chart.
  bool viewToLatLon(int px, int py, double &lat, double &lon) const;
  // The display's scale denominator of the current view.
  double scaleDenominator() const;
  // The chart's native resolution in chart pixels per metre, as its nearest
  // preferred scale.
  double nativePixelsPerMetre() const;

 private:
  struct Entry {
    std::string path;
    std::unique_ptr<PlugInChartBase> chart;
    std::string error;
    bool tried = false;
  };
  void invalidate() { m_dirty = true; }
  bool open(Entry &entry);

  HostSession &m_session;
  std::vector<Entry> m_charts;
  int m_index = 0;
  int m_scheme = 1;
  PlugIn_ViewPort m_vp;
  PlugIn_ViewPort m_lastDrawn;
  bool m_dirty = true;
  wxBitmap m_bitmap;
  wxRect m_valid;
  double m_frameMs = 0;
};

// Display pixels per metre, the plotter's canvas scale factor.
double canvasScaleFactor();

}  // namespace kavhost
