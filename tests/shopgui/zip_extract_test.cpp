// Unpacking chart-set archives: what lands in the target directory, and that
// a hostile or damaged archive is refused whole, writes nothing outside the
// target and leaves what was installed there byte for byte as it was.
#include "zip_extract.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/init.h>
#include <wx/log.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "file_text.h"
#include "raw_zip.h"
#include "zip_builder.h"

namespace fs = std::filesystem;

namespace {

using kavtest::RawEntry;
using kavtest::RawZip;
using kavtest::readFile;

// Every path below a folder, with a file's bytes or "<dir>" for a folder.
std::map<std::string, std::string> treeBelow(const fs::path &root) {
  std::map<std::string, std::string> tree;
  for (const auto &entry : fs::recursive_directory_iterator(root)) {
    const std::string rel = fs::relative(entry.path(), root).string();
    tree[rel] = entry.is_directory() ? "<dir>" : readFile(entry.path().string());
  }
  return tree;
}

class ExtractZipFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "kav-unzip-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    m_root = tmpl;
    m_target = m_root / "install" / "SET1";
    fs::create_directories(m_target);
    wxLog::SetActiveTarget(new wxLogStream(&m_log));
  }
  void TearDown() override {
    delete wxLog::SetActiveTarget(nullptr);
    fs::remove_all(m_root);
  }

  bool extractBytes(const std::string &bytes) {
    const fs::path archive = m_root / "archive.BZB";
    std::ofstream(archive, std::ios::binary) << bytes;
    return ExtractZipFiles(archive.string(), m_target.string());
  }
  bool extract(const kavtest::ZipBuilder &zip) { return extractBytes(zip.bytes()); }
  // Every file below the test's root except the archive itself.
  std::vector<std::string> filesWritten() const {
    std::vector<std::string> files;
    for (const auto &entry : fs::recursive_directory_iterator(m_root)) {
      if (entry.is_directory() || entry.path().filename() == "archive.BZB") continue;
      files.push_back(fs::relative(entry.path(), m_root).string());
    }
    std::sort(files.begin(), files.end());
    return files;
  }
  bool logged(const std::string &line) const { return m_log.str().find(line) != std::string::npos; }

  wxInitializer m_wx;
  fs::path m_root;
  fs::path m_target;
  std::ostringstream m_log;
};

TEST_F(ExtractZipFilesTest, WritesFilesAndDirectoriesBelowTheTarget) {
  kavtest::ZipBuilder zip;
  zip.file("A1.BAP", "chart one").directory("extra/").file("extra/notes.txt", "notes");
  ASSERT_TRUE(extract(zip));
  EXPECT_EQ(readFile(m_target / "A1.BAP"), "chart one");
  EXPECT_EQ(readFile(m_target / "extra" / "notes.txt"), "notes");
  // Nothing else: the unpacking folder is gone.
  EXPECT_EQ(treeBelow(m_root / "install"),
            (std::map<std::string, std::string>{{"SET1", "<dir>"},
                                                {"SET1/A1.BAP", "chart one"},
                                                {"SET1/extra", "<dir>"},
                                                {"SET1/extra/notes.txt", "notes"}}));
}

