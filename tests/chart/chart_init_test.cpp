// Opening charts: defaults, header values, failures and their log lines,
// palettes and schemes, georeference and the conversion paths.
#include <cmath>

#include "chart_fixture.h"
#include "chart_helpers.h"
#include "harbour.h"

using namespace charttest;
using bapfix::MercatorChartOptions;

// No Init runs here, so these are the values the constructor alone must leave. A host may ask for
// any of them before a file is opened: sizes and coverage count are 0, and the thumbnail is a null
// pointer.
TEST(ChartDefaults, BeforeInit) {
  ChartXTR1 chart;
  EXPECT_EQ("*.BAP", chart.GetFileSearchMask());
  EXPECT_EQ(10000, chart.GetNativeScale());
  EXPECT_EQ(0, chart.GetChartSkew());
  EXPECT_EQ("WGS84", chart.GetDatumString());
  // The same date stands in for a CED date that cannot be read, as HeaderValues checks.
  EXPECT_EQ(wxDateTime(1, wxDateTime::Jan, 2000), chart.GetEditionDate());
  EXPECT_EQ(0, chart.GetCOVREntries());
  EXPECT_FALSE(chart.IsReadyToRender());
  EXPECT_EQ(0, chart.GetSize_X());
  EXPECT_EQ(0, chart.GetSize_Y());
  EXPECT_EQ(PI_CHART_TYPE_PLUGIN, chart.GetChartType());
  EXPECT_EQ(PI_CHART_FAMILY_RASTER, chart.GetChartFamily());
  EXPECT_EQ(0, chart.GetChartErrorFactor());
  EXPECT_EQ(wxString("ChartXTR1"), chart.GetClassInfo()->GetClassName());
  EXPECT_EQ(nullptr, chart.GetThumbnail(10, 10, 1));
}

TEST_F(ChartTest, OpensGeneratedChart) {
  MercatorChartOptions options;
  bapfix::BapDraft draft = bapfix::makeMercatorChart(options);
  auto chart = open(draft, "plain.BAP");
  EXPECT_TRUE(chart->IsReadyToRender());
  // 0.02 is the bound these tests use for a good georeference. The empty extra info on the next
  // line goes with it: a chart judged poor carries a warning text there.
  EXPECT_LE(chart->GetChartErrorFactor(), 0.02);
  EXPECT_EQ("", chart->GetExtraInfo());
  EXPECT_EQ("FIXTURE CHART", chart->GetName());
  EXPECT_EQ(640, chart->GetSize_X());
  EXPECT_EQ(480, chart->GetSize_Y());
  EXPECT_EQ(PI_PROJECTION_MERCATOR, chart->GetChartProjection());
  EXPECT_EQ("2024", chart->GetPubDate());
  EXPECT_EQ(2024, chart->GetEditionDate().GetYear());
  EXPECT_EQ(PI_DEPTH_UNIT_METERS, chart->GetDepthUnitId());
  ASSERT_EQ(1, chart->GetCOVREntries());
  EXPECT_EQ(4, chart->GetCOVRTablenPoints(0));
  EXPECT_EQ(chart->GetCOVRTablenPoints(0), chart->GetCOVRTablePoints(0));
  ExtentPI extent;
  EXPECT_TRUE(chart->GetChartExtent(&extent));
  // The extent comes from a float table. Floats near 50 lie about 4e-6 apart, so 1e-5 degrees
  // leaves room for the rounding and little else.
  EXPECT_NEAR(options.south, extent.SLAT, 1e-5);
  EXPECT_NEAR(options.west, extent.WLON, 1e-5);
  EXPECT_NEAR(options.north, extent.NLAT, 1e-5);
  EXPECT_NEAR(options.east, extent.ELON, 1e-5);
  // Widened from the float table, not recomputed.
  EXPECT_EQ(double(chart->GetCOVRTableHead(0)[0]), extent.NLAT);
}

