// The header reader on fixture files: tokens, continuations, line lengths,
// block padding, the row-offset table and its trailer.
#include "chart_file.h"
#include "header_reader.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <memory>

using namespace kav;
using namespace kav::server;

namespace {

// Both read() forms end in the same two steps, header first and row table second, on a new
// context. The return values go to m_parsed and m_rowsRead, which describe the latest read only,
// so a looping test must check them before it reads again.
class HeaderReaderTest : public ::testing::Test {
 protected:
  std::unique_ptr<RequestContext> read(const std::string &path) {
    auto ctx = std::make_unique<RequestContext>();
    // Copies at most one byte less than the field holds: a longer path would be cut, and the last
    // byte keeps its initial value.
    std::strncpy(ctx->path, path.c_str(), sizeof ctx->path - 1);
    m_parsed = parseHeader(*ctx);
    // Called even when parseHeader returned false, so that the tests also see what the row reader
    // does with a context that has no usable header.
    m_rowsRead = readRowOffsets(*ctx);
    return ctx;
  }
  // The file name is the same on each call; a test that loops over drafts reuses one path. Through
  // `file` the caller gets the writer's offsets to compare with.
  std::unique_ptr<RequestContext> read(const bapfix::BapDraft &draft, bapfix::BapFile *file = nullptr) {
    return read(m_dir.write("chart.BAP", draft, file));
  }

