// How one chart set's row of the shop page's list looks: its thumbnail,
// name and status, drawn unselected ("DILG0", 5 text heights) or selected
// ("UIBCK", taller, 9 text heights).
#pragma once

#include <wx/dc.h>
#include <wx/font.h>

#include <functional>

#include "itemChart.h"

constexpr int kUnselectedRows = 5;
constexpr int kSelectedRows = 9;

// Draws the row into a W x H area at the DC's origin; `background` is the
// list's own colour, `charHeight` the list's text height.
void drawChartSetRow(wxDC &dc, const wxSize &size, itemChart &chart, bool selected,
                     const wxFont &baseFont, const wxColour &background, int charHeight);

// The point size for an unselected row's name: from twice the base size
// down by a fifth while the name needs three lines or more, with the floor
// and cap of the page's font rules. lineCount gives the lines at a size.
double fitNameFontSize(double basePoints, const std::function<size_t(double)> &lineCount);
