// Breaking a chart set's name into lines that fit a width on a device context.
#pragma once

#include <wx/arrstr.h>
#include <wx/dc.h>
#include <wx/string.h>

// Greedy breaking at blanks; each line keeps the trailing blank of its last
// word. A word wider than the width on its own gets a line of its own.
wxArrayString breakTextToLines(const wxString &text, wxDC &dc, int width);