TEST_F(ChartTest, RefPointsConvertBothWays) {
  bapfix::BapDraft draft = bapfix::makeMercatorChart();
  auto chart = open(draft, "refs.BAP");
  for (const ReferencePoint &p : chart->model().ref_points) {
    double x, y, lat, lon;
    chart->latlong_to_chartpix(p.latr, p.lonr, x, y);
    EXPECT_NEAR(p.xr, x, 0.5);
    EXPECT_NEAR(p.yr, y, 0.5);
    // The computed x and y go back in, not the REF pixel. The tight 1e-6 degrees then measures
    // only how well the inverse undoes the forward conversion, not the half pixel allowed above.
    chart->chartpix_to_latlong(x, y, &lat, &lon);
    EXPECT_NEAR(p.latr, lat, 1e-6);
    EXPECT_NEAR(p.lonr, lon, 1e-6);
  }
}

namespace {

// Takes the draft by value, so the caller's good draft stays intact and can be broken differently
// for the next case.
bapfix::BapDraft colourBits(bapfix::BapDraft draft, int bits) {
  draft.preambleBits = uint8_t(bits);
  return draft;
}

}  // namespace

// Each draft differs from a good chart in one respect, so the logged reason can come only from
// that change. Colour depths of 0 and 9 and a width of 0 all end in the same header error.
TEST_F(ChartTest, InitFailuresLogTheirLine) {
  const bapfix::BapDraft good = bapfix::makeMercatorChart();
  struct Case {
    const char *name;
    bapfix::BapDraft draft;
    const char *line;
  } cases[] = {
      {"twoply.BAP", keepFirst(good, "PLY/", 2), "   Chart File contains less than 3 PLY points: "},
      {"nopal.BAP", without(good, {"RGB/", "DAY/", "DSK/", "NGT/"}),
       "   KAV_PI: chart palette content error: "},
      {"nosize.BAP", replaced(good, "BSB/", bapfix::bsbLine("EMPTY", 0, 480)),
       "   KAV_PI: chart header content error 2: "},
      {"nobits.BAP", colourBits(good, 0), "   KAV_PI: chart header content error 2: "},
      {"widebits.BAP", colourBits(good, 9), "   KAV_PI: chart header content error 2: "},
  };
  for (Case &c : cases) {
    // Drops the lines of earlier cases, so a match below belongs to this Init.
    m_log.lines.clear();
    TestChart chart;
    const std::string path = write(c.draft, c.name);
    EXPECT_EQ(2, chart.Init(path, 0)) << c.name;
    // The reason must be followed directly by the path. Three cases share one reason, and the path
    // ties the line to its own file.
    EXPECT_TRUE(m_log.containsPart(std::string(c.line) + path)) << c.name;
    EXPECT_FALSE(chart.IsReadyToRender());
  }
  // The log still holds the last case's lines here. That does no harm, since the expected text
  // names a path no other case uses.
  TestChart missing;
  EXPECT_EQ(2, missing.Init(s_dir + "/none.BAP", 0));
  EXPECT_TRUE(m_log.containsPart("   KAV_PI: chart BAP file not found: " + s_dir + "/none.BAP"));
}

// The accepting side of the limit: two PLY points are refused in InitFailuresLogTheirLine, three
// open. The table holds just the three points, with no closing copy of the first.
TEST_F(ChartTest, ThreePlyPointsAreEnough) {
  auto chart = open(keepFirst(bapfix::makeMercatorChart(), "PLY/", 3), "threeply.BAP");
  EXPECT_EQ(3, chart->GetCOVRTablenPoints(0));
}

// An Init flag of 1 reads the header and builds the coverage, but leaves the georeference status
// at 0 and the depth unit unknown. Tests that need either must open the chart in full.
TEST_F(ChartTest, HeaderOnlyStopsAfterExtent) {
  auto chart = open(bapfix::makeMercatorChart(), "headeronly.BAP", 1);
  EXPECT_FALSE(chart->IsReadyToRender());
  EXPECT_EQ(PI_DEPTH_UNIT_UNKNOWN, chart->GetDepthUnitId());
  EXPECT_EQ(0, chart->model().georef.status);
  EXPECT_EQ(1, chart->GetCOVREntries());
  unsigned char pixel[3] = {7, 7, 7};
  wxRect one(0, 0, 1, 1);
  // Without image data ready, the request for even one pixel (three bytes) must report failure.
  EXPECT_FALSE(chart->GetChartBits(one, pixel, 1));
}

