// Merging account replies into the chart-set list, decoding product data and
// turning service status codes into results and messages.
#include <gtest/gtest.h>
#include <wx/base64.h>

#include "account_client.h"
#include "shop_config.h"
#include "shop_host_env.h"

namespace {

using kavtest::ShopHost;

// The text goes in by pointer and length, so its size and not a terminating zero decides how much
// is encoded.
std::string base64(const std::string &text) {
  return std::string(wxBase64Encode(text.data(), text.size()).utf8_str());
}

// Builds the text content of a product element: a one-entry maplibs document, Base64-encoded. The
// attributes are pasted in unescaped, so a caller can leave one out or write a character reference
// into one.
std::string maplib(const std::string &attributes) {
  return base64("<?xml version=\"1.0\"?><maplibs><maplib " + attributes + "/></maplibs>");
}

// The children are pasted in as they are, so a test chooses the number and order of status and
// account elements, or leaves them out.
std::string reply(const std::string &children) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><response>" + children + "</response>";
}

// Values are not escaped here. A SKU written with a character reference such as &#10; therefore
// reaches the parser as that reference and becomes a real line break there. The purchase URL is
// derived from the SKU, so two products with different SKUs also differ in their URL.
std::string product(const std::string &sku, const std::string &name, const std::string &data) {
  return "<product product_sku=\"" + sku + "\" product_name=\"" + name +
         "\" product_type=\"chartset\" purchase_url=\"https://shop/" + sku + "\">" + data +
         "</product>";
}

// The basedir has no final slash on purpose: tests that use this data expect baseURL to end in
// one, added during decoding.
const std::string kSet1Data =
    maplib("code=\"SET1\" basedir=\"https://v/sets/SET1\" index=\"https://v/sets/SET1/index.xml\"");

// The chart list is global, and the tests check its exact size and index into it, so each one
// depends on starting from the state that SetUp restores.
class AccountParseTest : public ::testing::Test {
 protected:
  void SetUp() override { ShopHost::instance().reset(); }
};

TEST_F(AccountParseTest, ProductsAreAppendedWithDecodedData) {
  // The return value is the status code as text. Turning it into a number or a message is left to
  // reportServiceStatus.
  const wxString status = parseAccountResponse(reply("<status status-code=\"200\"/><account>" +
                                                     product("S1", "Set one", kSet1Data) +
                                                     product("S2", "Set two", "") + "</account>"));
  EXPECT_EQ("200", status);
  ASSERT_EQ(2u, g_ChartArray().size());
  const itemChart &first = *g_ChartArray()[0];
  EXPECT_EQ("S1", first.productSKU);
  EXPECT_EQ("Set one", first.productName);
  EXPECT_EQ("chartset", first.productType);
  EXPECT_EQ("https://shop/S1", first.purchaseURL);
  EXPECT_EQ("SET1", first.chartSetCode);
  EXPECT_EQ("https://v/sets/SET1/", first.baseURL);
  EXPECT_EQ("https://v/sets/SET1/index.xml", first.indexURL);
  // The second product has no text, so there is nothing to decode and its location fields stay
  // empty; the first product's values must not leak into it.
  EXPECT_TRUE(g_ChartArray()[1]->productData.empty());
  EXPECT_TRUE(g_ChartArray()[1]->baseURL.empty());
}

TEST_F(AccountParseTest, StatusOnlyLeavesListUnchanged) {
  auto kept = std::make_shared<itemChart>("OLD");
  g_ChartArray().push_back(kept);
  EXPECT_EQ("200", parseAccountResponse(reply("<status status-code=\"200\"/>")));
  ASSERT_EQ(1u, g_ChartArray().size());
  // Compares the shared pointers, not the contents: the very same object must still be in the
  // list.
  EXPECT_EQ(kept, g_ChartArray()[0]);
  EXPECT_EQ(0, reportServiceStatus("200", false));
}

