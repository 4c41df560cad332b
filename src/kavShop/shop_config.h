// The shop's persisted state in the host's configuration, and the list
// operations that go with it.
#pragma once

#include <wx/string.h>

// Reads "/PlugIns/kav_pi" into the shop's model and appends the persisted
// chart sets to g_ChartArray, then purges duplicates.
void loadShopConfig();
// Writes the shop's model (never the password) and the whole of g_ChartArray,
// and has the configuration written to its file; false when that failed.
bool saveShopConfig();
// Of chart sets sharing a SKU or a product name keeps an installed one, else
// the earlier one; true when any was removed.
bool purgeDuplicateCharts();
// Position of the first chart set with exactly this SKU, or -1.
int findChartBySKU(const wxString &sku);
