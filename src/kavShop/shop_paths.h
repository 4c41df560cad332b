// Places on disk the shop uses, below the plug-in's private data directory.
#pragma once

#include <wx/string.h>

// The temporary area, with a trailing separator.
wxString shopTempDir();
// What a folder found open to others (an earlier version made its folders
// 0777) may hold: anything another user put there, links among them.
enum class TakenBack { KeepContents, Empty };

// Creates the plug-in's own directory when missing and makes it private
// (0700); false when it cannot be, or when it is a link or another user's.
// A temporary folder taken back so is emptied (links removed, never
// followed); false when that fails.
bool ensureDirectory(const wxString &dir, TakenBack takenBack = TakenBack::KeepContents);
// The file name (name and extension) of a URL's path.
wxString urlFileName(const wxString &url);
// True when `path` is `dir` or lies below it, compared component by
// component: "/x/pref/in" holds "/x/pref/in/SET1" but not "/x/pref/inst".
bool isSameOrBelow(const wxString &dir, const wxString &path);
