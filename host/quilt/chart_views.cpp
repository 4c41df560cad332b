/*
 * Keeps views in a map keyed by chart path and canvas. A pointer from find() lasts until its entry
 * is dropped; keep() overwrites an existing entry in place.
 */
#include "chart_views.h"

namespace kavhost {

const ChartOwnView *ChartViews::find(const void *canvas, const std::string &chart) const {
  const auto it = m_views.find({chart, canvas});
  return it == m_views.end() ? nullptr : &it->second;
}

void ChartViews::keep(const void *canvas, const std::string &chart, const ChartOwnView &view) {
  m_views[{chart, canvas}] = view;
}

void ChartViews::dropChart(const std::string &chart) {
  for (auto it = m_views.begin(); it != m_views.end();)
    it = it->first.first == chart ? m_views.erase(it) : std::next(it);
}

void ChartViews::dropCanvas(const void *canvas) {
  // The canvas is the key's second part, so the whole table is scanned.
  for (auto it = m_views.begin(); it != m_views.end();)
    it = it->first.second == canvas ? m_views.erase(it) : std::next(it);
}

}  // namespace kavhost
