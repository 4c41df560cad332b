/*
 * Feeds palette lines from a chart header to a PaletteSet and checks the colours that come out.
 * The tests add lines to numbered slots, call complete(), which fills the empty slots from a
 * loaded one and returns false if there is none, and then read entries through select() for a
 * colour scheme or slot() for a slot number. No set is shared between tests.
 */
#include <gtest/gtest.h>

#include "palette.h"

TEST(PaletteSet, SlotTagsInHeaderOrder) {
  const struct {
    const char *line;
    int slot;
  } cases[] = {{"RGB/1,1,2,3", 0}, {"DAY/1,1,2,3", 1}, {"DSK/1,1,2,3", 2}, {"NGT/1,1,2,3", 3},
               {"NGR/1,1,2,3", 4}, {"GRY/1,1,2,3", 5}, {"PRC/1,1,2,3", 6}, {"PRG/1,1,2,3", 7},
               {"REF/1,1,2,3", -1}, {"RG", -1},         {"", -1},           {"rgb/1,1,2,3", -1}};
  // Tags match by case and need all their letters: "rgb/1,1,2,3" and "RG" both give -1, a slot
  // number that AddPalette ignores.
  for (const auto &c : cases) EXPECT_EQ(PaletteSet::slotForTag(c.line), c.slot) << c.line;
  EXPECT_EQ(PaletteSet::slotForTag(nullptr), -1);
}

TEST(PaletteSet, EachLineGrowsThePaletteAndSetsItsEntry) {
  PaletteSet set;
  set.AddPalette("RGB/1,200,100,50", 0);
  set.AddPalette("RGB/2,1,2,3", 0);
  ASSERT_TRUE(set.complete());
  const Palette *rgb = set.select(0);
  ASSERT_NE(rgb, nullptr);
  // Indexes 1 and 2 make three entries, because index 0 exists too and stays black until a line
  // sets it.
  EXPECT_EQ(rgb->count(), 3);
  EXPECT_EQ(rgb->entry(0), 0u);
  // Red sits in the low byte, then green, then blue: 200,100,50 packs to 0x3264C8.
  EXPECT_EQ(rgb->entry(1), 200u | 100u << 8 | 50u << 16);
  EXPECT_EQ(rgb->entry(2), 1u | 2u << 8 | 3u << 16);
}

TEST(PaletteSet, IndexBeyondThePaletteGrowsItWithBlackEntries) {
  PaletteSet set;
  set.AddPalette("RGB/5,9,9,9", 0);
  set.complete();
  const Palette *rgb = set.select(0);
  EXPECT_EQ(rgb->count(), 6);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(rgb->entry(i), 0u) << i;
  EXPECT_EQ(rgb->entry(5), 9u | 9u << 8 | 9u << 16);
  EXPECT_EQ(rgb->entry(6), 0u) << "an index without entry is black";
  EXPECT_EQ(rgb->entry(-1), 0u);
}

TEST(PaletteSet, MalformedLinesNeverWriteOutsideThePalette) {
  PaletteSet set;
  const char *lines[] = {"RGB", "RGB/", "RGB/x,1,2,3", "RGB/-4,1,2,3", "RGB/2000000000,1,2,3",
                         "RGB/1,2"};
  for (const char *line : lines) set.AddPalette(line, 0);
  set.AddPalette(nullptr, 0);
  ASSERT_TRUE(set.complete());
  const Palette *rgb = set.select(0);
  // Seven calls, the null one included, leave seven entries, so the index 2000000000 must not size
  // the palette.
  EXPECT_EQ(rgb->count(), 7) << "one entry per line passed, nothing more";
  for (int i = 0; i < rgb->count(); ++i) EXPECT_EQ(rgb->entry(i), 0u) << i;
}

TEST(PaletteSet, SlotsBeyondTheEighthAreIgnored) {
  PaletteSet set;
  set.AddPalette("XYZ/1,1,1,1", 8);
  set.AddPalette("XYZ/1,1,1,1", -1);
  EXPECT_FALSE(set.complete());
}

TEST(PaletteSet, SchemesSelectTheirSlots) {
  PaletteSet set;
  const char *lines[] = {"RGB/1,0,0,1", "DAY/1,0,0,2", "DSK/1,0,0,3", "NGT/1,0,0,4",
                         "NGR/1,0,0,5", "GRY/1,0,0,6", "PRC/1,0,0,7", "PRG/1,0,0,8"};
  for (const char *line : lines) set.AddPalette(line, PaletteSet::slotForTag(line));
  ASSERT_TRUE(set.complete());
  const struct {
    int scheme;
    // The line for slot n carries blue n + 1, so the blue read back tells which slot was chosen.
    // Scheme 4 gives 2, the DAY slot, although slot 4 is loaded with blue 5.
    uint32_t blue;
  } cases[] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 2}, {7, 2}, {-1, 2}, {99, 2}};
  for (const auto &c : cases) EXPECT_EQ(set.select(c.scheme)->entry(1), c.blue << 16) << c.scheme;
}

TEST(PaletteSet, OnlyRgbLinesGiveTheSameColoursUnderEveryScheme) {
  PaletteSet set;
  set.AddPalette("RGB/1,10,20,30", 0);
  set.AddPalette("RGB/2,40,50,60", 0);
  ASSERT_TRUE(set.complete());
  for (int slot = 0; slot < PaletteSet::kSlots; ++slot) {
    // Slots 1 to 7 got no line of their own and are filled by complete().
    ASSERT_NE(set.slot(slot), nullptr) << slot;
    EXPECT_EQ(set.slot(slot)->count(), 3) << slot;
  }
  for (int scheme = 0; scheme < 5; ++scheme) {
    EXPECT_EQ(set.select(scheme)->entry(1), 10u | 20u << 8 | 30u << 16) << scheme;
    EXPECT_EQ(set.select(scheme)->entry(2), 40u | 50u << 8 | 60u << 16) << scheme;
  }
}

TEST(PaletteSet, WithoutRgbTheFirstPaletteInSlotOrderFillsTheGaps) {
  PaletteSet set;
  set.AddPalette("NGT/1,0,0,9", 3);
  set.AddPalette("DAY/1,0,0,7", 1);
  ASSERT_TRUE(set.complete());
  // NGT is added first, yet the gaps take DAY's blue 7, since slot 1 comes before slot 3. Slot 3
  // keeps its own 9.
  EXPECT_EQ(set.select(0)->entry(1), 7u << 16);
  EXPECT_EQ(set.select(2)->entry(1), 7u << 16);
  EXPECT_EQ(set.select(3)->entry(1), 9u << 16);
  EXPECT_EQ(set.slot(7)->entry(1), 7u << 16);
}

TEST(PaletteSet, NoPaletteLineIsIncomplete) {
  PaletteSet set;
  // With nothing loaded select() returns null, before and after the failed complete(), so a caller
  // must test the pointer before reading entries.
  EXPECT_EQ(set.select(1), nullptr);
  EXPECT_FALSE(set.complete());
  EXPECT_EQ(set.select(0), nullptr);
}
