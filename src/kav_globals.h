// Plug-in-wide values set by the plug-in's Init and read by the chart
// engine, the server supervisor and the shop.
#pragma once

#include <wx/string.h>
#include <wx/translation.h>

// The plug-in's version text, major.minor.patch of the project's version.
extern wxString g_versionText;
// The server program's path, enclosed in double quotes; cleared by
// validate_server when the server cannot be found or brought up.
extern wxString g_serverPath;
// The plug-in's private data directory, with a trailing separator.
extern wxString g_privateDataDir;

// The translation catalogue every text the user sees goes through.
constexpr const char kCatalogName[] = "opencpn-kav_pi";

// Looks a text up in the plug-in's catalogue; without a translation the text
// itself comes back.
inline wxString kavTr(const wxString &text) {
  return wxGetTranslation(text, kCatalogName);
}
