// Each chart's coverage region kept between the frames of one canvas. A pan
// by whole view pixels at the same size, scale and rotation moves the view
// over the kept regions instead of working them out again; any other change
// of the view starts afresh.
#pragma once

#include <map>
#include <string>

#include <wx/gdicmn.h>
#include <wx/region.h>

#include "ocpn_plugin.h"

namespace kavhost {

class CoverageCache {
 public:
  // Takes the view of the plan about to be made. Charts not asked for over
  // the last few plans are forgotten.
  void begin(const PlugIn_ViewPort &vp);
  // The chart's coverage in the view begun, in its pixels; it may hold
  // pixels beyond the view.
  wxRegion coverage(const std::string &path, PlugInChartBase &chart);

 private:
  struct Kept {
    PlugInChartBase *chart = nullptr;
    wxRegion region;  // in the origin's pixels
    wxRect within;    // where it was worked out, unless whole
    bool whole = false;
    unsigned long used = 0;
  };
  bool movedByWholePixels(const PlugIn_ViewPort &vp, wxPoint &offset) const;

  // The view the kept regions are in, and the view begun in its pixels.
  PlugIn_ViewPort m_origin{};
  bool m_hasOrigin = false;
  wxPoint m_offset;
  unsigned long m_plan = 0;
  std::map<std::string, Kept> m_kept;
};

}  // namespace kavhost
