// What the shop page shows of the account's chart sets, read as the plotter
// could read it: the list, names and status texts from the page's own
// panels, each set's chart folder from the record the page saves in the
// host's configuration.
#pragma once

#include <wx/window.h>

#include <string>
#include <vector>

namespace kavhost {

// A row of the page's chart-set list as the page reads it out.
struct ShopRow {
  wxString sku;
  wxString name;
  wxString status;
};
// The page's list window, and its rows in the page's order.
wxWindow *shopList(wxWindow *shopPage);
std::vector<ShopRow> shopRows(wxWindow *shopPage);

// One JSON line per chart set the page lists, in the page's order.
std::vector<std::string> describeShopChartSets(wxWindow *shopPage);

// The chart folder of a stored "name;chartDir;" record: the last field, or
// for records written before names were escaped the shortest absolute path
// at the end, with the record's escapes ("%3B", "%25") undone.
wxString recordChartDir(const wxString &record);

}  // namespace kavhost
