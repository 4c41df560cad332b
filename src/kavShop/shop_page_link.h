// What the account requests and the index download may ask of the shop
// page, without depending on the page's code: the page implements this and
// registers itself as g_shopPanel. The install has an observer of its own.
#pragma once

#include <wx/string.h>
#include <wx/window.h>

class ShopPageLink {
 public:
  virtual ~ShopPageLink() = default;
  virtual void stopBusyIndicator() = 0;
  virtual void setGauge(int value) = 0;
  virtual void setStatusText(const wxString &text) = 0;
  // The page as a window, e.g. the parent of the host's download dialog.
  virtual wxWindow *window() = 0;
};

// The current shop page, or null while there is none.
extern ShopPageLink *g_shopPanel;
