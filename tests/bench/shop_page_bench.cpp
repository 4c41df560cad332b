// The shop page's refresh of a large account: the chart-set list rebuilt
// for 5,000 chart sets and drawn once, as the page does after the account's
// reply has been read (which shop_bench measures). Under a private Xvfb.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <wx/frame.h>

#include <filesystem>
#include <string>

#include "host_settings.h"
#include "host_toolkit.h"
#include "chart_install.h"
#include "shop_model.h"
#include "shop_panel.h"
#include "xvfb_display.h"

namespace {

void fillAccount(int sets) {
  for (int i = 0; i < sets; ++i) {
    auto chart = std::make_shared<itemChart>("SKU" + std::to_string(i));
    chart->productName = "Harbour approaches and the outer banks, part " + std::to_string(i);
    chart->chartSetCode = "SET" + std::to_string(i);
    g_ChartArray().push_back(chart);
  }
  g_chartListRefreshed() = true;
}

void BM_RefreshChartList(benchmark::State &state) {
  // Kept to the process's end: the toolkit holds its connection until then.
  static kavtest::XvfbDisplay display;
  if (!display.ok()) {
    state.SkipWithError("no Xvfb");
    return;
  }
  setenv("DISPLAY", display.name().c_str(), 1);
  std::string tmpl = (std::filesystem::temp_directory_path() / "kav-pagebench-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) return;
  const std::filesystem::path root = tmpl;
  kavhost::hostSettings().configFile = (root / "kavhost.conf").string();
  kavhost::hostSettings().dataDir = (root / "data").string();
  std::filesystem::create_directories(root / "data" / "kav_pi");
  if (!kavhost::startToolkit(false)) {
    state.SkipWithError("no toolkit");
    return;
  }
  {
    ShopModel model;
    model.dataDir = (root / "data" / "kav_pi").string() + "/";
    ChartInstall install;
    auto *frame = new wxFrame(nullptr, wxID_ANY, "shop", wxDefaultPosition, wxSize(800, 700));
    auto *page = new shopPanel(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0);
    frame->Show();
    fillAccount(static_cast<int>(state.range(0)));
    page->updateChartList(false);
    page->chartList->selectRow(static_cast<int>(state.range(0)) / 2);
    for (auto _ : state) {
      page->updateChartList(false);
      frame->Update();
    }
    if (page->chartList->rows() != static_cast<size_t>(state.range(0)))
      state.SkipWithError("rows missing");
    frame->Destroy();
  }
  std::filesystem::remove_all(root);
}
BENCHMARK(BM_RefreshChartList)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
