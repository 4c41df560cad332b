// The header's line and key rules and the chart's one reading of its
// header, on texts and records the tests write: no server, no file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bsb_lines.h"
#include "chart_header.h"
#include "projection_lines.h"

namespace {

using Lines = std::vector<std::string>;

struct LineEnd {
  const char *name, *bytes;
};
// The case tables below run once with each of these, so a rule tested there must hold for all
// three line ends.
const LineEnd kLineEnds[] = {{"LF", "\n"}, {"CR LF", "\r\n"}, {"CR", "\r"}};

// The physical lines joined by one line end, then 0x1A.
std::string textOf(const Lines &physical, const char *end) {
  std::string text;
  for (const std::string &line : physical) text += line + end;
  // The last line also gets its end, so the 0x1A stands at the start of a line of its own.
  return text + '\x1a';
}

TEST(HeaderLines, EveryLineEndGivesTheSameLogicalLines) {
  const struct {
    const char *what;
    Lines physical, logical;
  } cases[] = {
      {"plain lines", {"BSB/NA=One,RA=4,2", "KNP/SC=5000"}, {"BSB/NA=One,RA=4,2", "KNP/SC=5000"}},
      {"continuations join with a comma, their blanks dropped",
       {"KNQ/EC=RF,P2=47.033", "    P3=48.050", "  P4=UNKNOWN", "CED/SE=1"},
       {"KNQ/EC=RF,P2=47.033,P3=48.050,P4=UNKNOWN", "CED/SE=1"}},
      {"a line of blanks joins the one before", {"BSB/RA=4,2", "   ", "KNP/SC=1"},
       {"BSB/RA=4,2,", "KNP/SC=1"}},
      {"a tab continues nothing", {"KNP/SC=1", "\tPR=MERCATOR"}, {"KNP/SC=1", "\tPR=MERCATOR"}},
  };
  for (const auto &c : cases)
    for (const LineEnd &end : kLineEnds) {
      // The trace names both the case and the line end, since one table row runs three times and a
      // failure would not tell which run it was.
      SCOPED_TRACE(std::string(c.what) + ", " + end.name);
      EXPECT_EQ(c.logical, kav::bsb::logicalLines(textOf(c.physical, end.bytes)));
    }
}

// A break takes one LF or CR and a CR or LF after it: CR LF CR LF is a
// break and an empty line, which ends the text; LF LF and CR CR are one break.
TEST(HeaderLines, AnEmptyLineEndsTheTextAfterCrLfOnly) {
  const Lines physical = {"BSB/RA=4,2", "", "KNP/SC=1"};
  EXPECT_EQ(Lines({"BSB/RA=4,2"}), kav::bsb::logicalLines(textOf(physical, "\r\n")));
  // After "RA=4,2" come two LFs, which count as one break, so the empty line vanishes and KNP
  // follows directly.
  EXPECT_EQ(Lines({"BSB/RA=4,2", "KNP/SC=1"}), kav::bsb::logicalLines(textOf(physical, "\n")));
  EXPECT_EQ(Lines({"BSB/RA=4,2", "KNP/SC=1"}), kav::bsb::logicalLines(textOf(physical, "\r")));
  // LF CR is the first break. The second LF CR then closes an empty line, so reading stops before
  // KNP, just as with CR LF twice.
  EXPECT_EQ(Lines({"BSB/RA=4,2"}), kav::bsb::logicalLines("BSB/RA=4,2\n\r\n\rKNP/SC=1"));
}

TEST(HeaderLines, TheTextEndsAtItsEndByteOrItsEnd) {
  // The literal is split after \x1a because a hex escape takes every hex digit that follows it,
  // and the B of "B/2" would become part of the number.
  EXPECT_EQ(Lines({"A/1"}), kav::bsb::logicalLines(std::string("A/1\r\n\x1a" "B/2\r\n")));
  EXPECT_EQ(Lines({"A/1", "B/2"}), kav::bsb::logicalLines("A/1\nB/2"));
  EXPECT_EQ(Lines(), kav::bsb::logicalLines(""));
  // A line of more than 3999 bytes is cut, its 4000th byte lost; its rest
  // is a line of its own.
  const Lines cut = kav::bsb::logicalLines(std::string(4000, 'x') + "KNP/SC=7\n");
  // The 4000 x's fill one line of 3999 and lose one, so the second line starts at K; were the byte
  // kept, it would start with an x. The assertion stops the test before cut[1] is read from a
  // shorter result.
  ASSERT_EQ(2u, cut.size());
  EXPECT_EQ(std::string(3999, 'x'), cut[0]);
  EXPECT_EQ("KNP/SC=7", cut[1]);
}

TEST(HeaderLines, StandardParallelsComeFromTheFirstKnqLine) {
  // The count says how many parallels were usable, and they fill first, then second: with P2
  // unknown, P3=-12.5 lands in first and second stays 0. The values 95, past the pole, and 30X,
  // with text after the number, are not latitudes. A repeated key does not replace its first value
  // even when that is UNKNOWN.
  const struct {
    const char *what;
    Lines physical;
    int count;
    double first, second;
  } cases[] = {
      {"both", {"KNP/PR=LAMBERT", "KNQ/EC=RF,P1=UNKNOWN,P2=47.033,P3=48.050"}, 2, 47.033, 48.05},
      {"P3 on a continuation line", {"KNQ/EC=RF,P2=47.033", "    P3=48.050,P4=UNKNOWN"}, 2, 47.033,
       48.05},
      {"only P2", {"KNQ/P1=UNKNOWN,P2=29.133"}, 1, 29.133, 0},
      {"only P3", {"KNQ/P2=UNKNOWN,P3=-12.5"}, 1, -12.5, 0},
      {"no latitude", {"KNQ/P2=95,P3=30X"}, 0, 0, 0},
      {"the first value of a key counts", {"KNQ/P2=UNKNOWN,P2=40"}, 0, 0, 0},
      {"no KNQ line", {"KNP/P2=40,P3=50"}, 0, 0, 0},
      {"the first KNQ line only", {"KNQ/EC=RF", "KNQ/P2=40,P3=50"}, 0, 0, 0},
  };
  for (const auto &c : cases)
    for (const LineEnd &end : kLineEnds) {
      SCOPED_TRACE(std::string(c.what) + ", " + end.name);
      const StandardParallels p = standardParallels(textOf(c.physical, end.bytes));
      EXPECT_EQ(c.count, p.count);
      EXPECT_DOUBLE_EQ(c.first, p.first);
      EXPECT_DOUBLE_EQ(c.second, p.second);
    }
}

TEST(HeaderLines, ProjectionNames) {
  // Lambert and polyconic names share one code, and only the lambert flag tells them apart. An
  // unrecognised name still returns the Mercator code, so callers have to look at known before
  // they rely on it.
  const struct {
    const char *text;
    OcpnProjTypePI code;
    bool known, lambert;
  } cases[] = {
      {"MERCATOR", PI_PROJECTION_MERCATOR, true, false},
      {"Transverse Mercator", PI_PROJECTION_TRANSVERSE_MERCATOR, true, false},
      {"UTM", PI_PROJECTION_TRANSVERSE_MERCATOR, true, false},
      {"GAUSS CONFORMAL", PI_PROJECTION_TRANSVERSE_MERCATOR, true, false},
      {"LAMBERT CONFORMAL CONIC", PI_PROJECTION_POLYCONIC, true, true},
      {"POLYCONIC", PI_PROJECTION_POLYCONIC, true, false},
      {"lambert azimuthal", PI_PROJECTION_MERCATOR, false, false},
      {"", PI_PROJECTION_MERCATOR, false, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    // Both start as the opposite of what is expected, so a call that leaves either one unwritten
    // fails.
    bool known = !c.known, lambert = !c.lambert;
    EXPECT_EQ(c.code, projectionFor(c.text, &known, &lambert));
    EXPECT_EQ(c.known, known);
    EXPECT_EQ(c.lambert, lambert);
  }
}

// A record and slots as a server would send them, written field by field.
struct Reply {
  // The braces zero the record, so its slot counts start at 0 and agree with the empty vectors.
  kav::HeaderRecord record{};
  std::vector<kav::PaletteSlot> palettes;
  std::vector<kav::RefSlot> refs;
  std::vector<kav::PlySlot> plys;

  Reply() {
    record.width = 640, record.height = 480, record.bitsPerPixel = 4;
    std::strcpy(record.projection, "LAMBERT CONFORMAL CONIC");
  }
  // The count passed in must be the record's field for the same vector. It is set from the
  // vector's size after each line, which keeps the two in step.
  template <class Slot>
  static void add(std::vector<Slot> &slots, uint32_t &count, const char *line) {
    Slot slot{};
    // The size bounds the copy to the slot, and strncpy fills the rest of a shorter line with
    // zeros.
    std::strncpy(slot.text, line, sizeof slot.text);
    slots.push_back(slot);
    count = uint32_t(slots.size());
  }
  // The result points into this object, so the Reply must outlive it, and no line may be added
  // while it is in use: a growing vector can move its slots.
  HeaderReply reply() const {
    return {&record, palettes.data(), refs.data(), plys.data()};
  }
};

TEST(ChartHeaderReading, RefAndPlyLinesBecomeNumbersAndBrokenOnesAreCounted) {
  Reply r;
  Reply::add(r.refs, r.record.refCount, "REF/1,10,20,48.5,-91.25");
  Reply::add(r.refs, r.record.refCount, "REF/2,x,20,48.5,-91.25");
  Reply::add(r.refs, r.record.refCount, "REF/3,630,470,47.75,-90.5");
  Reply::add(r.refs, r.record.refCount, "NOTREF/4,1,1,1,1");
  Reply::add(r.plys, r.record.plyCount, "PLY/1,48.5,-91.25");
  Reply::add(r.plys, r.record.plyCount, "PLY/2,48.5");
  Reply::add(r.plys, r.record.plyCount, "PLY/3,47.75,-90.5");
  Reply::add(r.palettes, r.record.paletteCount, "RGB/1,255,0,0");
  ChartHeader h;
  // The projection comes from the record and the parallels from the text. Its first KNQ line has
  // only P2, so P3=1 on the second is ignored and one parallel, 47, remains.
  ASSERT_EQ(HeaderFault::None, parseChartHeader(r.reply(), "KNQ/P2=47\rKNQ/P3=1\r\x1a", &h));
  ASSERT_EQ(2u, h.refs.size());
  // The fractions in these lines are halves and quarters, which float and double hold exactly, so
  // plain equality works.
  EXPECT_EQ(10.0f, h.refs[0].xr);
  EXPECT_EQ(20.0f, h.refs[0].yr);
  EXPECT_EQ(48.5, h.refs[0].latr);
  EXPECT_EQ(-91.25, h.refs[0].lonr);
  // This is REF/3: a line left out leaves no gap in the list.
  EXPECT_EQ(630.0f, h.refs[1].xr);
  // Only REF/2, whose x is no number, is counted. NOTREF/4 is neither kept nor counted, as it is
  // not a REF line at all.
  EXPECT_EQ(1, h.refLinesLeftOut);
  // Latitude and longitude alternate in one flat list. PLY/2 has no longitude and is dropped
  // whole, or every later pair would shift by one.
  EXPECT_EQ(std::vector<float>({48.5f, -91.25f, 47.75f, -90.5f}), h.ply);
  EXPECT_EQ(1, h.plyLinesLeftOut);
  EXPECT_EQ(std::vector<std::string>({"RGB/1,255,0,0"}), h.paletteLines);
  EXPECT_TRUE(h.lambert);
  EXPECT_EQ(1, h.parallels.count);
  EXPECT_EQ(47, h.parallels.first);
}

TEST(ChartHeaderReading, ABrokenRecordIsRefused) {
  ChartHeader h;
  EXPECT_EQ(HeaderFault::NoRecord, parseChartHeader(HeaderReply(), "", &h));
  // Each row spoils one field of a record that is otherwise accepted.
  const struct {
    int width, height;
    uint32_t bits;
  } cases[] = {{0, 480, 4}, {640, -1, 4}, {640, 480, 0}, {640, 480, 8}};
  for (const auto &c : cases) {
    Reply r;
    r.record.width = c.width, r.record.height = c.height, r.record.bitsPerPixel = c.bits;
    EXPECT_EQ(HeaderFault::BadRecord, parseChartHeader(r.reply(), "", &h))
        << c.width << " " << c.height << " " << c.bits;
  }
  // Counts that claim slots the reply does not hold read none.
  Reply r;
  r.record.refCount = 5;
  ASSERT_EQ(HeaderFault::None,
            parseChartHeader({&r.record, nullptr, nullptr, nullptr}, "", &h));
  EXPECT_TRUE(h.refs.empty());
}

}  // namespace
