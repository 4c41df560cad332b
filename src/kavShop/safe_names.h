// Names that come from the vendor (SKUs, chart-set codes, index and archive
// file names) and become part of a path or a configuration key.
#pragma once

#include <wx/string.h>

// False for a name holding a path separator or a control character (a
// newline would start another configuration key), and for "." and "..";
// such a name would lead outside its directory or configuration group.
bool isSafeNameComponent(const wxString &name);

// isSafeNameComponent, with a log line naming what was refused.
bool acceptNameComponent(const wxString &name, const wxString &what);
