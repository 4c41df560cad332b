// Places on disk the shop uses, below the plug-in's private data directory.
#pragma once

#include <wx/string.h>

// The temporary area, with a trailing separator.
wxString shopTempDir();
// Creates the plug-in's own directory when missing and makes it private
// (0700); false when it cannot be, or when it is a link or another user's.
bool ensureDirectory(const wxString &dir);
// The file name (name and extension) of a URL's path.
wxString urlFileName(const wxString &url);
// True when `path` is `dir` or lies below it, compared component by
// component: "/x/pref/in" holds "/x/pref/in/SET1" but not "/x/pref/inst".
bool isSameOrBelow(const wxString &dir, const wxString &path);
