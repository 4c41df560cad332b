// Where the plug-in looks for its header server program.
#pragma once

#include <wx/string.h>

// The server program's path, enclosed in double quotes. Looked for beside
// the loaded plug-in library first (kav_pi/kavserverd below its folder, then
// kavserverd in it), so that an installed plug-in works in any prefix; then
// in the host program's folder under plugins/kav_pi/, which is also the
// answer when no server is found anywhere.
wxString serverPathFor(const wxString &hostProgram);
