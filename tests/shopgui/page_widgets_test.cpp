// The shop page's own pieces in this process under a private display:
// selection by click and across rebuilds, the name's font fitting, line
// breaking on a real device context, the progress line and the busy gauge
// as drawn on the screen.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/frame.h>

#include "chart_set_row.h"
#include "list_clicks.h"
#include "download_events.h"
#include "shop_environment.h"
#include "shop_model.h"
#include "shop_panel.h"
#include "text_lines.h"

namespace {

using kavtest::ToolkitEnvironment;

itemChartPtr chartSet(const std::string &sku, const std::string &name,
                      const std::string &installedAt = "") {
  auto chart = std::make_shared<itemChart>(sku);
  chart->productName = name;
  chart->installLocation = installedAt;
  chart->chartDir = installedAt.empty() ? "" : installedAt + "/" + sku;
  return chart;
}

class ShopPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ToolkitEnvironment::s_ready) GTEST_SKIP() << "no display";
    g_ChartArray() = {chartSet("SKU1", "Harbour Approaches"),
                    chartSet("SKU2", "Coastal Passage", "/charts"),
                    chartSet("SKU3", "Offshore Banks")};
    g_chartListRefreshed() = true;
    m_frame = new wxFrame(nullptr, wxID_ANY, "shop", wxDefaultPosition, wxSize(800, 700));
    m_page = new shopPanel(m_frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0);
    m_frame->Show();
  }
  void TearDown() override {
    if (m_frame) m_frame->Destroy();
    g_ChartArray().clear();
    g_chartListRefreshed() = false;
  }
  void click(size_t row) { kavtest::clickRow(m_page->chartList, row); }
  int rowHeight(size_t row) const { return m_page->chartList->GetItemRect(row).height; }
  wxFrame *m_frame = nullptr;
  shopPanel *m_page = nullptr;
};

TEST_F(ShopPanelTest, ClickingTheSelectedRowAgainDeselectsIt) {
  chartSetList *list = m_page->chartList;
  ASSERT_EQ(list->rows(), 3u);
  const int text = list->GetCharHeight();
  EXPECT_EQ(rowHeight(1), 5 * text);
  click(1);
  EXPECT_EQ(list->selectedRow(), 1);
  EXPECT_EQ(m_page->selectedChart(), g_ChartArray()[1]);
  EXPECT_TRUE(m_page->installButton->IsShown());
  EXPECT_EQ(m_page->installButton->GetLabel(), "Reinstall Selected Chartset");
  EXPECT_EQ(rowHeight(1), 9 * text);

  click(1);
  EXPECT_EQ(list->selectedRow(), wxNOT_FOUND);
  EXPECT_EQ(m_page->selectedChart(), nullptr);
  EXPECT_FALSE(m_page->installButton->IsShown());
  EXPECT_EQ(rowHeight(1), 5 * text);
}

TEST_F(ShopPanelTest, SelectingAnotherRowMovesTheSelection) {
  click(0);
  click(2);
  EXPECT_FALSE(m_page->chartList->IsSelected(0));
  EXPECT_EQ(m_page->chartList->selectedRow(), 2);
  EXPECT_EQ(rowHeight(0), 5 * m_page->chartList->GetCharHeight());
  EXPECT_EQ(m_page->installButton->GetLabel(), "Install Selected Chartset");
}

// The keys move the selection as clicks do, and the buttons follow.
TEST_F(ShopPanelTest, TheArrowKeysMoveTheSelection) {
  chartSetList *list = m_page->chartList;
  list->SetFocus();
  click(0);
  const auto pressKey = [&](int key) {
    wxKeyEvent down(wxEVT_KEY_DOWN);
    down.m_keyCode = key;
    down.SetEventObject(list);
    list->ProcessWindowEvent(down);
  };
  pressKey(WXK_DOWN);
  EXPECT_EQ(list->selectedRow(), 1);
  EXPECT_EQ(m_page->installButton->GetLabel(), "Reinstall Selected Chartset");
  pressKey(WXK_END);
  EXPECT_EQ(list->selectedRow(), 2);
  EXPECT_EQ(m_page->installButton->GetLabel(), "Install Selected Chartset");
  pressKey(WXK_HOME);
  EXPECT_EQ(list->selectedRow(), 0);
  EXPECT_EQ(rowHeight(0), 9 * list->GetCharHeight());
}

