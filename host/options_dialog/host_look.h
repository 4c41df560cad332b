// The host's look for plug-ins: the colours of its day colour scheme and its
// fonts per text element.
#pragma once

#include <wx/colour.h>
#include <wx/font.h>
#include <wx/string.h>

namespace kavhost {

// False (colour unchanged) for a name the scheme does not hold.
bool lookupGlobalColor(const wxString &name, wxColour *colour);
// The font for a text element such as "Dialog"; lives as long as the host.
wxFont *scaledFontFor(const wxString &element, int defaultSize);

}  // namespace kavhost
