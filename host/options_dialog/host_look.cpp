/*
 * Answers colour names from a fixed table and hands out fonts from a cache that lives until the
 * program ends.
 */
#include "host_look.h"

#include <wx/settings.h>

#include <map>
#include <memory>

namespace kavhost {

namespace {

struct NamedColour {
  const char *name;
  unsigned char r, g, b;
};

// The day scheme's user-interface colours.
constexpr NamedColour kDayColours[] = {
    {"UIBCK", 212, 234, 238}, {"DILG0", 238, 239, 242}, {"DILG1", 212, 208, 200},
    {"DILG2", 255, 255, 255}, {"DILG3", 0, 0, 0},       {"UITX1", 0, 0, 0},
    {"UIBDR", 125, 125, 125}, {"UINFD", 0, 0, 0},       {"UINFF", 125, 125, 125},
};

}  // namespace

bool lookupGlobalColor(const wxString &name, wxColour *colour) {
  for (const NamedColour &c : kDayColours) {
    if (name != c.name) continue;
    if (colour) *colour = wxColour(c.r, c.g, c.b);
    return true;
  }
  return false;
}

wxFont *scaledFontFor(const wxString &element, int defaultSize) {
  static std::map<wxString, std::unique_ptr<wxFont>> fonts;
  // The size is part of the key: "Dialog" at 10 and at 12 are separate entries, "Dialog/10" and
  // "Dialog/12". A new key starts as a null pointer, filled below.
  std::unique_ptr<wxFont> &font = fonts[element + wxString::Format("/%d", defaultSize)];
  if (!font) {
    font = std::make_unique<wxFont>(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    // Zero or a negative size keeps the system font's own size.
    if (defaultSize > 0) font->SetPointSize(defaultSize);
  }
  return font.get();
}

}  // namespace kavhost
