// The plug-in's translation catalogue, for the chart engine, the server
// supervisor and the shop.
#pragma once

#include <wx/string.h>
#include <wx/translation.h>

// The translation catalogue every text the user sees goes through.
constexpr const char kCatalogName[] = "opencpn-kav_pi";

// Looks a text up in the plug-in's catalogue; without a translation the text
// itself comes back.
inline wxString kavTr(const wxString &text) {
  return wxGetTranslation(text, kCatalogName);
}
