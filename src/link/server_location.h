// Where the plug-in looks for its header server program.
#pragma once

#include <vector>

#include <wx/string.h>

// The places looked at, in order: beside the loaded plug-in library
// (kav_pi/kavserverd below its folder, then kavserverd in it), so that an
// installed plug-in works in any prefix; then the host program's folder under
// plugins/kav_pi/.
std::vector<wxString> serverSearchPlaces(const wxString &hostProgram);

// The first of those places that holds a file, enclosed in double quotes;
// the last place when none does.
wxString serverPathFor(const wxString &hostProgram);