  test::ChartDir m_dir;
  bool m_parsed = false;
  bool m_rowsRead = false;
};

std::string text(const char *field) { return field; }

// One set of header lines and the check to run on the resulting record; `what` names the case in a
// failure message.
struct LineCase {
  const char *what;
  std::vector<std::string> lines;
  std::function<void(const HeaderRecord &)> check;
};

TEST_F(HeaderReaderTest, LineAndTokenRules) {
  // RA=4,2 agrees with the default image of simpleChart, 4 wide and 2 high. A wrong size could
  // make the raster unreadable, and width and height would then be answered as 0.
  const std::string bsb = "BSB/NA=Chart One,NU=77,RA=4,2,DU=254";
  const LineCase cases[] = {
      {"keys of BSB, KNP, CED, CPH and DTM",
       {bsb, "KNP/SC=25000,GD=WGS84,PR=MERCATOR,PP=50.5,SD=LAT,UN=METRES,SK=1.5,DX=2.5,DY=3.5",
        "CED/SE=4,RE=01,ED=05/06/2010", "CPH/0.25", "DTM/1.5,-2.5"},
       [](const HeaderRecord &r) {
         EXPECT_EQ(r.width, 4);
         EXPECT_EQ(r.height, 2);
         EXPECT_EQ(r.du, 254);
         EXPECT_EQ(text(r.name), "Chart One");
         EXPECT_EQ(text(r.number), "77");
         EXPECT_EQ(r.scale, 25000);
         EXPECT_EQ(text(r.geodeticDatum), "WGS84");
         EXPECT_EQ(text(r.projection), "MERCATOR");
         EXPECT_FLOAT_EQ(r.projectionParameter, 50.5f);
         EXPECT_EQ(text(r.soundingDatum), "LAT");
         EXPECT_EQ(text(r.depthUnits), "METRES");
         EXPECT_FLOAT_EQ(r.skew, 1.5f);
         EXPECT_FLOAT_EQ(r.dx, 2.5f);
         EXPECT_FLOAT_EQ(r.dy, 3.5f);
         EXPECT_EQ(text(r.sourceEdition), "4");
         EXPECT_EQ(text(r.editionDate), "05/06/2010");
         EXPECT_FLOAT_EQ(r.cph, 0.25f);
         EXPECT_FLOAT_EQ(r.dtmFirst, 1.5f);
         EXPECT_FLOAT_EQ(r.dtmSecond, -2.5f);
       }},
      {"continuation line joins the keys of both physical lines",
       {bsb, "KNP/SC=5000,GD=NAD83\n PR=TRANSVERSE MERCATOR"},
       [](const HeaderRecord &r) {
         EXPECT_EQ(r.scale, 5000);
         EXPECT_EQ(text(r.geodeticDatum), "NAD83");
         EXPECT_EQ(text(r.projection), "TRANSVERSE MERCATOR");
       }},
      {"a tab does not continue a line",
       {bsb, "KNP/SC=5000\n\tPR=MERCATOR"},
       [](const HeaderRecord &r) {
         EXPECT_EQ(r.scale, 5000);
         EXPECT_EQ(text(r.projection), "");
       }},
      {"an unknown key's value is tried as a key",
       {bsb, "KNP/PI=UNKNOWN,SP=UNKNOWN,SK=0.0,UN=METRES"},
       [](const HeaderRecord &r) {
         // The tokens are PI, UNKNOWN, SP, UNKNOWN, SK, 0.0, UN, METRES. PI is no key, so UNKNOWN
         // is tried next; it is accepted as UN and takes SP as its value, and the second UNKNOWN
         // takes SK. The real UN comes last and overwrites both. The next case leaves it out, and
         // SK remains.
         EXPECT_EQ(text(r.depthUnits), "METRES");
         EXPECT_EQ(r.skew, 0.0f);
       }},
      {"the consumed value decides: UNKNOWN takes SP, then the value SK",
       {bsb, "KNP/PI=UNKNOWN,SP=UNKNOWN,SK=0.0"},
       [](const HeaderRecord &r) { EXPECT_EQ(text(r.depthUnits), "SK"); }},
      {"a name is cut at a slash or comma",
       {"BSB/NA=North/South,RA=4,2", "KNP/SC=1"},
       [](const HeaderRecord &r) {
         // Only the name ends at the slash. The width shows that the reader gets past the leftover
         // "South" and still finds RA.
         EXPECT_EQ(text(r.name), "North");
         EXPECT_EQ(r.width, 4);
       }},
      {"an edition date keeps its slashes and is cut to 15",
       {bsb, "CED/SE=12345678901,ED=12/31/2010-and-more"},
       [](const HeaderRecord &r) {
         // The date field holds 15 characters and the edition 7, so "12345678901" ends after its
         // 7.
         EXPECT_EQ(text(r.editionDate), "12/31/2010-and-");
         EXPECT_EQ(text(r.sourceEdition), "1234567");
       }},
      {"without CED the edition fields stay empty",
       {bsb},
       [](const HeaderRecord &r) {
         EXPECT_EQ(text(r.sourceEdition), "");
         EXPECT_EQ(text(r.editionDate), "");
       }},
      {"a number that does not parse leaves the field; a key at the end too",
       {bsb, "KNP/SC=abc,DX=1.25,DY"},
       [](const HeaderRecord &r) {
         // Fields start at zero and a failed conversion does not touch them. DX between the two
         // bad keys is still read, so one bad value does not end the line.
         EXPECT_EQ(r.scale, 0);
         EXPECT_FLOAT_EQ(r.dx, 1.25f);
         EXPECT_EQ(r.dy, 0.0f);
       }},
      {"an empty line ends the header",
       {bsb, "", "KNP/SC=5000"},
       [](const HeaderRecord &r) {
         EXPECT_EQ(r.width, 4);
         EXPECT_EQ(r.scale, 0);
       }},
      {"a line of spaces joins the line before and does not end the header",
       {bsb, "   ", "KNP/SC=5000"},
       [](const HeaderRecord &r) {
         EXPECT_EQ(r.width, 4);
         EXPECT_EQ(r.scale, 5000);
       }},
      {"a second WPX line replaces the first; extra values are dropped",
       {bsb, "WPX/3,1,2,3", "WPX/3,10,20,30,40,50,60,70,80,90,100,110,120,130,140",
        "PWY/2,0.5,0.25"},
       [](const HeaderRecord &r) {
         // The leading 3 is not stored as a coefficient. Fourteen values follow it, 10 to 140; the
         // array takes twelve, up to 120, and nothing of the earlier 1, 2, 3 is left.
         for (int i = 0; i < 12; ++i) EXPECT_DOUBLE_EQ(r.wpx[i], 10.0 * (i + 1)) << i;
         EXPECT_DOUBLE_EQ(r.pwy[0], 0.5);
         EXPECT_DOUBLE_EQ(r.pwy[1], 0.25);
         // PWY gives two values, so the third stays zero, as does the whole of WPY, which has no
         // line here.
         EXPECT_DOUBLE_EQ(r.pwy[2], 0.0);
         EXPECT_DOUBLE_EQ(r.wpy[0], 0.0);
       }},
      {"a logical line over 3999 bytes is cut and its rest read as a line",
       {bsb, "!" + std::string(3999, 'x') + "KNP/SC=777"},
       [](const HeaderRecord &r) { EXPECT_EQ(r.scale, 777); }},
      {"the 4000th byte is lost",
       {bsb, "!" + std::string(3998, 'x') + "KNP/SC=777"},
       [](const HeaderRecord &r) { EXPECT_EQ(r.scale, 0); }},
  };
  // The last two cases differ by one filler byte. With "!" and 3999 x's the lost 4000th byte is an
  // x, and the rest starts at KNP, giving 777. With 3998 x's the lost byte is the K, and
  // "NP/SC=777" sets nothing.
  for (const LineCase &c : cases) {
    SCOPED_TRACE(c.what);
    auto ctx = read(test::simpleChart(c.lines));
    ASSERT_TRUE(m_parsed);
    // The checks dereference the header, so a missing one must end the test here.
    ASSERT_TRUE(ctx->header);
    c.check(*ctx->header);
  }
}

TEST_F(HeaderReaderTest, SlotsKeepTheirLinesInOrder) {
  // Ten characters plus seventy make 80, more than a slot's 63 and its terminator.
  std::string longRef = "REF/1,0,0," + std::string(70, '5');
  auto ctx = read(test::simpleChart({"BSB/RA=4,2", "RGB/1,255,255,255", "REF/1,2,3,50.5,-4.25",
                                     "DAY/1,1,2,3", "PLY/1,50.5,-4.25", longRef,
                                     "NGT/2,10,20,30,40,50,60,70,80,90,100"}));
  const HeaderRecord &r = *ctx->header;
  // RGB, DAY and NGT lines share the palette list in file order, whatever REF and PLY lines stand
  // between them.
  ASSERT_EQ(r.paletteCount, 3u);
  ASSERT_EQ(r.refCount, 2u);
  ASSERT_EQ(r.plyCount, 1u);
  EXPECT_EQ(text(ctx->palette[0].text), "RGB/1,255,255,255");
  EXPECT_EQ(text(ctx->palette[1].text), "DAY/1,1,2,3");
  // The line has 36 characters and the slot keeps 31, so it ends in "80,9".
  EXPECT_EQ(text(ctx->palette[2].text), std::string("NGT/2,10,20,30,40,50,60,70,80,90,100").substr(0, 31));
  EXPECT_EQ(text(ctx->refs[0].text), "REF/1,2,3,50.5,-4.25");
  EXPECT_EQ(text(ctx->refs[1].text), longRef.substr(0, 63));
  EXPECT_EQ(ctx->refs[1].text[63], '\0');
  EXPECT_EQ(text(ctx->plys[0].text), "PLY/1,50.5,-4.25");
}

TEST_F(HeaderReaderTest, SlotCountsAreCappedAtTheAgreedMaximum) {
  std::vector<std::string> lines = {"BSB/RA=4,2", "RGB/1,1,1,1"};
  // The bound is inclusive, which makes one REF line more than the maximum.
  for (std::uint32_t i = 0; i <= kMaxSlotCount; ++i) lines.push_back("REF/" + std::to_string(i));
  auto ctx = read(test::simpleChart(lines));
  EXPECT_EQ(ctx->header->refCount, kMaxSlotCount);
  // The count in the record and the stored slots must agree, since the reply's length is worked
  // out from the counts.
  EXPECT_EQ(ctx->refs.size(), kMaxSlotCount);
  EXPECT_EQ(ctx->header->paletteCount, 1u);
  EXPECT_EQ(ctx->header->width, 4);
}

TEST_F(HeaderReaderTest, NoColourRefOrPlyLinesGiveZeroCounts) {
  auto ctx = read(test::simpleChart({"BSB/RA=4,2"}));
  EXPECT_EQ(ctx->header->paletteCount, 0u);
  EXPECT_EQ(ctx->header->refCount, 0u);
  EXPECT_EQ(ctx->header->plyCount, 0u);
  EXPECT_TRUE(ctx->palette.empty() && ctx->refs.empty() && ctx->plys.empty());
}

// A placement of the 0x1A byte that ends the header text, with the line ends and pixel depth to
// write. The last member, when false, puts that byte straight behind the text.
struct LayoutCase {
  const char *what;
  bapfix::LineEnd lineEnd;
  bapfix::EofPlacement eof;
  int bits;
  bool lineEndBeforeEof = true;
};

// The text is taken in blocks of eight bytes up to and including the one that holds 0x1A. With
// that byte at offset 40 or at 47 the block is 40 to 47, and the preamble starts at 48 in both
// cases.
TEST_F(HeaderReaderTest, PreambleFollowsTheBlockOfTheEofByte) {
  const LayoutCase cases[] = {
      {"CR LF, natural", bapfix::LineEnd::CRLF, bapfix::EofPlacement::Natural, 4},
      {"LF, 0x1A first in block", bapfix::LineEnd::LF, bapfix::EofPlacement::FirstInBlock, 3},
      {"CR, 0x1A last in block", bapfix::LineEnd::CR, bapfix::EofPlacement::LastInBlock, 7},
      {"CR LF, 0x1A first in block", bapfix::LineEnd::CRLF, bapfix::EofPlacement::FirstInBlock, 5},
      {"0x1A right after the last line's text", bapfix::LineEnd::CRLF, bapfix::EofPlacement::Natural, 2,
       false},
  };
  for (const LayoutCase &c : cases) {
    SCOPED_TRACE(c.what);
    bapfix::BapDraft draft = test::simpleChart({"BSB/NA=X,RA=4,2", "KNP/SC=1000\n PR=MERCATOR"});
    draft.lineEnd = c.lineEnd;
    draft.eof = c.eof;
    draft.bitsPerPixel = c.bits;
    draft.lineEndBeforeEof = c.lineEndBeforeEof;
    bapfix::BapFile file;
    auto ctx = read(draft, &file);
    // Makes sure that the writer really placed the byte as asked; otherwise the case could pass
    // without testing its boundary.
    if (c.eof == bapfix::EofPlacement::FirstInBlock) {
      ASSERT_EQ(file.eofOffset % 8, 0u);
    }
    if (c.eof == bapfix::EofPlacement::LastInBlock) {
      ASSERT_EQ(file.eofOffset % 8, 7u);
    }
    // The depth comes from the preamble, so it would be wrong if the reader stopped a block too
    // early or too late. The cases use different depths to show this.
    EXPECT_EQ(ctx->header->bitsPerPixel, static_cast<std::uint32_t>(c.bits));
    EXPECT_EQ(ctx->text.size(), file.preambleOffset);  // blocks taken end where the preamble starts
    EXPECT_EQ(text(ctx->header->projection), "MERCATOR");
    EXPECT_EQ(ctx->header->scale, 1000);
  }
}

// A chart of h rows has h + 1 offsets, the last one closing the final row. Height 5 gives six,
// which fill three pairs; height 4 gives five, which do not come out even; height 0 leaves just
// the closing one.
TEST_F(HeaderReaderTest, RowOffsetsOfEvenAndOddHeights) {
  for (int height : {0, 1, 4, 5}) {
    SCOPED_TRACE(height);
    bapfix::BapDraft draft = test::simpleChart({"BSB/RA=4," + std::to_string(height)}, height);
    bapfix::BapFile file;
    auto ctx = read(draft, &file);
    EXPECT_TRUE(m_rowsRead) << ctx->lastError;
    EXPECT_EQ(ctx->rowOffsets, file.rowOffsets);
  }
}

TEST_F(HeaderReaderTest, OddHeightTakesTheClosingEntryFromTheTable) {
  bapfix::BapDraft draft = test::simpleChart({"BSB/RA=4,5"}, 5);
  bapfix::BapFile file = bapfix::encodeBap(draft);
  // The sixth table value is the pair's second value; make it differ from T.
  const std::size_t sixth = file.tableOffset + 5 * 4;
  // Values are stored high byte first, so the fourth byte is the lowest. The writer had put the
  // table's own offset here, which is why the same XOR on tableOffset gives the expected number.
  file.bytes[sixth + 3] ^= 0x5A;
  const std::uint32_t expected = file.tableOffset ^ 0x5A;
  auto ctx = read(m_dir.writeBytes("odd.BAP", file.bytes));
  ASSERT_TRUE(m_rowsRead);
  EXPECT_EQ(ctx->rowOffsets[5], expected);
  EXPECT_NE(ctx->rowOffsets[5], file.tableOffset);
}

// The table's position normally comes from the trailer's second value. When that is zero the first
// one must lead to the same table, so the offsets have to equal the writer's in both layouts.
TEST_F(HeaderReaderTest, TrailerWithZeroSecondValueUsesTheFirst) {
  for (bapfix::Trailer trailer : {bapfix::Trailer::TableThenZero, bapfix::Trailer::SharedWithTable}) {
    bapfix::BapDraft draft = test::simpleChart({"BSB/RA=4,4"}, 4);
    draft.trailer = trailer;
    bapfix::BapFile file;
    auto ctx = read(draft, &file);
    EXPECT_TRUE(m_rowsRead) << ctx->lastError;
    EXPECT_EQ(ctx->rowOffsets, file.rowOffsets);
  }
}

// A size line or trailer that makes the raster unusable, with the exact error text expected for
// it.
struct BrokenCase {
  const char *what;
  std::string bsb;
  std::pair<std::uint32_t, std::uint32_t> trailer;  // {0, 0}: the writer's own
  const char *error;
};

// One bad dimension sets both to zero, but the rest of the header stays usable. A height of
// 1000000 passes the range check and fails later, because its 1000001 entries of four bytes cannot
// fit in this small file.
TEST_F(HeaderReaderTest, UnreadableRasterIsAnsweredAsZeroSize) {
  const BrokenCase cases[] = {
      {"negative height", "BSB/RA=4,-3", {0, 0}, "pot:  raster size out of range"},
      {"height beyond a million", "BSB/RA=4,1000001", {0, 0}, "pot:  raster size out of range"},
      {"width beyond a million", "BSB/RA=2000000,2", {0, 0}, "pot:  raster size out of range"},
      {"height larger than the file's table", "BSB/RA=4,1000000", {0, 0},
       "pot:  row table outside the file"},
      {"table offset past the end", "BSB/RA=4,2", {0, 0xFFFFFF00u}, "pot:  row table outside the file"},
  };
  for (const BrokenCase &c : cases) {
    SCOPED_TRACE(c.what);
    bapfix::BapDraft draft = test::simpleChart({c.bsb, "RGB/1,1,2,3", "REF/1,0,0,1,1"});
    // Only the second value is looked at, so a case with {0, 0} keeps the trailer that the writer
    // computes.
    if (c.trailer.second) draft.trailerValues = c.trailer;
    auto ctx = read(draft);
    ASSERT_TRUE(m_parsed);
    EXPECT_FALSE(m_rowsRead);
    EXPECT_EQ(ctx->header->width, 0);
    EXPECT_EQ(ctx->header->height, 0);
    EXPECT_EQ(ctx->header->paletteCount, 1u);
    EXPECT_EQ(ctx->header->refCount, 1u);
    // A single zero entry fits the height of 0, for which h + 1 is 1.
    EXPECT_EQ(ctx->rowOffsets, std::vector<RowOffsetEntry>{0});
    EXPECT_STREQ(ctx->lastError, c.error);
  }
}

TEST_F(HeaderReaderTest, FileThatCannotBeOpenedGivesAZeroRecord) {
  // A plain blocking open of a FIFO waits until a writer comes. Nobody writes to this one, so a
  // reader that opened it that way would hang the test.
  std::string fifo = m_dir.path() + "/fifo.BAP";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string &path : {m_dir.path() + "/missing.BAP", m_dir.path(), fifo,
                                  m_dir.path() + "/bad\xff\xfe.BAP"}) {
    SCOPED_TRACE(path);
    auto ctx = read(path);
    ASSERT_TRUE(ctx->header);
    HeaderRecord zero{};
    // Compares the whole record, so no field may keep a value from a partly handled file.
    EXPECT_EQ(std::memcmp(ctx->header.get(), &zero, sizeof zero), 0);
    EXPECT_EQ(ctx->rowOffsets, std::vector<RowOffsetEntry>{0});
    EXPECT_STREQ(ctx->lastError, "pot:  file read errory");
  }
}

