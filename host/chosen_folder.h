// The scripted answer of a folder chooser: a folder that does not exist yet
// is created, as a person would create it in the chooser.
#pragma once

#include <string>

#include <wx/string.h>

namespace kavhost {

// False with a problem when the folder is missing and cannot be made, or
// when the answer names something else than a folder.
bool prepareChosenFolder(const wxString &answer, std::string *problem);
// True when both name the same folder on disk.
bool sameFolder(const wxString &a, const wxString &b);

}  // namespace kavhost
