// Places on disk the shop uses, below the plug-in's private data directory.
#pragma once

#include <wx/string.h>

// The temporary area, with a trailing separator.
wxString shopTempDir();
// Creates the directory (mode 0777) when missing; false when it cannot be.
bool ensureDirectory(const wxString &dir);
// The file name (name and extension) of a URL's path.
wxString urlFileName(const wxString &url);
// True when `path` is `dir` or lies below it, compared component by
// component: "/x/pref/in" holds "/x/pref/in/SET1" but not "/x/pref/inst".
bool isSameOrBelow(const wxString &dir, const wxString &path);
