// Where one view lies on a chart, worked out afresh from each call's
// viewport and handed down, so that no call reads what another call's view
// left behind.
#pragma once

#include <wx/gdicmn.h>

// Degrees added to a WGS84 position to put it on the chart's own datum.
struct DatumShift {
  double lat = 0;
  double lon = 0;
};

struct ViewPlacement {
  DatumShift shift;
  // Chart pixels per view pixel, rounded to 5 decimals.
  double scale_factor = 1.0;
  // The chart pixels the view shows.
  wxRect source;
};
