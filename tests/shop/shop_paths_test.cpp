// Addresses and paths the shop builds from service data: path segments
// percent-encoded by hand-written expectations, and chart directories
// compared with the host's component by component.
#include "shop_paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "url_encoding.h"

namespace {

// In Literal mode each percent sign is data, so "A%20B" becomes "A%2520B". In AlreadyEncoded mode
// a percent sign followed by two hex digits is kept and any other becomes %25: "%zz%4a" gives
// "%25zz%4a". Letters beyond ASCII are encoded one UTF-8 byte at a time.
TEST(PathSegmentEncoding, EncodesWhatASegmentCannotHold) {
  const struct {
    const char *text;  // UTF-8
    PercentSigns percent;
    const char *encoded;
  } cases[] = {
      {"SKU-1_a.b~c", PercentSigns::Literal, "SKU-1_a.b~c"},
      {"Chart Set", PercentSigns::Literal, "Chart%20Set"},
      {"K\xC3\xB8ge", PercentSigns::Literal, "K%C3%B8ge"},
      {"a?b#c/d", PercentSigns::Literal, "a%3Fb%23c%2Fd"},
      {"B(1)'x'!$&+,;=:@", PercentSigns::Literal, "B(1)'x'!$&+,;=:@"},
      {"50%", PercentSigns::Literal, "50%25"},
      {"A%20B", PercentSigns::Literal, "A%2520B"},
      {"D%20E.zip", PercentSigns::AlreadyEncoded, "D%20E.zip"},
      {"B%281%29.zip", PercentSigns::AlreadyEncoded, "B%281%29.zip"},
      {"D E.zip", PercentSigns::AlreadyEncoded, "D%20E.zip"},
      {"100%.zip", PercentSigns::AlreadyEncoded, "100%25.zip"},
      {"%4", PercentSigns::AlreadyEncoded, "%254"},
      {"%zz%4a", PercentSigns::AlreadyEncoded, "%25zz%4a"},
      {"\"<>\\^`{|}", PercentSigns::AlreadyEncoded, "%22%3C%3E%5C%5E%60%7B%7C%7D"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(encodePathSegment(wxString::FromUTF8(c.text), c.percent), c.encoded);
  }
}

// A plain prefix test would wrongly accept "/x/pref/inst" below "/x/pref/in". Doubled and trailing
// slashes make no difference, case does, and an empty or relative host directory holds no absolute
// path.
TEST(ChartDirectoryComparison, WholeComponentsOnly) {
  const struct {
    const char *hostDir;
    const char *chartDir;
    bool holds;
  } cases[] = {
      {"/x/pref/in", "/x/pref/in", true},  // the same directory
      {"/x/pref/in", "/x/pref/in/SET1", true},
      {"/x/pref/in/", "/x/pref/in/SET1", true},
      {"/x/pref//in", "/x/pref/in/SET1/", true},
      {"/x/pref", "/x/pref/in/SET1", true},
      {"/", "/x/SET1", true},
      {"/x/pref/in", "/x/pref/inst", false},
      {"/x/pref/in", "/x/pref/inst/SET1", false},
      {"/x/pref/in/SET1", "/x/pref/in", false},
      {"/x/Pref", "/x/pref/SET1", false},
      {"x/pref", "/x/pref/SET1", false},
      {"", "/x/pref/SET1", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.hostDir) + " holds " + c.chartDir);
    EXPECT_EQ(isSameOrBelow(c.hostDir, c.chartDir), c.holds);
  }
}

// A folder of another user is not the plug-in's to take, private or open:
// it is refused, and neither its mode nor what it holds is touched.
TEST(EnsureDirectory, AFolderOfAnotherUserIsRefusedAndLeftAsItIs) {
  namespace fs = std::filesystem;
  // mkdtemp replaces the X characters in place, so it needs this string's own writable buffer, and
  // base holds the real path afterwards.
  std::string base = (fs::temp_directory_path() / "kav-paths-XXXXXX").string();
  ASSERT_NE(mkdtemp(base.data()), nullptr);
  // The destructor removes the tree on each way out, including the early returns made by a failed
  // ASSERT or by the skip below.
  const struct Removed {
    std::string path;
    ~Removed() { fs::remove_all(path); }
  } removed{base};
  const fs::path theirs = fs::path(base) / "theirs", kept = theirs / "kept";
  ASSERT_TRUE(fs::create_directory(theirs));
  std::ofstream(kept) << "theirs";
  // Must be a uid other than the one the process runs under, or the folder would count as its own.
  const uid_t other = geteuid() == 65534 ? 65533 : 65534;
  // Giving a folder away takes privileges an ordinary user lacks, so the test is skipped there
  // instead of failing.
  if (chown(theirs.c_str(), other, other) != 0)
    GTEST_SKIP() << "cannot give a folder to uid " << other << " here: " << std::strerror(errno);
  for (const mode_t mode : {mode_t(0700), mode_t(0777)}) {
    for (const TakenBack takenBack : {TakenBack::KeepContents, TakenBack::Empty}) {
      SCOPED_TRACE(std::string(mode == 0700 ? "private" : "open to all") +
                   (takenBack == TakenBack::Empty ? ", emptied" : ", kept"));
      // The mode is set afresh on each pass, so all four combinations start from a known state.
      ASSERT_EQ(chmod(theirs.c_str(), mode), 0);
      EXPECT_FALSE(ensureDirectory(theirs.string(), takenBack));
      struct stat info;
      // lstat examines the path itself, so a link put in the folder's place would not pass for it.
      ASSERT_EQ(lstat(theirs.c_str(), &info), 0);
      // The mask drops the file type and keeps the permission, set-id and sticky bits.
      EXPECT_EQ(info.st_mode & 07777, mode);
      EXPECT_EQ(info.st_uid, other);
      EXPECT_TRUE(fs::exists(kept));
    }
  }
}

}  // namespace