TEST_F(ExtractZipFilesTest, ADirectoryEntryGivesItsMode) {
  RawZip zip;
  zip.entries = {{"maps/", "", 040750}, {"maps/A1.BAP", "one"}};
  ASSERT_TRUE(extractBytes(zip.bytes()));
  EXPECT_EQ(fs::status(m_target / "maps").permissions() & fs::perms::all,
            fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

// An archive made by Info-ZIP's zip: deflated entries whose local and central
// headers carry different extra fields, as real archives do.
TEST_F(ExtractZipFilesTest, UnpacksADeflatedArchiveOfTheCommonTool) {
  const fs::path source = m_root / "source";
  fs::create_directories(source / "sub");
  std::string chart;
  for (int i = 0; i < 20000; ++i) chart += "row " + std::to_string(i * 7919 % 1000) + "\n";
  std::ofstream(source / "A1.BAP") << chart;
  std::ofstream(source / "sub" / "notes.txt") << "notes";
  const fs::path archive = m_root / "archive.BZB";
  const std::string command =
      "cd '" + source.string() + "' && zip -q -r '" + archive.string() + "' A1.BAP sub";
  ASSERT_EQ(system(command.c_str()), 0);
  ASSERT_LT(fs::file_size(archive), chart.size() / 2);  // really deflated
  ASSERT_TRUE(ExtractZipFiles(archive.string(), m_target.string())) << m_log.str();
  EXPECT_EQ(readFile(m_target / "A1.BAP"), chart);
  EXPECT_EQ(readFile(m_target / "sub" / "notes.txt"), "notes");
}

// Many entries of real chart content, unpacked several at a time: every
// byte as the common tool's own unzip puts it down.
TEST_F(ExtractZipFilesTest, RealChartsUnpackAsTheCommonToolUnpacksThem) {
  const char *charts = std::getenv("KAV_REAL_CHARTS");
  if (!charts) GTEST_SKIP() << "KAV_REAL_CHARTS is not set";
  const fs::path source = m_root / "source";
  fs::create_directories(source / "copies");
  for (const fs::directory_entry &e : fs::directory_iterator(charts)) {
    if (e.path().extension() != ".BAP") continue;
    fs::copy_file(e.path(), source / e.path().filename());
    for (int i = 0; i < 6; ++i)
      fs::copy_file(e.path(),
                    source / "copies" / (std::to_string(i) + e.path().filename().string()));
  }
  const fs::path archive = m_root / "archive.BZB", byTool = m_root / "unzipped";
  const std::string command = "cd '" + source.string() + "' && zip -q -r '" + archive.string() +
                              "' . && unzip -q '" + archive.string() + "' -d '" + byTool.string() +
                              "'";
  ASSERT_EQ(system(command.c_str()), 0);
  ASSERT_TRUE(ExtractZipFiles(archive.string(), m_target.string())) << m_log.str();
  const auto ours = treeBelow(m_target), theirs = treeBelow(byTool);
  EXPECT_GT(ours.size(), 20u);
  EXPECT_TRUE(ours == theirs);
}

TEST_F(ExtractZipFilesTest, ArchiveWithoutFilesFails) {
  kavtest::ZipBuilder zip;
  zip.directory("empty/");
  EXPECT_FALSE(extract(zip));
}

TEST_F(ExtractZipFilesTest, MissingArchiveFailsWithItsLogLine) {
  EXPECT_FALSE(ExtractZipFiles((m_root / "none.BZB").string(), m_target.string()));
  EXPECT_TRUE(logged("Can not open file '" + (m_root / "none.BZB").string() + "'.")) << m_log.str();
}

TEST_F(ExtractZipFilesTest, FileInAMissingDirectoryGetsThatDirectory) {
  kavtest::ZipBuilder zip;
  zip.file("sub/A1.BAP", "one");
  ASSERT_TRUE(extract(zip));
  EXPECT_EQ(readFile(m_target / "sub" / "A1.BAP"), "one");
}

// Archives that must be refused whole. Each holds a harmless chart first, so
// a reader that unpacks entry by entry would already have written it; most
// hold an entry that would land outside the target.
struct HostileCase {
  const char *label;
  RawZip zip;
  const char *loggedLine;  // the error line, with the target directory as TARGET
};

RawEntry harmless() { return {"A1.BAP", "new edition"}; }
RawEntry escaping() { return {"../../escape.BAP", "evil"}; }
// The size of the first entry's central header: 46 bytes and its name.
uint32_t firstHeaderSize() { return 46 + static_cast<uint32_t>(harmless().name.size()); }

std::vector<HostileCase> hostileCases() {
  std::vector<HostileCase> cases;
  auto add = [&](const char *label, RawZip zip, const char *line) {
    cases.push_back({label, std::move(zip), line});
  };
  RawZip zip;

  zip = {};
  zip.entries = {harmless(), escaping()};
  zip.directorySize = 0;
  add("directory size 0", zip, "Can not read file 'ARCHIVE'.");

  zip = {};
  zip.entries = {harmless(), escaping()};
  zip.directorySize = firstHeaderSize();
  add("directory that covers the first entry only", zip, "Can not read file 'ARCHIVE'.");

  zip = {};
  zip.entries = {harmless()};
  zip.hiddenEntries = {escaping()};
  add("central header behind the stated directory", zip, "Can not read file 'ARCHIVE'.");

  zip = {};
  zip.entries = {harmless(), {"A2.BAP", "two"}};
  zip.count = 1;
  add("entry count too low", zip, "Can not read file 'ARCHIVE'.");

  zip = {};
  zip.entries = {harmless()};
  zip.count = 2;
  add("entry count too high", zip, "Can not read file 'ARCHIVE'.");

  zip = {};
  zip.entries = {harmless(), {"A2.BAP", "two"}};
  zip.entries[1].localName = "../A2.BAP";
  add("local name that differs from the central name", zip, "Can not read file 'ARCHIVE'.");

  zip = {};
  zip.entries = {harmless(), {"A2.BAP", "two"}};
  zip.entries[1].centralSize = 2;
  add("central size that differs from the local size", zip, "Can not read file 'ARCHIVE'.");

  zip = {};
  zip.entries = {harmless(), {"A2.BAP", "new edition"}};
  zip.entries[1].centralOffset = 0;
  add("two central entries on one local entry", zip, "Can not read file 'ARCHIVE'.");

  zip = {};
  zip.entries = {harmless(), escaping()};
  add("parent component", zip, "Can not create file 'TARGET/../../escape.BAP'.");

  zip = {};
  zip.entries = {harmless(), {"sub/../../../outside.BAP", "evil"}};
  add("nested parent components", zip, "Can not create file 'TARGET/sub/../../../outside.BAP'.");

  zip = {};
  zip.entries = {harmless(), {"/tmp/kav-abs-outside.BAP", "evil"}};
  add("absolute name", zip, "Can not create file 'TARGET//tmp/kav-abs-outside.BAP'.");

  zip = {};
  zip.entries = {harmless(), {"link.BAP", "/etc/passwd", 0120777}};
  add("symbolic link", zip, "Can not create file 'TARGET/link.BAP'.");

  zip = {};
  zip.entries = {harmless(), {"link.BAP", "/etc/passwd", 0120777}};
  zip.directorySize = firstHeaderSize();
  add("symbolic link behind a short directory", zip, "Can not read file 'ARCHIVE'.");

  zip = {};
  zip.entries = {harmless(), {"A2.BAP", "two"}};
  zip.entries[1].crc = 0x12345678;
  add("damaged second entry", zip, "Can not read zip entry 'A2.BAP'.");

  // Either would install whichever came second.
  zip = {};
  zip.entries = {harmless(), {"./A1.BAP", "other edition"}};
  add("one file named twice", zip,
      "Can not create file 'TARGET/A1.BAP': the archive names it twice.");

  zip = {};
  zip.entries = {harmless(), {"sub/A2.BAP", "two"}, {"sub//A2.BAP", "other"}};
  add("one file in a folder named twice", zip,
      "Can not create file 'TARGET/sub/A2.BAP': the archive names it twice.");

  zip = {};
  zip.entries = {harmless(), {"A2.BAP", "two"}, {"A2.BAP/", "", 040755}};
  add("a file and a folder of one name", zip, "Can not create directory 'TARGET/A2.BAP'.");

  // The 64-bit extension's fields, lying. Each sum of sizes wraps past 64
  // bits, or one size is past the bounds, or the records disagree.
  auto wide = [](const char *name, const char *data, uint64_t declared) {
    RawEntry e{name, data};
    e.deflated = true;
    e.zip64 = true;
    e.zip64Size = declared;
    return e;
  };
  zip = {};
  zip.entries = {harmless(), wide("B.BAP", "x", 1ULL << 63),
                 wide("C.BAP", "y", (1ULL << 63) - harmless().data.size() + 100)};
  add("zip64 sizes whose sum wraps to a small one", zip,
      "Can not unpack file 'ARCHIVE': the sizes its entries declare add up past 64 bits.");

  zip = {};
  zip.entries = {harmless(), wide("B.BAP", "x", ~0ULL), wide("C.BAP", "y", 2)};
  add("zip64 sizes whose sum wraps past all ones", zip,
      "Can not unpack file 'ARCHIVE': the sizes its entries declare add up past 64 bits.");

  zip = {};
  zip.entries = {harmless(), wide("B.BAP", "x", 5ULL << 30)};
  add("zip64 size past the bound", zip,
      "Can not unpack file 'ARCHIVE': it would unpack to 5368709131 bytes.");

  zip = {};
  zip.entries = {harmless(), wide("B.BAP", "two bytes short", 13)};
  add("zip64 size below what the entry holds", zip,
      "Can not read zip entry 'B.BAP': it holds more than the 13 bytes it declares.");

  zip = {};
  zip.entries = {harmless(), wide("B.BAP", "one byte long", 14)};
  add("zip64 size above what the entry holds", zip, "Can not read zip entry 'B.BAP'.");

  zip = {};
  zip.entries = {harmless(), wide("B.BAP", "local and central", 17)};
  zip.entries[1].zip64LocalSize = 170;
  add("zip64 local size that differs from the central one", zip, "Can not read file 'ARCHIVE'.");

  zip = {};
  zip.entries = {harmless(), wide("B.BAP", "two", 3)};
  zip.zip64End = true;
  zip.zip64Count = 1;
  add("zip64 end record count too low", zip, "Can not read file 'ARCHIVE'.");

  zip = {};
  zip.entries = {harmless(), wide("B.BAP", "two", 3)};
  zip.zip64End = true;
  zip.zip64DirectorySize = firstHeaderSize();
  add("zip64 end record directory that covers the first entry only", zip,
      "Can not read file 'ARCHIVE'.");

  zip = {};
  zip.entries = {harmless(), wide("B.BAP", "two", 3)};
  zip.zip64End = true;
  zip.count = 1;
  add("classic count that disagrees with the zip64 end record", zip,
      "Can not read file 'ARCHIVE'.");
  return cases;
}

class HostileArchiveTest : public ExtractZipFilesTest,
                           public ::testing::WithParamInterface<size_t> {};

TEST_P(HostileArchiveTest, IsRefusedWholeAndLeavesTheInstalledSetAsItWas) {
  const HostileCase c = hostileCases()[GetParam()];
  SCOPED_TRACE(c.label);
  std::ofstream(m_target / "A1.BAP") << "installed edition";
  std::ofstream(m_target / "index.xml") << "<charts/>";
  const auto installed = treeBelow(m_root);

  EXPECT_FALSE(extractBytes(c.zip.bytes()));
  auto after = treeBelow(m_root);
  after.erase("archive.BZB");
  EXPECT_EQ(after, installed);
  EXPECT_FALSE(fs::exists("/tmp/kav-abs-outside.BAP"));
  std::string line = c.loggedLine;
  for (const auto &[token, value] : {std::pair<std::string, std::string>{"TARGET", m_target},
                                     {"ARCHIVE", (m_root / "archive.BZB").string()}}) {
    const size_t at = line.find(token);
    if (at != std::string::npos) line.replace(at, token.size(), value);
  }
  EXPECT_TRUE(logged(line)) << line << "\n" << m_log.str();
}

INSTANTIATE_TEST_SUITE_P(Archives, HostileArchiveTest,
                         ::testing::Range(size_t(0), hostileCases().size()),
                         [](const ::testing::TestParamInfo<size_t> &info) {
                           std::string name;
                           for (const char *p = hostileCases()[info.param].label; *p; ++p)
                             if (isalnum(static_cast<unsigned char>(*p))) name += *p;
                           return name;
                         });

TEST_F(ExtractZipFilesTest, ArchiveCutShortIsRefused) {
  const std::string whole =
      kavtest::ZipBuilder().file("A1.BAP", std::string(4000, 'a')).file("A2.BAP", "b").bytes();
  for (size_t length : {size_t(10), whole.size() / 2, whole.size() - 5}) {
    SCOPED_TRACE(length);
    EXPECT_FALSE(extractBytes(whole.substr(0, length)));
    EXPECT_TRUE(filesWritten().empty());
  }
}

// Entries are written several at a time, and a later one can fail before an
// earlier one has finished: the failure reported is still the first in entry
// order, alone, and nothing is installed. The first damaged entry is large
// and fails only at its end; the second is small and fails at once.
TEST_F(ExtractZipFilesTest, OfTwoDamagedEntriesTheFirstInEntryOrderIsReported) {
  RawZip zip;
  for (int i = 0; i < 12; ++i)
    zip.entries.emplace_back("E" + std::to_string(i) + ".BAP",
                             std::string(i < 3 ? 4 << 20 : 100, static_cast<char>('a' + i)));
  zip.entries[2].crc = 0x12345678;
  zip.entries[9].crc = 0x12345678;
  std::ofstream(m_target / "E0.BAP") << "installed edition";
  const auto installed = treeBelow(m_target);
  for (long threads : {1L, 4L, 12L}) {
    SCOPED_TRACE(threads);
    m_log.str("");
    const fs::path archive = m_root / "archive.BZB";
    std::ofstream(archive, std::ios::binary) << zip.bytes();
    EXPECT_EQ(unzipArchive(archive.string(), m_target.string(), threads), UnzipOutcome::Failed);
    EXPECT_TRUE(logged("Can not read zip entry 'E2.BAP'.")) << m_log.str();
    EXPECT_FALSE(logged("E9.BAP")) << m_log.str();
    EXPECT_EQ(treeBelow(m_target), installed);
  }
}

// A folder left by an unpack that was cut short (its host killed) goes with
// the next unpack into the same chart directory; one whose host still runs
// (another host installing into the same folder) stays as it is.
TEST_F(ExtractZipFilesTest, OnlyUnpackingFoldersOfHostsThatNoLongerRunAreRemoved) {
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  ASSERT_GT(gone, 0);
  ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
  const std::string running = ".kav-unpack-" + std::to_string(getppid()) + "-Ef34Gh";
  const std::string left[] = {".kav-unpack-Ab12Cd",
                              ".kav-unpack-" + std::to_string(gone) + "-Ab12Cd"};
  for (const std::string &folder : {left[0], left[1], running}) {
    fs::create_directories(m_target / folder);
    std::ofstream(m_target / folder / "A0.BAP") << "half checked";
  }
  ASSERT_TRUE(extract(kavtest::ZipBuilder().file("A1.BAP", "one")));
  EXPECT_EQ(filesWritten(), (std::vector<std::string>{"install/SET1/" + running + "/A0.BAP",
                                                      "install/SET1/A1.BAP"}));
}

// A set folder that another user planted in a shared install folder as a
// link into this user's files: nothing is written through it.
TEST_F(ExtractZipFilesTest, ATargetThatIsALinkIsNotUsed) {
  const fs::path own = m_root / "own";
  fs::create_directories(own);
  std::ofstream(own / "index.xml") << "mine";
  fs::remove_all(m_target);
  fs::create_directory_symlink(own, m_target);
  std::ofstream(m_root / "archive.BZB", std::ios::binary)
      << kavtest::ZipBuilder().file("index.xml", "vendor's").file("A1.BAP", "one").bytes();
  EXPECT_EQ(unzipArchive((m_root / "archive.BZB").string(), m_target.string()),
            UnzipOutcome::Refused);
  EXPECT_TRUE(logged("Can not use directory '" + m_target.string() +
                     "': it is a link or not this user's."))
      << m_log.str();
  EXPECT_EQ(treeBelow(own), (std::map<std::string, std::string>{{"index.xml", "mine"}}));
}

// A deflated entry whose headers both say 10 bytes and whose data inflates
// to 200,000: libzip reads it all, so the unpacking counts for itself.
TEST_F(ExtractZipFilesTest, AnEntryHoldingMoreThanItDeclaresIsRefused) {
  const fs::path archive = m_root / "archive.BZB";
  const std::string command =
      "python3 -c 'import struct, sys, zipfile\n"
      "zipfile.ZipFile(sys.argv[1], \"w\", zipfile.ZIP_DEFLATED).writestr(\"A1.BAP\", "
      "bytes(200000))\n"
      "b = bytearray(open(sys.argv[1], \"rb\").read())\n"
      "struct.pack_into(\"<I\", b, 22, 10)\n"
      "struct.pack_into(\"<I\", b, b.find(b\"PK\\x01\\x02\") + 24, 10)\n"
      "open(sys.argv[1], \"wb\").write(b)' '" +
      archive.string() + "'";
  if (std::system(command.c_str()) != 0) GTEST_SKIP() << "no python3 to write the archive";
  EXPECT_EQ(unzipArchive(archive.string(), m_target.string()), UnzipOutcome::Refused);
  EXPECT_TRUE(
      logged("Can not read zip entry 'A1.BAP': it holds more than the 10 bytes it declares."))
      << m_log.str();
  EXPECT_TRUE(filesWritten().empty());
}

// A deflated archive written by Python's zipfile, then patched: `entries` is
// a Python list of (name, data) pairs, `patch` statements on the bytes `b`
// where `c` is the offset of the first central header.
bool writePythonZip(const fs::path &archive, const std::string &entries, const std::string &patch) {
  const fs::path script = archive.parent_path() / "make_zip.py";
  std::ofstream(script) << "import struct, sys, zipfile\n"
                        << "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                        << "    for name, data in " << entries << ":\n"
                        << "        z.writestr(name, data)\n"
                        << "b = bytearray(open(sys.argv[1], 'rb').read())\n"
                        << "c = b.find(b'PK\\x01\\x02')\n"
                        << patch << "\n"
                        << "open(sys.argv[1], 'wb').write(b)\n";
  return std::system(("python3 '" + script.string() + "' '" + archive.string() + "'").c_str()) == 0;
}

// Deflated entries just within and just beyond the size inflated in one
// call: each as the test wrote it.
TEST_F(ExtractZipFilesTest, DeflatedEntriesOnBothSidesOfTheWholeEntryBound) {
  const fs::path archive = m_root / "archive.BZB";
  const std::string chart = "bytes(i * 7919 % 251 for i in range(4 << 20))";
  if (!writePythonZip(archive,
                      "[('WHOLE.BAP', " + chart + "), ('STREAMED.BAP', " + chart + " + b'z')]", ""))
    GTEST_SKIP() << "no python3 to write the archive";
  ASSERT_EQ(unzipArchive(archive.string(), m_target.string(), 2), UnzipOutcome::Installed)
      << m_log.str();
  std::string expected(4 << 20, '\0');
  for (size_t i = 0; i < expected.size(); ++i) expected[i] = static_cast<char>(i * 7919 % 251);
  EXPECT_TRUE(readFile(m_target / "WHOLE.BAP") == expected);
  EXPECT_TRUE(readFile(m_target / "STREAMED.BAP") == expected + "z");
}

// Python statements that set every entry's size, in its local and central
// header, to SIZE; the central headers are found from the end record, as
// random entry data may hold their signature.
std::string patchAllSizes(const std::string &size) {
  return "z = zipfile.ZipFile(sys.argv[1])\n"
         "locals = [i.header_offset for i in z.infolist()]\n"
         "z.close()\n"
         "p = struct.unpack_from('<I', b, len(b) - 6)[0]\n"
         "for o in locals:\n"
         "    struct.pack_into('<I', b, o + 22, " + size + ")\n"
         "    struct.pack_into('<I', b, p + 24, " + size + ")\n"
         "    p += 46 + sum(struct.unpack_from('<HHH', b, p + 28))";
}

// Deflated entries whose data and headers disagree: refused whole, as the
// streaming reader refuses them. Header fields of the first entry: checksum
// at 14 (local) and c + 16 (central), size at 22 and c + 24. Entries over
// kWholeEntryBytes take the streaming path, the others the one-call inflate.
TEST_F(ExtractZipFilesTest, DamagedDeflatedEntriesAreRefused) {
  const std::string small = "[('A1.BAP', bytes(range(256)) * 1000)]";
  // 5,120,000 bytes: streamed.
  const std::string large = "[('A1.BAP', bytes(range(256)) * 20000)]";
  // 46 MiB of data that does not deflate, so that the archive is large
  // enough for the ratio rule to let 4 GiB through.
  const std::string random =
      "[(n, __import__('random').Random(n).randbytes(23 << 20)) for n in ('A1.BAP', 'A2.BAP')]";
  const struct {
    const char *label;
    std::string entries;
    std::string patch;
    UnzipOutcome outcome;
    const char *line;
  } cases[] = {
      {"checksum", small,
       "struct.pack_into('<I', b, 14, 0x12345678); struct.pack_into('<I', b, c + 16, "
       "0x12345678)",
       UnzipOutcome::Failed, "Can not read zip entry 'A1.BAP'."},
      {"size one more than the data holds", small,
       "struct.pack_into('<I', b, 22, 256001); struct.pack_into('<I', b, c + 24, 256001)",
       UnzipOutcome::Failed, "Can not read zip entry 'A1.BAP'."},
      {"size one less than the data holds", small,
       "struct.pack_into('<I', b, 22, 255999); struct.pack_into('<I', b, c + 24, 255999)",
       UnzipOutcome::Refused,
       "Can not read zip entry 'A1.BAP': it holds more than the 255999 bytes it declares."},
      {"size one more than a streamed entry holds", large,
       "struct.pack_into('<I', b, 22, 5120001); struct.pack_into('<I', b, c + 24, 5120001)",
       UnzipOutcome::Failed, "Can not read zip entry 'A1.BAP'."},
      {"size one less than a streamed entry holds", large,
       "struct.pack_into('<I', b, 22, 5119999); struct.pack_into('<I', b, c + 24, 5119999)",
       UnzipOutcome::Refused,
       "Can not read zip entry 'A1.BAP': it holds more than the 5119999 bytes it declares."},
      {"a byte of the deflated data", small, "b[30 + 6 + 40] ^= 0x5a", UnzipOutcome::Failed,
       "Can not read zip entry 'A1.BAP'."},
      // 2 x (2 GiB + 1): past the 4 GiB bound, within 100 times the archive.
      {"sizes over 4 GiB in all", random, patchAllSizes("0x80000001"), UnzipOutcome::Refused,
       "it would unpack to 4294967298 bytes."},
  };
  const fs::path archive = m_root / "archive.BZB";
  for (const auto &c : cases) {
    SCOPED_TRACE(c.label);
    m_log.str("");
    if (!writePythonZip(archive, c.entries, c.patch))
      GTEST_SKIP() << "no python3 to write the archive";
    EXPECT_EQ(unzipArchive(archive.string(), m_target.string()), c.outcome);
    EXPECT_TRUE(logged(c.line)) << m_log.str();
    EXPECT_TRUE(filesWritten() == std::vector<std::string>{"make_zip.py"});
  }
}

// Archives of the 64-bit extension install as the classic ones do: one the
// test writes field by field (stored and deflated entries with their extra
// fields, and the extension's end records), one of the common tool told to
// write it, and one of Python's own writer told to.
TEST_F(ExtractZipFilesTest, Zip64ArchivesInstall) {
  RawZip zip;
  zip.entries = {{"A1.BAP", "chart one"}, {"maps/", "", 040755}, {"maps/A2.BAP", "chart two"}};
  for (RawEntry &e : zip.entries) e.zip64 = true;
  zip.entries[2].deflated = true;
  zip.zip64End = true;
  std::ofstream(m_root / "archive.BZB", std::ios::binary) << zip.bytes();
  ASSERT_EQ(unzipArchive((m_root / "archive.BZB").string(), m_target.string()),
            UnzipOutcome::Installed)
      << m_log.str();
  EXPECT_EQ(readFile(m_target / "A1.BAP"), "chart one");
  EXPECT_EQ(readFile(m_target / "maps" / "A2.BAP"), "chart two");
}

TEST_F(ExtractZipFilesTest, Zip64ArchivesOfTheCommonToolsInstall) {
  const fs::path source = m_root / "source";
  fs::create_directories(source);
  std::string chart;
  for (int i = 0; i < 20000; ++i) chart += "row " + std::to_string(i * 7919 % 1000) + "\n";
  std::ofstream(source / "A1.BAP") << chart;
  const struct {
    const char *tool;
    std::string command;
  } tools[] = {
      {"zip -fz", "cd '" + source.string() + "' && zip -q -fz ../archive.BZB A1.BAP"},
      {"python zipfile force_zip64",
       "cd '" + source.string() +
           "' && python3 -c 'import zipfile\n"
           "with zipfile.ZipFile(\"../archive.BZB\", \"w\", zipfile.ZIP_DEFLATED) as z:\n"
           "    with z.open(\"A1.BAP\", \"w\", force_zip64=True) as f:\n"
           "        f.write(open(\"A1.BAP\", \"rb\").read())'"},
  };
  for (const auto &t : tools) {
    SCOPED_TRACE(t.tool);
    fs::remove(m_root / "archive.BZB");
    fs::remove(m_target / "A1.BAP");
    if (std::system(t.command.c_str()) != 0) GTEST_SKIP() << "no " << t.tool;
    const std::string bytes = readFile(m_root / "archive.BZB");
    ASSERT_NE(bytes.find(std::string("\x01\x00", 2)), std::string::npos);
    EXPECT_EQ(unzipArchive((m_root / "archive.BZB").string(), m_target.string()),
              UnzipOutcome::Installed)
        << m_log.str();
    EXPECT_TRUE(readFile(m_target / "A1.BAP") == chart);
  }
}

// While one large entry is written the caller hears of it again and again,
// so that its page can run: not once before a wait for the whole entry.
// Stored, a quarter GiB takes many of the 20 ms slices to copy on any disk.
TEST_F(ExtractZipFilesTest, TheCallerHearsOfALargeEntryWhileItIsWritten) {
  RawZip zip;
  zip.entries = {{"BIG.BAP", std::string(256 << 20, 'c')}, {"A1.BAP", "chart one"}};
  std::ofstream(m_root / "archive.BZB", std::ios::binary) << zip.bytes();
  std::vector<size_t> heard;
  UnpackRequest request;
  request.fileStarted = [&](const wxString &, size_t position, size_t) {
    heard.push_back(position);
  };
  ASSERT_EQ(unzipArchive((m_root / "archive.BZB").string(), m_target.string(), 1, request),
            UnzipOutcome::Installed)
      << m_log.str();
  EXPECT_GE(std::count(heard.begin(), heard.end(), 0u), 2) << "heard once, then waited";
  EXPECT_EQ(heard.back(), 1u);
  EXPECT_EQ(fs::file_size(m_target / "BIG.BAP"), 256u << 20);
}

// Another host of the same user puts its own archive, another set's, under
// the name of this one's just after the checks: the files written are still
// those of the archive that was checked, read through its open descriptor.
TEST_F(ExtractZipFilesTest, TheArchiveCheckedIsTheArchiveUnpacked) {
  const fs::path archive = m_root / "archive.BZB", other = m_root / "other.BZB";
  kavtest::ZipBuilder().file("A1.BAP", "chart of set one").write(archive.string());
  kavtest::ZipBuilder().file("A1.BAP", "chart of set two").write(other.string());
  bool swapped = false;
  UnpackRequest request;
  request.cancelled = [&] {
    if (!swapped) swapped = std::rename(other.c_str(), archive.c_str()) == 0;
    return false;
  };
  ASSERT_EQ(unzipArchive(archive.string(), m_target.string(), 1, request),
            UnzipOutcome::Installed)
      << m_log.str();
  ASSERT_TRUE(swapped);
  EXPECT_EQ(readFile(m_target / "A1.BAP"), "chart of set one");
}

// A streamed entry (past the size inflated whole) that holds less than its
// headers declare, its checksum right: refused as a small one is.
TEST_F(ExtractZipFilesTest, AStreamedEntryShorterThanItDeclaresIsRefused) {
  const fs::path archive = m_root / "archive.BZB";
  if (!writePythonZip(archive, "[('A1.BAP', bytes(i * 7919 % 251 for i in range(5 << 20)))]",
                      "struct.pack_into('<I', b, 22, 50 << 20); "
                      "struct.pack_into('<I', b, c + 24, 50 << 20)"))
    GTEST_SKIP() << "no python3 to write the archive";
  EXPECT_EQ(unzipArchive(archive.string(), m_target.string()), UnzipOutcome::Failed);
  EXPECT_TRUE(logged("Can not read zip entry 'A1.BAP'.")) << m_log.str();
  EXPECT_TRUE(filesWritten() == std::vector<std::string>{"make_zip.py"});
}

}  // namespace