TEST_F(ShopPanelTest, ARebuildKeepsTheSelectionOnTheSameSKU) {
  click(2);
  g_ChartArray().insert(g_ChartArray().begin(), chartSet("SKU0", "New Chart Set"));
  m_page->updateChartList(false);
  ASSERT_EQ(m_page->chartList->rows(), 4u);
  ASSERT_NE(m_page->selectedChart(), nullptr);
  EXPECT_EQ(m_page->selectedChart()->productSKU, "SKU3");
  EXPECT_EQ(m_page->chartList->selectedRow(), 3);
}

TEST_F(ShopPanelTest, ARemovedChartSetStaysValidUntilTheListIsRebuilt) {
  click(0);
  g_ChartArray().erase(g_ChartArray().begin());
  EXPECT_EQ(m_page->selectedChart()->productName, "Harbour Approaches");
  m_page->updateChartList(false);
  EXPECT_EQ(m_page->selectedChart(), nullptr);
  EXPECT_EQ(m_page->chartList->rows(), 2u);
}

// A large account: all of its sets are rows of one window, the selection
// and the keys behave as with three, and a script reads every row.
TEST_F(ShopPanelTest, FiveThousandChartSetsAreRowsOfOneList) {
  g_ChartArray().clear();
  for (int i = 0; i < 5000; ++i)
    g_ChartArray().push_back(chartSet("SKU" + std::to_string(i), "Set " + std::to_string(i),
                                    i % 2 ? "/charts" : ""));
  m_page->updateChartList(false);
  chartSetList *list = m_page->chartList;
  ASSERT_EQ(list->rows(), 5000u);
  EXPECT_TRUE(list->GetChildren().empty());
  click(4321);
  EXPECT_EQ(m_page->selectedChart()->productSKU, "SKU4321");
  EXPECT_EQ(m_page->installButton->GetLabel(), "Reinstall Selected Chartset");
  wxKeyEvent end(wxEVT_KEY_DOWN);
  end.m_keyCode = WXK_END;
  end.SetEventObject(list);
  list->ProcessWindowEvent(end);
  EXPECT_EQ(list->selectedRow(), 4999);
  EXPECT_TRUE(list->IsVisible(4999));
  g_ChartArray().insert(g_ChartArray().begin(), chartSet("SKU-NEW", "New"));
  m_page->updateChartList(false);
  EXPECT_EQ(list->selectedRow(), 5000);
  EXPECT_EQ(list->GetString(5000), "SKU4999\tSet 4999\tInstalled, Up-to-date.");
  EXPECT_EQ(list->GetString(0), "SKU-NEW\tNew\tReady for download/install.");
}

