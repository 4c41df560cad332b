// The colour palettes of one chart: the eight named slots filled from the
// header's palette lines, and the choice of palette for a colour scheme.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// Entries packed as R | G << 8 | B << 16. A new palette holds entry 0, black.
class Palette {
 public:
  Palette() : m_entries(1, 0) {}
  int count() const { return int(m_entries.size()); }
  // An index without an entry is black, so malformed raster data stays inside.
  uint32_t entry(int index) const {
    return index >= 0 && index < count() ? m_entries[size_t(index)] : 0;
  }
  void grow() { m_entries.push_back(0); }
  // Grows the palette (new entries black) when the index lies beyond it.
  void set(int index, uint32_t value);

 private:
  std::vector<uint32_t> m_entries;
};

class PaletteSet {
 public:
  static constexpr int kSlots = 8;

  // The slot named by the first three characters ("RGB", "DAY", ...), or -1.
  static int slotForTag(const char *line);
  // One header line such as "RGB/1,200,200,200" into the given slot.
  void AddPalette(const char *line, int slot);
  // Fills every empty slot from the first palette there is, in slot order;
  // false when the chart has no palette at all.
  bool complete();
  // 0 RGB, 2 DSK, 3 NGT, any other scheme DAY; null before any palette exists.
  const Palette *select(int scheme) const;
  const Palette *slot(int index) const;

 private:
  std::array<std::optional<Palette>, kSlots> m_slots;
};
