// The charts' extents in a spatial index: the charts whose extent meets a
// view's box, without looking at every chart of a large folder.
#pragma once

#include <memory>
#include <vector>

#include "chart_facts.h"

namespace kavhost {

class ExtentIndex {
 public:
  ExtentIndex();
  ~ExtentIndex();
  ExtentIndex(const ExtentIndex &) = delete;
  ExtentIndex &operator=(const ExtentIndex &) = delete;

  void insert(size_t chart, const GeoBox &extent);
  // The charts whose extent meets the box, each once, in ascending order.
  // A longitude and the same one a turn away are the same place.
  std::vector<size_t> meeting(const GeoBox &box) const;

 private:
  struct Tree;
  std::unique_ptr<Tree> m_tree;
};

}  // namespace kavhost
