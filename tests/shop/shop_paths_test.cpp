// Addresses and paths the shop builds from service data: path segments
// percent-encoded by hand-written expectations, and chart directories
// compared with the host's component by component.
#include "shop_paths.h"

#include <gtest/gtest.h>

#include "url_encoding.h"

namespace {

// Each row pairs a text with its expected encoding, so a failure points at one rule. Letters,
// digits, "-_.~" and the punctuation a path segment may hold pass unchanged. Other characters
// become one %XX per UTF-8 byte, which is why the single letter in "K\xC3\xB8ge" yields %C3%B8.
TEST(PathSegmentEncoding, EncodesWhatASegmentCannotHold) {
  const struct {
    const char *text;  // UTF-8
    // Literal encodes every percent sign, so "A%20B" becomes "A%2520B". AlreadyEncoded keeps one
    // that two hex digits follow, judged sign by sign: in "%zz%4a" the first becomes %25 and the
    // second stays.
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

// A shared run of characters is not enough: "/x/pref/in" holds "/x/pref/in/SET1" but not
// "/x/pref/inst". Doubled and trailing slashes don't count, case does, and a relative or empty
// host directory holds nothing here.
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

}  // namespace
