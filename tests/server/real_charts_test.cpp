// Every real ".BAP" chart in KAV_REAL_CHARTS, read through a running server,
// gives a record that matches its header text.
#include "chart_file.h"
#include "server_process.h"
#include "temp_runtime_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

using namespace kav;

namespace {

// The header's logical lines, continuations joined, up to the 0x1A.
std::vector<std::string> logicalLines(const std::string &bytes) {
  // Line ends are made alike before splitting: the CR of a CR LF pair is dropped and a lone CR
  // becomes a newline, so "a\r\nb" and "a\rb" both give the lines "a" and "b".
  std::string text;
  for (std::size_t i = 0; i < bytes.size() && bytes[i] != '\x1a'; ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    text += bytes[i] == '\r' ? '\n' : bytes[i];
  }
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // A line that starts with a space continues the one before it. "BSB/NA=X" followed by "
    // RA=4,2" becomes "BSB/NA=X,RA=4,2", which lets find() see every key of a record on one line.
    const std::size_t text = line.find_first_not_of(' ');
    if (!line.empty() && line[0] == ' ' && !lines.empty())
      lines.back() += "," + (text == std::string::npos ? std::string() : line.substr(text));
    else if (!line.empty())
      lines.push_back(line);
  }
  return lines;
}

// The `index`-th value after "KEY=" on the line of `tag`; values end at ",/=".
std::string find(const std::vector<std::string> &lines, const char *tag, const std::string &key,
                 int index = 0) {
  // A line with the tag but without the key is passed over, since a later line of the same tag may
  // hold it. No match at all gives an empty string.
  for (const std::string &line : lines) {
    if (line.rfind(tag, 0) != 0) continue;
    std::size_t pos = line.find(key + "=");
    if (pos == std::string::npos) continue;
    pos += key.size() + 1;
    // Each round steps past one comma: in "RA=4,2" index 0 gives "4" and index 1 gives "2". A
    // value with nothing after it runs to the end of the line.
    for (int i = 0; i < index; ++i) pos = line.find(',', pos) + 1;
    return line.substr(pos, line.find_first_of(",/=", pos) - pos);
  }
  return {};
}

// The slash is part of the match, so a tag counts only when it is the whole word before the slash.
std::size_t count(const std::vector<std::string> &lines, std::initializer_list<const char *> tags) {
  std::size_t n = 0;
  for (const std::string &line : lines)
    for (const char *tag : tags) n += line.rfind(std::string(tag) + "/", 0) == 0;
  return n;
}

TEST(RealCharts, RecordsMatchTheirHeaderText) {
  const char *dir = std::getenv("KAV_REAL_CHARTS");
  if (!dir || !*dir) GTEST_SKIP() << "KAV_REAL_CHARTS is not set";
  test::TempRuntimeDir runtime;
  test::ChartDir logs;
  test::ServerProcess server({"-p", "real"}, logs.path());
  pipe::PipeClient client;
  ASSERT_TRUE(server.connect(client, "real"));
  int charts = 0;
  // One connection serves all the charts, so each reply has to be read to its end before the next
  // request is sent.
  for (const auto &entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".BAP") continue;
    ++charts;
    SCOPED_TRACE(entry.path().string());
    std::ifstream in(entry.path(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> lines = logicalLines(bytes);

    test::HeaderReply reply;
    // A reply that is cut ends the test, because the leftover bytes would be taken for the start
    // of the next reply.
    ASSERT_TRUE(test::requestHeader(client, entry.path().string(), &reply));
    const HeaderRecord &r = reply.record;
    EXPECT_EQ(std::to_string(r.width), find(lines, "BSB/", "RA"));
    EXPECT_EQ(std::to_string(r.height), find(lines, "BSB/", "RA", 1));
    EXPECT_EQ(std::string(r.name), find(lines, "BSB/", "NA"));
    EXPECT_EQ(std::to_string(r.scale), find(lines, "KNP/", "SC"));
    EXPECT_EQ(std::string(r.projection), find(lines, "KNP/", "PR"));
    EXPECT_EQ(std::string(r.geodeticDatum), find(lines, "KNP/", "GD"));
    EXPECT_EQ(r.paletteCount, count(lines, {"RGB", "DAY", "DSK", "NGT", "NGR", "GRY", "PRC", "PRG"}));
    EXPECT_EQ(r.refCount, count(lines, {"REF"}));
    EXPECT_EQ(r.plyCount, count(lines, {"PLY"}));
    EXPECT_GT(r.bitsPerPixel, 0u);
    EXPECT_LE(r.bitsPerPixel, 7u);
    // Rows lie between the header and the table, in order.
    const std::uint32_t headerEnd = static_cast<std::uint32_t>(bytes.find('\x1a'));
    // The last entry has no successor, so the loop stops one short of it and it is held against
    // the file size below. A height of 0 leaves just that entry.
    for (std::size_t k = 0; k + 1 < reply.rowOffsets.size(); ++k) {
      ASSERT_GT(reply.rowOffsets[k], headerEnd) << k;
      ASSERT_LT(reply.rowOffsets[k], reply.rowOffsets[k + 1]) << k;
    }
    EXPECT_LE(reply.rowOffsets.back(), bytes.size());
  }
  // A directory without any ".BAP" file would otherwise pass with nothing compared.
  EXPECT_GT(charts, 0);
}

}  // namespace
