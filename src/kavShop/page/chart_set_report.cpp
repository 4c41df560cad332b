// The chart-set list as text for the host program that drives the shop page
// without a person: one line per chart set, fields separated by tabs.
#include <string>

#include "ocpn_plugin.h"
#include "shop_globals.h"

namespace {

wxString field(const wxString &text) {
  wxString clean(text);
  clean.Replace("\t", " ");
  clean.Replace("\n", " ");
  return clean;
}

}  // namespace

// SKU, name, status code, status text, install location, chart directory,
// update flag (0 or 1). Valid until the next call.
extern "C" DECL_EXP const char *kav_pi_describeChartSets() {
  static std::string report;
  wxString lines;
  for (const itemChartPtr &chart : g_ChartArray) {
    const wxString statusText = chart->getStatusString();
    lines += field(chart->productSKU) + "\t" + field(chart->productName) + "\t" +
             wxString::Format("%d", static_cast<int>(chart->status)) + "\t" + field(statusText) +
             "\t" + field(chart->installLocation) + "\t" + field(chart->chartDir) + "\t" +
             (chart->updateAvailable ? "1" : "0") + "\n";
  }
  report = lines.utf8_string();
  return report.c_str();
}