// The last status element counts, even with another element between the two. A missing code gives
// an empty string, and a code that is no number is passed through as text. Input that does not
// parse as XML, the empty string included, yields "50".
TEST_F(AccountParseTest, StatusCodeCases) {
  struct Case {
    std::string body;
    std::string expected;
  } cases[] = {
      {reply("<status status-code=\"403\"/><status status-code=\"200\"/>"), "200"},
      {reply("<status status-code=\"200\"/><other/><status status-code=\"403\"/>"), "403"},
      {reply("<status/>"), ""},
      {reply("<account/>"), ""},
      {reply("<status status-code=\"abc\"/>"), "abc"},
      {"<?xml version=\"1.0\"?><a><unclosed>", "50"},
      {"not xml at all", "50"},
      {"", "50"},
  };
  // The body is streamed into the failure message because the cases have no titles of their own.
  for (const Case &c : cases) EXPECT_EQ(c.expected, parseAccountResponse(c.body)) << c.body;
}

// A product whose SKU is already listed updates that entry. The fields the reply describes are
// overwritten, while the install location and chart directory, which the reply does not carry,
// must survive.
TEST_F(AccountParseTest, ExistingSkuUpdatedInPlace) {
  auto existing = std::make_shared<itemChart>("S1");
  existing->productName = "Old name";
  existing->purchaseURL = "https://old";
  existing->installLocation = "/charts";
  existing->chartDir = "/charts/SET1";
  g_ChartArray().push_back(existing);

  parseAccountResponse(reply("<account><product product_sku=\"S1\" product_name=\"New name\">" +
                             kSet1Data + "</product></account>"));
  ASSERT_EQ(1u, g_ChartArray().size());
  // Holders of the old shared pointer must see the new values, so the entry may not be replaced by
  // a new object.
  EXPECT_EQ(existing, g_ChartArray()[0]);
  EXPECT_EQ("New name", existing->productName);
  EXPECT_EQ("", existing->purchaseURL);  // overwritten also with an empty value
  EXPECT_EQ("/charts", existing->installLocation);
  EXPECT_EQ("/charts/SET1", existing->chartDir);
  EXPECT_EQ("SET1", existing->chartSetCode);
}

// An empty SKU is accepted as a value like another: the product is stored, and findChartBySKU
// finds it at index 0.
TEST_F(AccountParseTest, SeveralAccountsAreAllReadAndEmptySkuIsKept) {
  parseAccountResponse(reply("<account>" + product("", "No SKU", "") + "</account><account>" +
                             product("S9", "Nine", "") + "</account>"));
  ASSERT_EQ(2u, g_ChartArray().size());
  EXPECT_EQ("", g_ChartArray()[0]->productSKU);
  EXPECT_EQ("S9", g_ChartArray()[1]->productSKU);
  EXPECT_EQ(0, findChartBySKU(""));
}

// An error status does not stop the merge. The two products have different SKUs but the same name,
// and of such a pair the earlier entry remains.
TEST_F(AccountParseTest, ProductsMergedEvenWithErrorStatusAndDuplicatesPurged) {
  EXPECT_EQ("403", parseAccountResponse(reply("<status status-code=\"403\"/><account>" +
                                              product("S1", "Same", "") +
                                              product("S2", "Same", "") + "</account>")));
  ASSERT_EQ(1u, g_ChartArray().size());
  EXPECT_EQ("S1", g_ChartArray()[0]->productSKU);
}

TEST_F(AccountParseTest, ProductWithoutTextKeepsEarlierLocations) {
  auto chart = std::make_shared<itemChart>("S1");
  chart->productData = wxString::FromUTF8(kSet1Data.c_str());
  // Decodes the data once beforehand, so the record holds real locations that the reply without
  // text could wrongly clear.
  parseProductData(*chart);
  g_ChartArray().push_back(chart);
  parseAccountResponse(reply("<account><product product_sku=\"S1\"/></account>"));
  // The raw data is overwritten with the empty text, but the fields decoded from it earlier are
  // kept. Clearing them too would lose the chart set's addresses after such a reply.
  EXPECT_TRUE(chart->productData.empty());
  EXPECT_EQ("SET1", chart->chartSetCode);
  EXPECT_EQ("https://v/sets/SET1/", chart->baseURL);
  EXPECT_EQ("https://v/sets/SET1/index.xml", chart->indexURL);
}

