// The row-offset table the raster reads, served from the header records the
// server link received.
#pragma once

#include "chart_raster.h"
#include "xtr1_inStream.h"

class LinkRowOffsets : public RowOffsets {
 public:
  LinkRowOffsets(xtr1_inStream &link, int height) : m_link(link), m_height(height) {}
  uint32_t rowOffset(int k) const override {
    if (k < 0 || k > m_height) return 0;
    return m_link.getRowOffset(k);
  }

 private:
  xtr1_inStream &m_link;
  int m_height;
};