TEST_F(ChartTest, HeaderValues) {
  const bapfix::BapDraft good = bapfix::makeMercatorChart();
  auto knp = [](int scale, const std::string &projection) {
    return bapfix::knpLine(scale, "WGS84", projection, 50.35);
  };
  // Expected results for one pair of KNP and CED lines. A scale of 0 becomes 100000000; a
  // two-digit year 95 becomes 1995; an unreadable or empty date gives 2000. Projection 2 covers
  // the transverse Mercator names and UTM, 3 both polyconic and Lambert, and an empty name falls
  // back to 1, Mercator.
  struct Case {
    std::string knp, ced;
    int scale, projection;
    std::string pub;
    bool unknownLogged;
  } cases[] = {
      {knp(0, "MERCATOR"), bapfix::cedLine("1", "01/15/2024"), 100000000, 1, "2024", false},
      {knp(5000, "TRANSVERSE MERCATOR"), bapfix::cedLine("1", "03/02/95"), 5000, 2, "1995", false},
      {knp(5000, "GAUSS CONFORMAL"), bapfix::cedLine("1", "not a date"), 5000, 2, "2000", false},
      {knp(5000, "UTM"), bapfix::cedLine("1", ""), 5000, 2, "2000", false},
      {knp(5000, "POLYCONIC"), bapfix::cedLine("1", "01/15/2024"), 5000, 3, "2024", false},
      {knp(5000, "LAMBERT CONFORMAL CONIC"), bapfix::cedLine("1", "01/15/2024"), 5000, 3, "2024",
       false},
      {knp(5000, ""), bapfix::cedLine("1", "01/15/2024"), 5000, 1, "2024", true},
  };
  int k = 0;
  for (Case &c : cases) {
    m_log.lines.clear();
    bapfix::BapDraft draft = replaced(replaced(good, "KNP/", c.knp), "CED/", c.ced);
    // The running number gives each case its own file.
    const std::string name = "header" + std::to_string(k++) + ".BAP";
    auto chart = open(draft, name, 1);
    EXPECT_EQ(c.scale, chart->GetNativeScale()) << c.knp;
    EXPECT_EQ(c.projection, chart->GetChartProjection()) << c.knp;
    EXPECT_EQ(c.pub, chart->GetPubDate()) << c.ced;
    // Only the two unreadable dates in the table publish 2000, so the year alone picks out the
    // cases that must also have the default edition date.
    if (c.pub == "2000") {
      EXPECT_EQ(wxDateTime(1, wxDateTime::Jan, 2000), chart->GetEditionDate());
    }
    // Comparing with the flag checks both directions: the empty projection must log the line, and
    // each recognised name must not.
    EXPECT_EQ(c.unknownLogged,
              m_log.containsPart("   Chart projection is UNKNOWN, assuming Mercator: "))
        << c.knp;
  }
}

TEST_F(ChartTest, DepthUnitTexts) {
  const bapfix::BapDraft good = bapfix::makeMercatorChart();
  // Case does not matter, and the first unit named decides: "Fathoms and Feet" gives 3, not 1.
  // "Decimetres" alone gives 0 although it contains "metres", so a bare substring search would
  // fail here.
  const std::pair<const char *, int> cases[] = {
      {"Fathoms and Feet", 3}, {"Meters and decimetres", 2}, {"metres", 2},
      {"Feet", 1},            {"Decimetres", 0},            {"FATHOMS", 3}};
  int k = 0;
  for (const auto &c : cases) {
    bapfix::BapDraft draft =
        replaced(good, "KNP/", bapfix::knpLine(5000, "WGS84", "MERCATOR", 50.35, c.first));
    // Opened in full, because a header-only open leaves the depth unit unknown.
    auto chart = open(draft, "depth" + std::to_string(k++) + ".BAP");
    EXPECT_EQ(c.second, chart->GetDepthUnitId()) << c.first;
  }
}