TEST_F(AccountParseTest, SkuThatWouldLeaveItsDirectoryIsLeftOut) {
  // Covers both kinds of separator and the bare parent directory. Four of the five products are
  // refused, each on its own, so the good one at the end is still read.
  parseAccountResponse(reply("<account>" + product("../up", "Bad", "") + product("a/b", "Bad", "") +
                             product("..", "Bad", "") + product("a\\b", "Bad", "") +
                             product("S1", "Good", "") + "</account>"));
  ASSERT_EQ(1u, g_ChartArray().size());
  EXPECT_EQ("S1", g_ChartArray()[0]->productSKU);
  EXPECT_TRUE(ShopHost::instance().log().containsPart("refused product SKU '../up'"));
}

// A SKU with a line break would come back from the configuration as another
// key; a code with one would become a folder name.
TEST_F(AccountParseTest, SkuOrCodeWithAControlCharacterIsLeftOut) {
  // The control characters are written as references because XML turns a literal line break or tab
  // inside an attribute into a space; only a reference delivers the character itself to the code
  // under test.
  parseAccountResponse(reply("<account>" + product("SKU1&#10;SKU9=Evil;/victim;", "Bad", "") +
                             product("TAB&#9;", "Bad", "") +
                             product("S2", "Code",
                                     maplib("code=\"SET&#13;2\" basedir=\"https://v/\" "
                                            "index=\"https://v/i.xml\"")) +
                             product("S1", "Good", "") + "</account>"));
  ASSERT_EQ(2u, g_ChartArray().size());
  // S2 has an acceptable SKU, so the product stays. Only its maplib is refused, and as a whole:
  // the index address is left empty along with the code.
  EXPECT_EQ("S2", g_ChartArray()[0]->productSKU);
  EXPECT_TRUE(g_ChartArray()[0]->chartSetCode.empty());
  EXPECT_TRUE(g_ChartArray()[0]->indexURL.empty());
  EXPECT_EQ("S1", g_ChartArray()[1]->productSKU);
  // The line break shows up as a question mark, so a refused SKU cannot start a log line of its
  // own.
  EXPECT_TRUE(ShopHost::instance().log().containsPart("refused product SKU 'SKU1?SKU9=Evil"));
}

// A name of megabytes, and more products than any account holds: the name
// is cut (before a character) and the products beyond the bound are left
// out, each with a log line naming what was cut.
TEST_F(AccountParseTest, LongAttributesAndManyProductsAreCut) {
  // Two bytes for the accented letter plus 3 * 1048576 make 3145730 bytes, the size the log line
  // below must report.
  const std::string longName = "\xc3\xa9" + std::string(3 << 20, 'n');
  // The prefix has 13 bytes, so the whole URL has 5013, again the number expected in the log.
  const std::string longUrl = "https://shop/" + std::string(5000, 'u');
  std::string account = "<account>" + product("S1", longName, "");
  account += "<product product_sku=\"S2\" purchase_url=\"" + longUrl + "\"/>";
  // A SKU that is too long is refused, not cut like a name or URL. The product still counts
  // towards the limit of ten thousand.
  account += "<product product_sku=\"" + std::string(2000, 's') + "\" product_name=\"Long\"/>";
  // Adds 9999 products, which with the three above makes 10002. The first 10000 are S1, S2, the
  // long SKU and S3 to S9999. Without the refused one 9999 remain, and S10000 and S10001 are never
  // taken in.
  for (int i = 3; i <= 10001; ++i)
    account += "<product product_sku=\"S" + std::to_string(i) + "\" product_name=\"N" +
               std::to_string(i) + "\"/>";
  parseAccountResponse(reply(account + "</account>"));
  // Ten thousand products read, the one with the long SKU among them.
  ASSERT_EQ(9999u, g_ChartArray().size());
  EXPECT_EQ("S1", g_ChartArray()[0]->productSKU);
  EXPECT_EQ(wxString::FromUTF8(longName.substr(0, 1024)), g_ChartArray()[0]->productName);
  EXPECT_EQ(wxString(longUrl.substr(0, 1024)), g_ChartArray()[1]->purchaseURL);
  EXPECT_EQ("S9999", g_ChartArray().back()->productSKU);
  const kavtest::LogRecorder &log = ShopHost::instance().log();
  EXPECT_TRUE(log.containsPart("kav_pi: product_name of 'S1' (3145730 bytes) cut to 1024 bytes"));
  EXPECT_TRUE(log.containsPart("kav_pi: purchase_url of 'S2' (5013 bytes) cut to 1024 bytes"));
  EXPECT_TRUE(log.containsPart("kav_pi: refused product SKU of 2000 bytes"));
  EXPECT_TRUE(
      log.containsPart("kav_pi: the account lists more than 10000 products; the rest are left out"));
}

