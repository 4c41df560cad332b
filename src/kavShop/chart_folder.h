// What the shop may touch of an installed chart set on disk: only the
// folder its own install made, below the location the user chose.
#pragma once

#include <wx/string.h>

#include "itemChart.h"

// True when `chartDir` is named after the chart-set code and holds the
// "chartInfo.txt" that the install wrote for this SKU. A folder taken from a
// stored record that the vendor's text could have steered fails here.
bool isOwnChartFolder(const itemChart &chart);

// isOwnChartFolder, with a log line naming a folder that is left alone.
bool acceptChartFolder(const itemChart &chart);

// The chart file's path without extension for an archive of the set: the
// archive name's stem, with the escapes for quotes and parentheses undone.
wxString chartFileStem(const itemChart &chart, const wxString &archiveName);

// True when the chart file an archive carries is in the chart folder.
bool hasChartFile(const itemChart &chart, const wxString &archiveName);
