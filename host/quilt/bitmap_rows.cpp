#include "bitmap_rows.h"

namespace kavhost {

BitmapRows::BitmapRows(wxBitmap &bitmap) : m_data(bitmap) {
  if (!m_data) return;
  m_base = static_cast<unsigned char *>(wxNativePixelData::Iterator(m_data).m_ptr);
  m_stride = m_data.GetRowStride();
  m_bytesPerPixel = wxNativePixelFormat::SizePixel;
  m_red = wxNativePixelFormat::RED;
  m_green = wxNativePixelFormat::GREEN;
  m_blue = wxNativePixelFormat::BLUE;
}

}  // namespace kavhost