// Unlike a file that cannot be opened, an empty path leaves no record at all and not even the
// single zero offset.
TEST_F(HeaderReaderTest, EmptyPathMakesNoRecord) {
  auto ctx = read(std::string());
  EXPECT_FALSE(m_parsed);
  EXPECT_FALSE(m_rowsRead);
  EXPECT_FALSE(ctx->header);
  EXPECT_TRUE(ctx->rowOffsets.empty());
}

TEST_F(HeaderReaderTest, HeaderWithoutEofByteEndsAtTheFileEnd) {
  bapfix::BapDraft draft = test::simpleChart({"BSB/NA=NoEnd,RA=4,2", "KNP/SC=4321", "RGB/1,1,1,1"});
  draft.omitEof = true;
  auto ctx = read(draft);
  ASSERT_TRUE(m_parsed);
  EXPECT_EQ(text(ctx->header->name), "NoEnd");
  // Without the 0x1A byte there is no place to look for a preamble, so the depth stays 0 while the
  // lines themselves are still used.
  EXPECT_EQ(ctx->header->bitsPerPixel, 0u);
  EXPECT_TRUE(ctx->headerEnded);
  // Even at the end of the file the text consists of whole blocks.
  EXPECT_EQ(ctx->text.size() % 8, 0u);
}

