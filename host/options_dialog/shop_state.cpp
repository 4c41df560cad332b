/*
 * Turns the shop page's list into one JSON line per chart set. describeShopChartSets takes its
 * rows from shopRows, matches each status text to a code, and looks up the set's record in the
 * host's configuration by SKU. recordChartDir then picks the folder out of that record. A missing
 * list gives no lines, and a missing record gives empty folders.
 */
#include "shop_state.h"

#include <wx/arrstr.h>
#include <wx/ctrlsub.h>
#include <wx/fileconf.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/intl.h>

#include "host_config.h"
#include "json.h"

namespace kavhost {

namespace {

struct StatusText {
  int code;
  const char *text;
};

// The page's status texts, through the plug-in's catalogue as it shows them.
constexpr StatusText kStatusTexts[] = {{2, "Installed, Up-to-date."},
                                       {3, "Installed, Update available."},
                                       {7, "Ready for download/install."},
                                       {9, "Please update Chart List."}};

// Compares translated texts, so the codes hold in whatever language the page shows. A text outside
// the table gives 0.
int statusCode(const wxString &shown) {
  for (const StatusText &s : kStatusTexts)
    if (wxGetTranslation(s.text, "opencpn-kav_pi") == shown) return s.code;
  return 0;
}

// "%25" must be undone last: "%253B" then ends as the literal "%3B", where the other order would
// turn it into ";".
wxString unescape(const wxString &field) {
  wxString out(field);
  out.Replace("%3B", ";");
  out.Replace("%3b", ";");
  out.Replace("%25", "%");
  return out;
}

wxString storedChartDir(const wxString &sku) {
  wxString record;
  if (!hostConfig() || !hostConfig()->Read("/PlugIns/kav_pi/charts/" + sku, &record)) return {};
  return recordChartDir(record);
}

}  // namespace

wxString recordChartDir(const wxString &record) {
  // The escape character 0 keeps wxSplit from treating a backslash before ";" as an escape.
  wxArrayString fields = wxSplit(record, ';', 0);
  if (record.EndsWith(";")) fields.pop_back();
  if (fields.size() < 2) return {};
  // Tries ever longer tails, never reaching field 0, the name. For "Set;/a;b;" the tail "b" is not
  // absolute, so "/a;b" is returned. An empty last field means no folder.
  for (size_t start = fields.size() - 1; start >= 1; --start) {
    wxString dir = fields[start];
    for (size_t i = start + 1; i < fields.size(); ++i) dir += ";" + fields[i];
    if (dir.empty() || wxIsAbsolutePath(dir)) return unescape(dir);
  }
  return unescape(fields.Last());
}

std::vector<std::string> describeShopChartSets(wxWindow *shopPage) {
  std::vector<std::string> lines;
  for (const ShopRow &row : shopRows(shopPage)) {
    const int code = statusCode(row.status);
    const wxString chartDir = storedChartDir(row.sku);
    // The parent of the chart folder: "/charts/SET" gives "/charts".
    const wxString installLocation =
        chartDir.empty() ? wxString() : wxFileName(chartDir).GetPath(wxPATH_GET_VOLUME);
    lines.push_back(JsonObject()
                        .add("type", "chartset")
                        .add("sku", row.sku.utf8_string())
                        .add("name", row.name.utf8_string())
                        .add("status", static_cast<long long>(code))
                        .add("statusText", row.status.utf8_string())
                        .add("installLocation", installLocation.utf8_string())
                        .add("chartDir", chartDir.utf8_string())
                        .add("updateAvailable", code == 3)
                        .str());
  }
  return lines;
}

wxWindow *shopList(wxWindow *shopPage) {
  return shopPage ? wxWindow::FindWindowByName("chartList", shopPage) : nullptr;
}

// Each row reads "SKU\tname\tstatus"; a name may hold a tab of its own.
std::vector<ShopRow> shopRows(wxWindow *shopPage) {
  std::vector<ShopRow> rows;
  auto *items = dynamic_cast<wxItemContainerImmutable *>(shopList(shopPage));
  if (!items) return rows;
  for (unsigned int n = 0; n < items->GetCount(); ++n) {
    const wxString text = items->GetString(n);
    // With "A\tB\tC\tD" the SKU is "A", the name "B\tC" and the status "D".
    rows.push_back({text.BeforeFirst('\t'), text.AfterFirst('\t').BeforeLast('\t'),
                    text.AfterLast('\t')});
  }
  return rows;
}

}  // namespace kavhost