// One maplib decoding case: the Base64 text to decode and the three fields expected afterwards.
// The title also becomes part of the test's name.
struct ProductDataCase {
  const char *title;
  std::string data;
  const char *code;
  const char *baseURL;
  const char *indexURL;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the title for a failing
// parameter instead of the whole structure.
void PrintTo(const ProductDataCase &c, std::ostream *os) { *os << c.title; }

// Deriving from the fixture keeps its SetUp, so the parameterised cases start from the same reset
// state as the plain tests.
class ProductDataTest : public AccountParseTest,
                        public ::testing::WithParamInterface<ProductDataCase> {};

TEST_P(ProductDataTest, DecodesMaplib) {
  itemChart chart("S");
  // The fields are filled beforehand so that refused data can be told from data that decodes to
  // nothing: a refusal leaves "PREV", while an accepted maplib without a code gives an empty
  // string.
  chart.chartSetCode = "PREV";
  chart.baseURL = "https://prev/";
  chart.indexURL = "https://prev/index.xml";
  chart.productData = wxString::FromUTF8(GetParam().data.c_str());
  parseProductData(chart);
  EXPECT_EQ(GetParam().code, chart.chartSetCode);
  EXPECT_EQ(GetParam().baseURL, chart.baseURL);
  EXPECT_EQ(GetParam().indexURL, chart.indexURL);
}

// Spreads blanks and line breaks through the text at three unrelated intervals. For "abcdefghij" a
// space follows d (index 3), a CR LF follows f (index 5), and a line feed with a space follows i
// (index 8).
std::string withBlanks(const std::string &text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    out += text[i];
    if (i % 7 == 3) out += " ";
    if (i % 11 == 5) out += "\r\n";
    if (i % 13 == 8) out += "\n ";
  }
  return out;
}

// Index and basedir are both required, the code is not. With several maplib elements the last one
// decides, even if it is incomplete: it then cancels an earlier complete one and nothing changes.
// Titles must be unique and made of letters and digits, since they form the test names.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProductDataTest,
    ::testing::Values(
        ProductDataCase{"BasedirGetsSlash",
                        maplib("code=\"C\" basedir=\"https://b/x\" index=\"https://b/i.xml\""), "C",
                        "https://b/x/", "https://b/i.xml"},
        ProductDataCase{"BasedirWithSlashKept",
                        maplib("code=\"C\" basedir=\"https://b/x/\" index=\"https://b/i.xml\""),
                        "C", "https://b/x/", "https://b/i.xml"},
        ProductDataCase{"EmptyCodeAccepted",
                        maplib("basedir=\"https://b/x\" index=\"https://b/i.xml\""), "",
                        "https://b/x/", "https://b/i.xml"},
        ProductDataCase{
            "BlanksAndLineBreaksSkipped",
            withBlanks(maplib("code=\"C\" basedir=\"https://b/x\" index=\"https://b/i.xml\"")), "C",
            "https://b/x/", "https://b/i.xml"},
        ProductDataCase{"WithoutIndexChangesNothing", maplib("code=\"C\" basedir=\"https://b/x/\""),
                        "PREV", "https://prev/", "https://prev/index.xml"},
        ProductDataCase{"WithoutBasedirChangesNothing",
                        maplib("code=\"C\" index=\"https://b/i.xml\""), "PREV", "https://prev/",
                        "https://prev/index.xml"},
        ProductDataCase{
            "LaterMaplibCounts",
            base64("<m><maplib code=\"A\" basedir=\"https://a\" index=\"https://a/i\"/>"
                   "<maplib code=\"B\" basedir=\"https://b\" index=\"https://b/i\"/></m>"),
            "B", "https://b/", "https://b/i"},
        ProductDataCase{"LaterMaplibWithoutIndexWins",
                        base64("<m><maplib code=\"A\" basedir=\"https://a\" index=\"https://a/i\"/>"
                               "<maplib code=\"B\" basedir=\"https://b\"/></m>"),
                        "PREV", "https://prev/", "https://prev/index.xml"},
        ProductDataCase{"NotBase64", "%%%not base64***", "PREV", "https://prev/",
                        "https://prev/index.xml"},
        ProductDataCase{"Base64OfNonXml", base64("plain words"), "PREV", "https://prev/",
                        "https://prev/index.xml"},
        ProductDataCase{
            "CodeWithSeparatorRefused",
            maplib("code=\"../../etc\" basedir=\"https://b/x\" index=\"https://b/i.xml\""), "PREV",
            "https://prev/", "https://prev/index.xml"},
        ProductDataCase{"DotCodeRefused",
                        maplib("code=\".\" basedir=\"https://b/x\" index=\"https://b/i.xml\""),
                        "PREV", "https://prev/", "https://prev/index.xml"}),
    [](const auto &info) { return std::string(info.param.title); });

