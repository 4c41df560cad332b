#include "palette.h"

#include <cstdio>
#include <cstring>

namespace {
// Slot order as the chart header names them.
const char *const kSlotTags[PaletteSet::kSlots] = {"RGB", "DAY", "DSK", "NGT",
                                                   "NGR", "GRY", "PRC", "PRG"};
// The raster codes at most 7 bits of colour index: a line beyond that could
// never be drawn, and refusing it keeps a malformed line from growing the
// palette without bound.
constexpr int kMaxPaletteIndex = 127;
}  // namespace

void Palette::set(int index, uint32_t value) {
  if (index < 0 || index > kMaxPaletteIndex) return;
  if (index >= count()) m_entries.resize(size_t(index) + 1, 0);
  m_entries[size_t(index)] = value;
}

int PaletteSet::slotForTag(const char *line) {
  if (!line) return -1;
  for (int i = 0; i < kSlots; ++i)
    if (std::strncmp(line, kSlotTags[i], 3) == 0) return i;
  return -1;
}

void PaletteSet::AddPalette(const char *line, int slot) {
  if (slot < 0 || slot >= kSlots || !line) return;
  std::optional<Palette> &palette = m_slots[size_t(slot)];
  if (!palette) palette.emplace();
  palette->grow();
  if (std::strlen(line) < 5) return;
  int index = 0, red = 0, green = 0, blue = 0;
  if (std::sscanf(line + 4, "%d,%d,%d,%d", &index, &red, &green, &blue) != 4) return;
  palette->set(index, uint32_t(red) | uint32_t(green) << 8 | uint32_t(blue) << 16);
}

bool PaletteSet::complete() {
  const std::optional<Palette> *first = nullptr;
  for (const auto &palette : m_slots)
    if (palette) {
      first = &palette;
      break;
    }
  if (!first) return false;
  const Palette source = **first;
  for (auto &palette : m_slots)
    if (!palette) palette = source;
  return true;
}

const Palette *PaletteSet::slot(int index) const {
  if (index < 0 || index >= kSlots || !m_slots[size_t(index)]) return nullptr;
  return &*m_slots[size_t(index)];
}

const Palette *PaletteSet::select(int scheme) const {
  switch (scheme) {
    case 0: return slot(0);
    case 2: return slot(2);
    case 3: return slot(3);
    default: return slot(1);
  }
}