// A chart's own DTM shift wins over its datum's table shift, before a view
// and after one alike.
TEST_F(ChartTest, DatumRowsAndAdjustment) {
  const bapfix::BapDraft good = bapfix::makeMercatorChart();
  // The row found for a datum name. The spelling counts: "WGS 84" finds row 100, while "WGS84"
  // finds none and gives -1. The shift expected below is the same for all three, whatever the row.
  struct Case {
    const char *datum;
    int row;
  } cases[] = {{"WGS 84", 100}, {"WGS84", -1}, {"European 1950", 28}};
  int k = 0;
  for (const Case &c : cases) {
    bapfix::BapDraft draft =
        replaced(good, "KNP/", bapfix::knpLine(5000, c.datum, "MERCATOR", 50.35));
    draft = replaced(draft, "DTM/", bapfix::dtmLine(3.6, -7.2));
    auto chart = open(draft, "datum" + std::to_string(k++) + ".BAP");
    EXPECT_EQ(c.row, chart->model().datum_row) << c.datum;
    // DTM values are seconds, so dividing by 3600 gives degrees, and the stored shift has the
    // opposite sign: 3.6 becomes about -0.001 and -7.2 about 0.002. The f suffix matters: the
    // header value passes through a float, and a double 3.6 would differ too much for
    // EXPECT_DOUBLE_EQ.
    EXPECT_DOUBLE_EQ(3.6f / -3600., chart->model().rest_shift.lat) << c.datum;
    EXPECT_DOUBLE_EQ(7.2f / 3600., chart->model().rest_shift.lon) << c.datum;
    PlugIn_ViewPort vp = viewOn(*chart, chart->model().pix_per_metre, 320, 240, 100, 100, 1);
    const DatumShift shift = chart->placeView(vp).shift;
    EXPECT_DOUBLE_EQ(3.6f / -3600., shift.lat) << c.datum;
    EXPECT_DOUBLE_EQ(7.2f / 3600., shift.lon) << c.datum;
  }
}

TEST_F(ChartTest, PalettesAndSchemes) {
  const bapfix::BapDraft draft = bapfix::makeMercatorChart();
  auto chart = open(draft, "palettes.BAP");
  const int w = draft.image.width, h = draft.image.height;
  // Three bytes per pixel for the whole image. The cast comes first so that the product is
  // computed in size_t.
  std::vector<unsigned char> bits(size_t(w) * h * 3);
  wxRect all(0, 0, w, h);
  const std::pair<int, const char *> schemes[] = {{1, "DAY"}, {0, "RGB"}, {2, "DSK"}, {3, "NGT"}};
  for (const auto &s : schemes) {
    // The schemes are switched on one open chart, and not in numeric order, so each switch must
    // replace the colours of the one before.
    chart->SetColorScheme(s.first, true);
    ASSERT_TRUE(chart->GetChartBits(all, bits.data(), 1));
    EXPECT_TRUE(bits == expectedPixels(draft, s.second)) << s.second;
  }

  // Only "DAY" lines: every scheme draws them.
  const bapfix::BapDraft dayOnly = without(draft, {"RGB/", "DSK/", "NGT/"});
  auto day = open(dayOnly, "dayonly.BAP");
  for (int scheme : {0, 1, 2, 3}) {
    day->SetColorScheme(scheme, true);
    ASSERT_TRUE(day->GetChartBits(all, bits.data(), 1));
    // The full draft serves as the reference, since removing the other palettes leaves its DAY
    // lines as they were.
    EXPECT_TRUE(bits == expectedPixels(draft, "DAY")) << scheme;
  }
}

TEST_F(ChartTest, ChartBitsPadOutsideTheChart) {
  const bapfix::BapDraft draft = bapfix::makeMercatorChart();
  auto chart = open(draft, "padding.BAP");
  // No scheme is set in this test: a freshly opened chart draws with the DAY colours.
  const std::vector<unsigned char> expected = expectedPixels(draft, "DAY");
  const int w = draft.image.width;
  // Reaches 10 columns past the left edge, 40 past the right and one row above the chart. At a
  // width of 640 that is 690 columns, from -10 to 679, and rows -1 to 1.
  wxRect rect(-10, -1, w + 50, 3);
  // The 0xEE fill differs from the 0 expected outside the chart, so padding that was never written
  // shows up.
  std::vector<unsigned char> bits(size_t(rect.width) * rect.height * 3, 0xEE);
  ASSERT_TRUE(chart->GetChartBits(rect, bits.data(), 1));
  for (int row = 0; row < 3; row++)
    for (int x = 0; x < rect.width; x++) {
      const int cx = x - 10, cy = row - 1;
      // No lower-edge test is needed, as the rectangle ends at chart row 1. For row 1 and x 10 the
      // chart pixel is (0, 0), compared with the output bytes from (690 + 10) * 3 = 2100 on.
      const bool inside = cx >= 0 && cx < w && cy >= 0;
      for (int c = 0; c < 3; c++) {
        const unsigned char want = inside ? expected[(size_t(cy) * w + cx) * 3 + c] : 0;
        ASSERT_EQ(want, bits[(size_t(row) * rect.width + x) * 3 + c]) << row << "," << x;
      }
    }
}