// The busy gauge under the status line: the toolkit draws its bar along the
// gauge's bottom rows, and the box's lower edge is drawn inside the room the
// sizer gives the box. The bar must end above that edge, with the box's own
// background between, read back from the screen.
TEST_F(ShopPanelTest, TheBusyGaugeIsDrawnWholeAboveTheBoxEdge) {
  click(1);
  m_frame->Layout();
  const wxRect gauge = m_page->busyIndicator->GetScreenRect();
  const int below = gauge.height;
  wxImage image;
  auto colour = [&](int y) {
    return wxColour(image.GetRed(0, y), image.GetGreen(0, y), image.GetBlue(0, y));
  };
  // The gauge's top row is the box's background; the bar is below it.
  wxColour background;
  int barEnd = -1;
  // The display paints when it gets to it: read until the bar is there.
  for (int attempt = 0; attempt < 250 && barEnd < 0; ++attempt) {
    wxTheApp->Yield();
    wxMilliSleep(20);
    wxScreenDC screen;
    wxBitmap column(1, gauge.height + below);
    {
      wxMemoryDC memory(column);
      memory.Blit(0, 0, 1, gauge.height + below, &screen, gauge.x + gauge.width / 2, gauge.y);
    }
    image = column.ConvertToImage();
    background = colour(0);
    for (int y = 0; y < gauge.height; ++y)
      if (colour(y) != background) barEnd = y;
  }
  ASSERT_GT(barEnd, 0) << "no bar drawn";
  ASSERT_LT(barEnd + 2, gauge.height + below);
  EXPECT_EQ(colour(barEnd + 1), background) << "row " << barEnd + 1;
  EXPECT_EQ(colour(barEnd + 2), background) << "row " << barEnd + 2;
}

TEST(FontFitting, FollowsTheSizeRulesForShortAndLongNames) {
  const double P = 10;
  // Fewer than three lines from 1.28 P on: capped at 1.25 P.
  EXPECT_DOUBLE_EQ(
      fitNameFontSize(P, [&](double size) -> size_t { return size > 1.3 * P ? 3 : 2; }), 1.25 * P);
  // Three lines down to 0.8192 P: one more step falls below 0.8 P.
  EXPECT_NEAR(fitNameFontSize(P, [](double) -> size_t { return 3; }), 1.1 * 0.65536 * P, 1e-9);
  // Fits at once at 2 P: still capped.
  EXPECT_DOUBLE_EQ(fitNameFontSize(P, [](double) -> size_t { return 1; }), 1.25 * P);
  // Fits at 1.024 P, below the cap.
  EXPECT_NEAR(fitNameFontSize(P, [&](double size) -> size_t { return size > 1.1 * P ? 3 : 2; }),
              1.024 * P, 1e-9);
}

TEST(LineBreaking, BreaksAtBlanksAndGivesAnOverlongWordItsOwnLine) {
  if (!ToolkitEnvironment::s_ready) GTEST_SKIP() << "no display";
  wxBitmap bitmap(400, 100);
  wxMemoryDC dc(bitmap);
  const int width = dc.GetTextExtent("Outer Harbour ").GetWidth();
  const struct {
    const char *text;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"Outer Harbour", {"Outer Harbour "}},
      {"  Outer   Harbour  ", {"Outer Harbour "}},
      {"Outer Harbour Approaches", {"Outer Harbour ", "Approaches "}},
      {"Outer Circumnavigationalapproaches Harbour",
       {"Outer ", "Circumnavigationalapproaches ", "Harbour "}},
      {"Circumnavigationalapproaches", {"Circumnavigationalapproaches "}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    const wxArrayString lines = breakTextToLines(c.text, dc, width);
    std::vector<std::string> got;
    for (const wxString &line : lines) got.push_back(line.ToStdString());
    EXPECT_EQ(got, c.lines);
  }
}

TEST(DownloadProgress, FormatsDecimalMegabytesAndTheGauge) {
  EXPECT_EQ(downloadGaugeValue(5242880, 10485760), 50);
  EXPECT_EQ(downloadGaugeValue(10, 0), -1);
  EXPECT_EQ(downloadGaugeValue(999, 1000), 99);
  EXPECT_EQ(formatDownloadProgress("", 5242880, 10485760, "1 MB/s"),
            "Downloaded:  (   5.2 MiB /   10 MiB)    1 MB/s");
  EXPECT_EQ(formatDownloadProgress("Downloading chart: A1 (1/2) ", 5242880, 10485760, " "),
            "Downloading chart: A1 (1/2) (   5.2 MiB /   10 MiB)     ");
}

}  // namespace
