/*
 * Holds chart extents as flat longitude and latitude boxes in an R-tree. Extents are stored once,
 * as given; a query does the wrapping by moving its own box a turn either way.
 */
#include "extent_index.h"

#include <algorithm>
#include <utility>

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

namespace kavhost {
namespace {

namespace bg = boost::geometry;
using Point = bg::model::point<double, 2, bg::cs::cartesian>;  // lon, lat
using Box = bg::model::box<Point>;
using Value = std::pair<Box, size_t>;

Box boxOf(const GeoBox &b, double shift) {
  return Box(Point(b.west + shift, b.south), Point(b.east + shift, b.north));
}

}  // namespace

struct ExtentIndex::Tree {
  bg::index::rtree<Value, bg::index::rstar<16>> tree;
};

ExtentIndex::ExtentIndex() : m_tree(std::make_unique<Tree>()) {}
// Tree must be a complete type where the unique_ptr destroys it, so this cannot move to the
// header.
ExtentIndex::~ExtentIndex() = default;

void ExtentIndex::insert(size_t chart, const GeoBox &extent) {
  m_tree->tree.insert({boxOf(extent, 0), chart});
}

// A box from -178 to -174 becomes 182 to 186 one turn on and so meets an extent kept as 175 to
// 185.
std::vector<size_t> ExtentIndex::meeting(const GeoBox &box) const {
  std::vector<Value> found;
  // Extents across 180 degrees keep their longitudes above it; a view's box
  // may lie either way of it.
  for (double shift : {-360.0, 0.0, 360.0})
    m_tree->tree.query(bg::index::intersects(boxOf(box, shift)), std::back_inserter(found));
  std::vector<size_t> charts;
  for (const Value &v : found) charts.push_back(v.second);
  std::sort(charts.begin(), charts.end());
  // A wide box can find one chart under two shifts; unique drops only neighbours, hence the sort
  // first.
  charts.erase(std::unique(charts.begin(), charts.end()), charts.end());
  return charts;
}

}  // namespace kavhost