TEST_F(ChartTest, StoredPolynomialsAreUsedWhenTheyFit) {
  MercatorChartOptions options;
  options.storedPolynomials = true;
  auto chart = open(bapfix::makeMercatorChart(options), "stored.BAP");
  EXPECT_TRUE(chart->model().use_stored_poly);
  EXPECT_LE(chart->GetChartErrorFactor(), 0.02);
  for (const ReferencePoint &p : chart->model().ref_points) {
    double x, y;
    chart->latlong_to_chartpix(p.latr, p.lonr, x, y);
    // A whole pixel is allowed here, against half a pixel for the fitted solution in
    // RefPointsConvertBothWays.
    EXPECT_NEAR(p.xr, x, 1.0);
    EXPECT_NEAR(p.yr, y, 1.0);
  }
}

// Stored polynomials that miss the REF points are refused by the final check
// and the internal fit is used. A WPY whose first coefficient is zero is
// among them: the stored sets are chosen without looking at it.
TEST_F(ChartTest, BrokenStoredPolynomialsFallBackToTheInternalFit) {
  // Tags with the lines that replace them. Everything else comes from a chart whose stored
  // polynomials fit, so the named lines alone cause the refusal.
  const struct {
    const char *file;
    std::vector<std::pair<std::string, std::string>> lines;
  } cases[] = {
      {"badstored.BAP",
       {{"WPX/", bapfix::polynomialLine("WPX", {5, 900, 0, 0, 0, 0, 0, 0, 0, 0})},
        {"PWX/", bapfix::polynomialLine("PWX", {-4, 0.5, 0, 0, 0, 0, 0, 0, 0, 0})}}},
      {"zerowpy.BAP", {{"WPY/", bapfix::polynomialLine("WPY", {0, 0, 1, 0, 0, 0, 0, 0, 0, 0})}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.file);
    MercatorChartOptions options;
    options.storedPolynomials = true;
    bapfix::BapDraft draft = bapfix::makeMercatorChart(options);
    for (const auto &line : c.lines) draft = replaced(draft, line.first, line.second);
    m_log.lines.clear();
    auto chart = open(draft, c.file);
    const std::string path = s_dir + "/" + c.file;
    // The text stops before the number, because the size of the error depends on the broken
    // coefficients.
    EXPECT_TRUE(m_log.containsPart("   VP Final Check: Georeference Chart_Error_Factor on chart " +
                                   path + " is "));
    EXPECT_TRUE(m_log.containsPart("   Trying again with internally calculated georef solution "));
    EXPECT_TRUE(m_log.containsPart("   Result: OK, Internal georef solution used."));
    EXPECT_FALSE(chart->model().use_stored_poly);
    EXPECT_LE(chart->GetChartErrorFactor(), 0.02);
    // The warning stays although the internal fit has brought the error back under 0.02. Extra
    // info therefore does not tell whether the final error is large.
    EXPECT_EQ("---<<< Warning:  Chart georef accuracy is poor. >>>---", chart->GetExtraInfo());
    const ReferencePoint &p = chart->model().ref_points[2];
    double x, y;
    chart->latlong_to_chartpix(p.latr, p.lonr, x, y);
    EXPECT_NEAR(p.xr, x, 0.5);
  }
}

TEST_F(ChartTest, DegenerateRefPointsMakeAPoorChart) {
  bapfix::BapDraft draft = without(bapfix::makeMercatorChart(), {"REF/"});
  // Four REF points at the same pixel and position: enough in number, but they give no distance
  // from which to derive a scale.
  for (int k = 1; k <= 4; k++) draft.lines.push_back(bapfix::refLine(k, 10, 10, 50.35, -4.1));
  auto chart = open(draft, "degenerate.BAP");
  EXPECT_GT(chart->GetChartErrorFactor(), 0.02);
  // An infinite factor would pass the comparison above, so finiteness is checked separately.
  EXPECT_TRUE(std::isfinite(chart->GetChartErrorFactor()));
  EXPECT_EQ("---<<< Warning:  Chart georef accuracy is poor. >>>---", chart->GetExtraInfo());
  double x = 0, y = 0;
  // From here on no result is compared. Converting and drawing only have to complete on a chart
  // with such a georeference.
  chart->latlong_to_chartpix(50.35, -4.1, x, y);
  PlugIn_ViewPort vp;
  vp.clat = 50.35, vp.clon = -4.1, vp.view_scale_ppm = 0.5, vp.pix_width = 64, vp.pix_height = 48;
  wxRegion region(0, 0, 64, 48);
  chart->RenderRegionView(vp, region);
}

// By the Mercator solution and by stored polynomials alike.
TEST_F(ChartTest, ViewCentreConvertsToTheViewportCentre) {
  for (const bool stored : {false, true}) {
    SCOPED_TRACE(stored ? "stored polynomials" : "Mercator solution");
    MercatorChartOptions options;
    options.storedPolynomials = stored;
    auto chart = open(bapfix::makeMercatorChart(options), "viewcentre.BAP");
    // Makes sure each round really takes the path it is named for; otherwise both could pass on
    // the same one.
    ASSERT_EQ(stored, chart->model().use_stored_poly);
    // Centres a 200 by 150 view on chart pixel (300.25, 200.25) at two chart pixels per view
    // pixel. The centre is view pixel (100, 75), and the fractions keep it off whole chart pixels,
    // where rounding would not show.
    PlugIn_ViewPort vp = viewOn(*chart, chart->model().pix_per_metre, 300.25, 200.25, 200, 150, 2);
    // Asked first, as the host does; the conversions need nothing of it.
    wxRegion valid;
    chart->GetValidCanvasRegion(vp, &valid);
    // The stored polynomials are evaluated at whole chart pixels: good to one.
    double pixelLat, pixelLon;
    // One chart pixel right of and below the centre. Its distance from the centre in degrees
    // becomes the tolerance for the stored polynomials, so the allowance follows the chart's
    // scale.
    chart->chartpix_to_latlong(301.25, 201.25, &pixelLat, &pixelLon);
    const double latTolerance = stored ? std::fabs(pixelLat - vp.clat) : 1e-7;
    const double lonTolerance = stored ? std::fabs(pixelLon - vp.clon) : 1e-7;
    double lat, lon;
    chart->viewpix_to_latlong(vp, 100, 75, &lat, &lon);
    EXPECT_NEAR(vp.clat, lat, latTolerance);
    EXPECT_NEAR(vp.clon, lon, lonTolerance);
    int px, py;
    chart->latlong_to_viewpix(vp.clat, vp.clon, vp, &px, &py);
    EXPECT_NEAR(100, px, 1);
    EXPECT_NEAR(75, py, 1);
  }
}

TEST_F(ChartTest, HarbourChartsGeoreferenceInEveryProjection) {
  int transverse = 0;
  for (const bapfix::HarbourChart &h : bapfix::harbourCharts()) {
    auto chart = open(h.draft, h.fileName);
    EXPECT_LE(chart->GetChartErrorFactor(), 0.02) << h.fileName;
    EXPECT_EQ("", chart->GetExtraInfo()) << h.fileName;
    if (chart->GetChartProjection() == PI_PROJECTION_TRANSVERSE_MERCATOR) transverse++;
    for (const ReferencePoint &p : chart->model().ref_points) {
      double x, y, lat, lon;
      chart->latlong_to_chartpix(p.latr, p.lonr, x, y);
      EXPECT_NEAR(p.xr, x, 1.0) << h.fileName;
      EXPECT_NEAR(p.yr, y, 1.0) << h.fileName;
      // Starts from the REF pixel itself, unlike RefPointsConvertBothWays, so this measures the
      // inverse against the chart's own data. 1e-4 degrees of latitude is about 11 m.
      chart->chartpix_to_latlong(p.xr, p.yr, &lat, &lon);
      EXPECT_NEAR(p.latr, lat, 1e-4) << h.fileName;
      EXPECT_NEAR(p.lonr, lon, 1e-4) << h.fileName;
    }
  }
  // Guards the loop's coverage: if the one transverse Mercator chart were dropped or read as
  // another projection, the checks above could still pass.
  EXPECT_EQ(1, transverse);
}
