// Each chart's own view, per canvas: the view a chart last drew for its
// patch, kept on the chart's pixel grid so that the next frame moves it by
// whole chart pixels and the chart's pan cache serves. One table serves
// every canvas over the same charts, each known by its path.
#pragma once

#include <map>
#include <string>
#include <utility>

#include <wx/gdicmn.h>

#include "ocpn_plugin.h"

namespace kavhost {

struct ChartOwnView {
  PlugIn_ViewPort vp;  // as the chart was last asked to draw
  wxRect source;       // its source rectangle then
};

class ChartViews {
 public:
  // The chart's view on the canvas, or null before its first frame there.
  const ChartOwnView *find(const void *canvas, const std::string &chart) const;
  void keep(const void *canvas, const std::string &chart, const ChartOwnView &view);
  // Forgets the chart on every canvas: called when the chart is closed.
  void dropChart(const std::string &chart);
  // Forgets every chart of a canvas that goes away.
  void dropCanvas(const void *canvas);

 private:
  std::map<std::pair<std::string, const void *>, ChartOwnView> m_views;
};

}  // namespace kavhost
