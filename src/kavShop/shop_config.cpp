/*
 * Keeps the shop's settings and chart sets in the host's configuration, and finds sets or removes
 * duplicates in the shared g_ChartArray(). loadShopConfig() appends a chart for each entry of the
 * charts group and then purges duplicates; saveShopConfig() rewrites that group from the array. An
 * entry's key is the SKU and its value an encoded chart record. Both work under a PathKeeper,
 * because the current path belongs to a configuration object shared with the host.
 */
#include "shop_config.h"

#include <wx/filename.h>
#include <wx/log.h>

#include <algorithm>

#include "chart_record.h"
#include "ocpn_plugin.h"
#include "safe_names.h"
#include "shop_model.h"

namespace {

constexpr char kGroup[] = "/PlugIns/kav_pi";
constexpr char kChartsGroup[] = "/PlugIns/kav_pi/charts";

// Restores the configuration's current path when the shop is done with it.
class PathKeeper {
 public:
  explicit PathKeeper(wxFileConfig *config) : m_config(config), m_path(config->GetPath()) {}
  ~PathKeeper() { m_config->SetPath(m_path); }

 private:
  wxFileConfig *m_config;
  wxString m_path;
};

itemChartPtr chartFromEntry(const wxString &sku, const wxString &value) {
  auto chart = std::make_shared<itemChart>(sku);
  const ChartRecord record = decodeChartRecord(value);
  chart->productName = record.productName;
  chart->chartDir = record.chartDir;
  // The install location is the parent of the chart folder: "/charts/SET1" gives "/charts".
  // Without a folder it stays empty, which purgeDuplicateCharts() takes as not installed.
  if (!chart->chartDir.empty())
    chart->installLocation = wxFileName(chart->chartDir).GetPath(wxPATH_GET_VOLUME);
  return chart;
}

void readCharts(wxFileConfig *config) {
  config->SetPath(kChartsGroup);
  wxString key;
  long cookie = 0;
  for (bool more = config->GetFirstEntry(key, cookie); more;
       more = config->GetNextEntry(key, cookie)) {
    wxString value;
    config->Read(key, &value);
    g_ChartArray().push_back(chartFromEntry(key, value));
  }
}

}  // namespace

void loadShopConfig() {
  if (wxFileConfig *config = GetOCPNConfigObject()) {
    PathKeeper keeper(config);
    config->SetPath(kGroup);
    config->Read("loginUser", &g_loginUser());
    config->Read("loginPass", &g_loginPass());
    config->Read("lastInstallDir", &g_lastInstallDir());
    g_adminMode() = config->ReadLong("ADMIN", 0);
    readCharts(config);
  }
  purgeDuplicateCharts();
}

bool saveShopConfig() {
  wxFileConfig *config = GetOCPNConfigObject();
  // Having no configuration to write to counts as success; false comes only from a failed Flush().
  if (!config) return true;
  PathKeeper keeper(config);
  config->SetPath(kGroup);
  if (g_adminMode() != 0) config->Write("loginUser", g_loginUser());
  config->Write("lastInstallDir", g_lastInstallDir());

  // Emptying the group first drops the entries of sets that are no longer in the array.
  config->DeleteGroup(kChartsGroup);
  config->SetPath(kChartsGroup);
  for (const itemChartPtr &chart : g_ChartArray()) {
    if (!acceptNameComponent(chart->productSKU, "chart set key")) continue;
    // The configuration cannot hold an entry without a name.
    if (chart->productSKU.empty()) {
      wxLogMessage("kav_pi: chart set '%s' has no SKU and is not saved", chart->productName);
      continue;
    }
    config->Write(chart->productSKU, encodeChartRecord({chart->productName, chart->chartDir}));
  }
  return config->Flush();
}

// Sets are duplicates when either the SKU or the name is equal. Losers are only marked inside the
// loops and erased afterwards, so the iterators stay valid.
bool purgeDuplicateCharts() {
  for (const itemChartPtr &chart : g_ChartArray()) chart->removeMark = false;
  for (const itemChartPtr &p : g_ChartArray()) {
    for (const itemChartPtr &q : g_ChartArray()) {
      if (p->removeMark) break;
      if (p == q || q->removeMark) continue;
      if (p->productSKU != q->productSKU && p->productName != q->productName) continue;
      const bool pInstalled = !p->installLocation.empty();
      const bool qInstalled = !q->installLocation.empty();
      // An installed set wins over one that is not. If both or neither are installed, the one
      // earlier in the array stays.
      if (qInstalled && !pInstalled)
        p->removeMark = true;
      else
        q->removeMark = true;
    }
  }
  const auto firstRemoved = std::remove_if(g_ChartArray().begin(), g_ChartArray().end(),
                                           [](const itemChartPtr &c) { return c->removeMark; });
  const bool removed = firstRemoved != g_ChartArray().end();
  g_ChartArray().erase(firstRemoved, g_ChartArray().end());
  return removed;
}

// The index holds only until the array changes; purgeDuplicateCharts(), for one, shifts later
// elements down.
int findChartBySKU(const wxString &sku) {
  for (size_t i = 0; i < g_ChartArray().size(); ++i)
    if (g_ChartArray()[i]->productSKU == sku) return static_cast<int>(i);
  return -1;
}