TEST_F(HeaderReaderTest, HeaderTextIsBounded) {
  // 20 MiB of continuation spaces and no 0x1A: the reader stops at its cap.
  std::vector<uint8_t> bytes(20 * 1024 * 1024, ' ');
  const std::string start = "BSB/NA=Big,RA=4,2\r\n";
  // Overwrites the first 19 bytes, so the spaces begin right after the line end and count as a
  // continuation of the BSB line.
  std::copy(start.begin(), start.end(), bytes.begin());
  auto ctx = read(m_dir.writeBytes("spaces.BAP", bytes));
  // Reaching the cap counts as the end of the header, and what was read before it is still parsed.
  EXPECT_TRUE(ctx->headerEnded);
  EXPECT_LE(ctx->text.size(), kMaxHeaderTextSize);
  EXPECT_STREQ(ctx->header->name, "Big");
}

// The context object itself survives the release; its file, record, slots, offsets and text must
// all be gone.
TEST_F(HeaderReaderTest, ReleaseFreesEverything) {
  auto ctx = read(test::simpleChart({"BSB/RA=4,2", "RGB/1,1,1,1"}));
  releaseContext(*ctx);
  EXPECT_EQ(ctx->file, nullptr);
  EXPECT_FALSE(ctx->header);
  EXPECT_TRUE(ctx->palette.empty());
  EXPECT_TRUE(ctx->rowOffsets.empty());
  EXPECT_TRUE(ctx->text.empty());
}

}  // namespace
