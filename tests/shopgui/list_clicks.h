// A click on a row of the shop page's chart-set list, as the pointer would
// make it: the row is scrolled into view and pressed at its middle.
#pragma once

#include <wx/event.h>

#include "chart_set_list.h"

namespace kavtest {

inline void clickRow(chartSetList *list, size_t row) {
  list->ScrollToRow(row);
  const wxRect rect = list->GetItemRect(row);
  wxMouseEvent down(wxEVT_LEFT_DOWN);
  down.SetPosition(wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2));
  down.SetEventObject(list);
  list->ProcessWindowEvent(down);
}

}  // namespace kavtest
