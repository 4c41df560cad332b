/*
 * Copies a chart's answers into a plain record, so that covering and order of detail can be told
 * later from the record alone.
 */
#include "chart_facts.h"

#include "quilt_rule.h"

namespace kavhost {

ChartFacts readChartFacts(const std::string &path, PlugInChartBase &chart) {
  ChartFacts facts;
  facts.path = path;
  facts.name = chart.GetName().utf8_string();
  facts.nativeScale = chart.GetNativeScale();
  facts.edition = chart.GetEditionDate();
  ExtentPI extent;
  chart.GetChartExtent(&extent);
  // GeoBox is filled by position: south, north, west, east.
  facts.extent = {extent.SLAT, extent.NLAT, extent.WLON, extent.ELON};
  facts.coverage = coveragePolygons(chart);
  const ScaleRange range = normalScaleRange(chart);
  facts.scaleMin = range.min;
  facts.scaleMax = range.max;
  return facts;
}

bool factsCover(const ChartFacts &facts, double lat, double lon) {
  for (const GeoPolygon &polygon : facts.coverage)
    if (polygonContains(polygon, lat, lon)) return true;
  return false;
}

bool moreDetailed(const ChartFacts &a, const ChartFacts &b) {
  if (a.nativeScale != b.nativeScale) return a.nativeScale < b.nativeScale;
  // At equal scales, an invalid date on either side leaves the choice to the path.
  if (a.edition.IsValid() && b.edition.IsValid() && a.edition != b.edition)
    return a.edition > b.edition;
  // Gives two charts alike in scale and edition a fixed order, whatever order they were added in.
  return a.path < b.path;
}

}  // namespace kavhost
