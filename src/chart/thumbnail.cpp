// GetThumbnail: an overview of the whole chart by nearest pixels, made in
// the asked colour scheme without changing the chart's own.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include <wx/image.h>

#include "chart_raster.h"
#include "chart_xtr1.h"

// Memory the thumbnail cannot get gives none, with the chart's own scheme
// in place again.
wxBitmap *ChartXTR1::GetThumbnail(int tnx, int tny, int cs) {
  wxCriticalSectionLocker lock(m_chart_lock);
  const int remembered = m_color_scheme;
  try {
    return makeThumbnail(tnx, tny, cs);
  } catch (const std::bad_alloc &) {
    m_thumbnail.reset();
    applyColorScheme(remembered);
    return nullptr;
  }
}

wxBitmap *ChartXTR1::makeThumbnail(int tnx, int tny, int cs) {
  if (m_thumbnail && m_thumbnail->GetWidth() == tnx && m_thumbnail->GetHeight() == tny &&
      m_thumbnail_scheme == cs)
    return m_thumbnail.get();
  m_thumbnail.reset();
  if (!m_raster || tnx <= 0 || tny <= 0) return nullptr;

  // A request larger than the chart in either direction shows it unscaled.
  const int div = std::max(1, std::min(m_size_x / tnx, m_size_y / tny));
  m_thumbnail_scheme = cs;
  const int width = m_size_x / div, height = m_size_y / div;
  std::vector<unsigned char> row(size_t(m_size_x + 1) * 3);
  // wxImage takes ownership of malloc'ed data.
  unsigned char *pixels = static_cast<unsigned char *>(malloc(size_t(width) * height * 3));
  if (!pixels) return nullptr;
  const int remembered = m_color_scheme;
  applyColorScheme(cs);
  for (int i = 0; i < height; i++) {
    if (!m_raster->GetRowPixels(row.data(), i * div, 0, m_size_x)) {
      free(pixels);
      applyColorScheme(remembered);
      return nullptr;
    }
    unsigned char *out = pixels + size_t(i) * width * 3;
    for (int j = 0; j < width; j++) memcpy(out + j * 3, row.data() + size_t(j) * div * 3, 3);
  }
  applyColorScheme(remembered);
  wxImage image(width, height, pixels, false);
  m_thumbnail.reset(new wxBitmap(image, -1, 1.0));
  return m_thumbnail.get();
}