TEST_F(AccountParseTest, BlanksAreRemovedFromTheField) {
  itemChart chart("S");
  chart.productData = "QUJD RA==\r\n";
  parseProductData(chart);
  // The cleaned text is written back to productData, so decoding also changes the stored field and
  // not just a local copy.
  EXPECT_EQ("QUJDRA==", chart.productData);
}

// The code is the text parseAccountResponse would return; the result is the number
// reportServiceStatus makes of it.
struct StatusCase {
  const char *code;
  int result;
  const char *message;  // null: no message box
};

TEST_F(AccountParseTest, ReportServiceStatusResultsAndMessages) {
  // Empty, "200" and non-numeric codes count as success and give 0. The other codes come back as
  // numbers with a message; 53 and 57 share one wording, 58 and 50 another.
  const StatusCase cases[] = {
      {"", 0, nullptr},
      {"200", 0, nullptr},
      {"abc", 0, nullptr},
      {"403", 403, "Quorel server error: {403}  Invalid email name or password."},
      {"400", 400, "Quorel server error: {400}  Invalid parameters."},
      {"53", 53,
       "Quorel server error: {53}  internet communications error. Check your internet "
       "configuration."},
      {"57", 57,
       "Quorel server error: {57}  internet communications error. Check your internet "
       "configuration."},
      {"58", 58, "Quorel server error: {58}  Check your configuration and try again."},
      {"50", 50, "Quorel server error: {50}  Check your configuration and try again."},
  };
  for (const StatusCase &c : cases) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(c.result, reportServiceStatus(c.code, true)) << c.code;
    const std::string err = ::testing::internal::GetCapturedStderr();
    // Without a message this is an empty string, which find locates at position 0 in any text, so
    // the next check passes trivially. The separate search for "messagebox:" is what proves that
    // no box was shown.
    const std::string expected =
        c.message ? "messagebox: kav_pi Message: " + std::string(c.message) + "\n" : "";
    EXPECT_NE(std::string::npos, err.find(expected)) << err;
    if (!c.message) {
      EXPECT_EQ(std::string::npos, err.find("messagebox:")) << err;
    }
  }
}

TEST_F(AccountParseTest, ReportServiceStatusQuietWhenErrorsNotShown) {
  ::testing::internal::CaptureStderr();
  // The flag silences only the box; the caller still gets the code.
  EXPECT_EQ(403, reportServiceStatus("403", false));
  EXPECT_EQ(std::string::npos, ::testing::internal::GetCapturedStderr().find("messagebox:"));
}

TEST_F(AccountParseTest, FormValuesAreEncoded) {
  // A plus sign must become %2B because a bare one stands for a space in form data, as the space
  // in the password shows. An unencoded & or = would split the password into further fields.
  EXPECT_EQ("email=a%2Bb%40c.d&password=p%26x%3Dy+z%25&api_key=k&app_id=30000",
            buildLoginBody("a+b@c.d", "p&x=y z%", "k"));
  // Non-ASCII text is encoded by its UTF-8 bytes, here two for one letter. Empty values keep their
  // field names.
  EXPECT_EQ("email=%C3%A9&password=&api_key=&app_id=30000",
            buildLoginBody(wxString::FromUTF8("\xC3\xA9"), "", ""));
}

}  // namespace
