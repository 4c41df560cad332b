// getChartList against the loopback vendor service over verified HTTPS.
#include <gtest/gtest.h>

#include <chrono>

#include "account_client.h"
#include "allocation_watch.h"
#include "shop_host_env.h"
#include "vendor_service_suite.h"

namespace {

using kavtest::ShopHost;

constexpr char kUser[] = "skipper@example.org";
// Contains an ampersand, an equals sign and a space, so a login body built without encoding would
// reach the service in pieces. It is also pasted into the account's JSON, so it must not contain a
// quote or backslash.
constexpr char kPassword[] = "p&ss=w rd";
constexpr char kApiKey[] = "0123456789abcdef0123456789abcdef01234567";

class AccountServiceTest : public kavtest::VendorServiceSuite {
 protected:
  // Some tests call this again by hand for each of their cases, so it has to restore the settings,
  // the account and the login that a case may have changed.
  void SetUp() override {
    VendorServiceSuite::SetUp();
    ShopHost &host = ShopHost::instance();
    host.reset();
    wxFileConfig *config = host.config();
    config->Write("/PlugIns/kav_pi/AccountServiceURL", wxString(s_service->accountURL()));
    config->Write("/PlugIns/kav_pi/APIKey", wxString(kApiKey));
    // The service's certificate is accepted only through this setting; a test below empties it to
    // get an untrusted connection.
    config->Write("/PlugIns/kav_pi/CABundle", wxString(s_service->caBundle()));
    // The service replaces {https} with its own HTTPS base address. SET1 is given without a final
    // slash and SET2 with one, and both must end up with exactly one.
    s_service->setAccount(std::string(R"({"email": ")") + kUser + R"(", "password": ")" +
                          kPassword + R"(", "api_key": ")" + kApiKey + R"(", "products": [
        {"sku": "S1", "name": "Harbour", "maplib": {"code": "SET1", "basedir": "{https}/sets/SET1",
         "index": "{https}/sets/SET1/index.xml", "name": "Harbour", "compilation_date": "2024"}},
        {"sku": "S2", "name": "Coast", "maplib": {"code": "SET2", "basedir": "{https}/sets/SET2/",
         "index": "{https}/sets/SET2/index.xml"}}]})");
    g_loginUser() = kUser;
    g_loginPass() = kPassword;
  }

  // Runs getChartList with errors shown; the message boxes it showed.
  int refresh(std::string *messages = nullptr) {
    ::testing::internal::CaptureStderr();
    const int result = getChartList(true);
    // Fetched even when the caller wants no messages, because this call also ends the capture. The
    // text is all of stderr, so tests search it for "messagebox:".
    const std::string err = ::testing::internal::GetCapturedStderr();
    if (messages) *messages = err;
    return result;
  }
};

TEST_F(AccountServiceTest, SuccessfulRefreshMergesTheAccount) {
  EXPECT_EQ(0, refresh());
  ASSERT_EQ(2u, g_ChartArray().size());
  EXPECT_EQ("S1", g_ChartArray()[0]->productSKU);
  EXPECT_EQ("SET1", g_ChartArray()[0]->chartSetCode);
  // The service's base address is asked for at run time, not written out, and the final slash
  // comes from decoding.
  EXPECT_EQ(wxString(s_service->httpsBase() + "/sets/SET1/"), g_ChartArray()[0]->baseURL);
  EXPECT_EQ(wxString(s_service->httpsBase() + "/sets/SET2/"), g_ChartArray()[1]->baseURL);
  EXPECT_EQ(wxString(s_service->httpsBase() + "/sets/SET2/index.xml"), g_ChartArray()[1]->indexURL);
}

TEST_F(AccountServiceTest, PasswordWithReservedCharactersArrivesAsOneField) {
  ASSERT_EQ(0, refresh());
  const auto requests = s_service->requests();
  ASSERT_EQ(1u, requests.size());
  // The service records the form after decoding, with each field as a list of values. One password
  // entry equal to the original proves that its reserved characters neither split it nor changed
  // it.
  const std::string form = R"("form": {"api_key": [")" + std::string(kApiKey) +
                           R"("], "app_id": ["30000"], "email": [")" + kUser +
                           R"("], "password": [")" + kPassword + R"("]})";
  EXPECT_NE(std::string::npos, requests[0].find(form)) << requests[0];
  // The request asks for an uncompressed reply.
  EXPECT_NE(std::string::npos, requests[0].find(R"("accept-encoding": "identity")"));
  EXPECT_NE(std::string::npos,
            requests[0].find(R"("method": "POST", "path": "/GetAccount_v2.xml")"));
}

TEST_F(AccountServiceTest, LogShowsMaskedParametersAndTheReply) {
  ASSERT_EQ(0, refresh());
  const kavtest::LogRecorder &log = ShopHost::instance().log();
  // The mask has one X per character of the password as typed, nine here, and not per character of
  // its encoded form, which has thirteen.
  EXPECT_TRUE(log.contains("getChartList Login Parms: email=skipper%40example.org&password=" +
                           std::string(strlen(kPassword), 'X') +
                           "&api_key=" + std::string(40, 'X') + "&app_id=30000"));
  EXPECT_TRUE(log.containsPart("Response: \n<?xml"));
  // Goes through every recorded line, not just the login line, and looks for the password both
  // plain and encoded, since either form would reveal it.
  for (const std::string &line : log.lines) {
    EXPECT_EQ(std::string::npos, line.find("p&ss")) << line;
    EXPECT_EQ(std::string::npos, line.find("p%26ss")) << line;
    EXPECT_EQ(std::string::npos, line.find(kApiKey)) << line;
  }
}

TEST_F(AccountServiceTest, WrongPasswordIsReported) {
  g_loginPass() = "wrong";
  std::string messages;
  // The 403 comes from the service's reply and so has a message, unlike the HTTP errors tested
  // below.
  EXPECT_EQ(403, refresh(&messages));
  EXPECT_NE(std::string::npos,
            messages.find("messagebox: kav_pi Message: Quorel server error: {403}  Invalid email "
                          "name or password."));
  EXPECT_TRUE(g_ChartArray().empty());
}

TEST_F(AccountServiceTest, WrongApiKeyIsInvalidParameters) {
  // Written after SetUp stored the valid key, and of the same length, so only the value is wrong.
  ShopHost::instance().config()->Write("/PlugIns/kav_pi/APIKey",
                                       "ffffffffffffffffffffffffffffffffffffffff");
  std::string messages;
  EXPECT_EQ(400, refresh(&messages));
  EXPECT_NE(std::string::npos, messages.find("{400}  Invalid parameters."));
}

TEST_F(AccountServiceTest, HttpErrorsReturnTheStatusWithoutMessage) {
  // The mode's name is also the expected number, which atoi takes from it. A bare HTTP error is
  // returned as it is, but no message box appears although errors are to be shown.
  for (const char *mode : {"404", "500"}) {
    s_service->setMode(mode);
    std::string messages;
    EXPECT_EQ(atoi(mode), refresh(&messages)) << mode;
    EXPECT_EQ(std::string::npos, messages.find("messagebox:")) << mode;
  }
  EXPECT_TRUE(g_ChartArray().empty());
}

TEST_F(AccountServiceTest, NonXmlReplyIsFifty) {
  s_service->setMode("notxml");
  std::string messages;
  // The transfer itself succeeds; 50 comes from the parser, which cannot read the reply as XML.
  EXPECT_EQ(50, refresh(&messages));
  EXPECT_NE(std::string::npos, messages.find("{50}  Check your configuration and try again."));
}

TEST_F(AccountServiceTest, ProductDataNotBase64StillMergesProducts) {
  s_service->setMode("notbase64");
  // Undecodable product data does not fail the refresh. The products are listed, only without
  // their addresses.
  EXPECT_EQ(0, refresh());
  ASSERT_EQ(2u, g_ChartArray().size());
  EXPECT_TRUE(g_ChartArray()[0]->baseURL.empty());
  EXPECT_TRUE(g_ChartArray()[0]->indexURL.empty());
}

TEST_F(AccountServiceTest, RedirectToHttpIsRefused) {
  s_service->setMode("redirect_http", "/GetAccount_v2.xml");
  // Which code is returned is left open; what matters is that the refresh fails and that the
  // recorded requests all came over the secure connection, so the login was not repeated in plain
  // text.
  EXPECT_NE(0, refresh());
  for (const std::string &line : s_service->requests())
    EXPECT_NE(std::string::npos, line.find(R"("secure": true)")) << line;
  EXPECT_TRUE(g_ChartArray().empty());
}

// A redirected login keeps to the service's own scheme, host and port: to
// another port or host name it is refused with its reason, and the second
// https server receives nothing, whatever the redirect's status; within the
// service it is posted again and succeeds.
TEST_F(AccountServiceTest, ARedirectedLoginGoesNowhereElse) {
  for (int status : {301, 302, 303, 307, 308}) {
    for (const char *to : {"second", "localhost"}) {
      SCOPED_TRACE(std::to_string(status) + " to " + to);
      // Called by hand so that each combination starts with an empty chart list and its own count
      // of requests.
      SetUp();
      s_service->setModes(std::string(R"([{"mode": "redirect", "path": "/GetAccount_v2.xml", )") +
                          R"("status": )" + std::to_string(status) + R"(, "to": ")" + to + R"("}])");
      std::string messages;
      // A refused redirect returns the redirect's own status as the result, for example 307.
      EXPECT_EQ(status, refresh(&messages));
      EXPECT_NE(std::string::npos,
                messages.find("The server sent the login on to another address; it was not "
                              "sent there."))
          << messages;
      const auto requests = s_service->requests();
      // The single request must be the one the first server answered with the redirect; a login
      // sent on would appear as a second entry.
      ASSERT_EQ(1u, requests.size());
      EXPECT_NE(std::string::npos, requests[0].find(R"("server": "first")")) << requests[0];
      EXPECT_TRUE(g_ChartArray().empty());
    }
    SetUp();
    // The count of 1 redirects only the first request, so the repeated one gets the normal reply
    // and the login does not run in a circle.
    s_service->setModes(std::string(R"([{"mode": "redirect", "path": "/GetAccount_v2.xml", )") +
                        R"("count": 1, "location": "/GetAccount_v2.xml?moved", "status": )" +
                        std::to_string(status) + "}]");
    EXPECT_EQ(0, refresh()) << status;
    const auto requests = s_service->requests();
    ASSERT_EQ(2u, requests.size()) << status;
    // The method must still be POST for all five statuses, also for 303, where HTTP clients
    // normally change to GET and would drop the login fields.
    EXPECT_NE(std::string::npos,
              requests[1].find(R"("method": "POST", "path": "/GetAccount_v2.xml?moved")"))
        << requests[1];
    EXPECT_EQ(2u, g_ChartArray().size()) << status;
  }
}

TEST_F(AccountServiceTest, PlainHttpServiceAddressIsRefused) {
  ShopHost::instance().config()->Write("/PlugIns/kav_pi/AccountServiceURL",
                                       wxString(s_service->httpBase() + "/GetAccount_v2.xml"));
  EXPECT_EQ(kNoReplyStatus, refresh());
  // The address is refused before anything is sent: the service sees no request at all.
  EXPECT_TRUE(s_service->requests().empty());
}

TEST_F(AccountServiceTest, NoReplyIsACommunicationsError) {
  // Three different causes, failed verification, a broken transfer and a refused connection, must
  // look the same to the user.
  struct Case {
    const char *title;
    std::function<void()> arrange;
  } cases[] = {
      {"untrusted certificate",
       [] { ShopHost::instance().config()->Write("/PlugIns/kav_pi/CABundle", wxString()); }},
      {"cut mid-transfer", [] { s_service->setMode("cut", "/GetAccount_v2.xml"); }},
      {"nobody listening",
       [] {
         ShopHost::instance().config()->Write("/PlugIns/kav_pi/AccountServiceURL",
                                              "https://127.0.0.1:1/GetAccount_v2.xml");
       }},
  };
  for (const Case &c : cases) {
    // Must come before arrange, because SetUp writes the very settings that two of the cases
    // change.
    SetUp();
    c.arrange();
    std::string messages;
    EXPECT_EQ(kNoReplyStatus, refresh(&messages)) << c.title;
    EXPECT_NE(std::string::npos, messages.find("{53}  internet communications error.")) << c.title;
    EXPECT_TRUE(g_ChartArray().empty()) << c.title;
  }
}

// Replies near the 32 MiB cap: a huge product text, and a flood of empty
// elements. The log keeps the reply's start only, and the heap stays within
// a small multiple of the reply (the parsed document of the flood alone took
// a gigabyte).
TEST_F(AccountServiceTest, LargeRepliesKeepTheLogAndTheHeapBounded) {
  // Left open after the account tag; each case adds its content and the closing tags.
  const std::string head =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><response><status status-code=\"200\"/>"
      "<account>";
  const struct {
    const char *title;
    std::string reply;
    int result;
    size_t products;
  } cases[] = {
      {"product text of 31 MiB",
       head + "<product product_sku=\"BIG\" product_name=\"Big\">" +
           std::string(31 << 20, 'A') + "</product></account></response>",
       0, 1},
      {"eight million empty elements",
       head + [] {
         std::string flood;
         // Each element takes 4 bytes, so the flood is 256 bytes short of 32 MiB. The head and the
         // closing tags fit into that gap, which keeps the whole reply just under the cap.
         for (int i = 0; i < (8 << 20) - 64; ++i) flood += "<x/>";
         return flood;
       }() + "</account></response>",
       50, 0},
  };
  for (const auto &c : cases) {
    SetUp();
    std::string json = R"({"reply": ")" + c.reply;
    // Escapes the quotes of the reply for JSON. The search starts at 11, the first character after
    // the opening quote of the value. An inserted backslash moves the quote to at + 1, so the
    // search goes on from at + 2; a smaller step would find the same quote again.
    for (size_t at = json.find('"', 11); at != std::string::npos; at = json.find('"', at + 2))
      json.insert(at, "\\");
    s_service->setAccount(json + "\"}");
    size_t peak = 0;
    {
      // The block limits the watch to the refresh, leaving out the large strings built above it.
      faults::AllocationWatch watch;
      EXPECT_EQ(c.result, refresh()) << c.title;
      peak = watch.peakLiveBytes();
    }
    // 256 MiB, eight times the reply cap.
    EXPECT_LT(peak, size_t{256} << 20) << c.title;
    EXPECT_EQ(c.products, g_ChartArray().size()) << c.title;
    if (c.products) {
      // The product is listed, but its 31 MiB of text must not be kept in the record.
      EXPECT_TRUE(g_ChartArray()[0]->productData.empty()) << c.title;
    }
    size_t logged = 0;
    for (const std::string &line : ShopHost::instance().log().lines) logged += line.size();
    // Adds up all lines, so spreading a reply over many log lines would not pass either. The limit
    // is 64 KiB.
    EXPECT_LT(logged, 64u << 10) << c.title;
    EXPECT_TRUE(ShopHost::instance().log().containsPart("bytes in all)")) << c.title;
  }
}

// The time-out is a setting (ten seconds unless set): a service slower than
// it is given up when it has passed, not before.
TEST_F(AccountServiceTest, SlowServiceTimesOutAfterItsTimeout) {
  // One second, well below the five the service waits before it answers.
  ShopHost::instance().config()->Write("/PlugIns/kav_pi/ServiceTimeoutSeconds", 1L);
  s_service->setModes(R"([{"mode": "slow", "delay": 5}])");
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(kNoReplyStatus, refresh());
  const auto took = std::chrono::steady_clock::now() - started;
  // The lower bound shows that the time-out was really waited for, the upper one that the call did
  // not wait for the late reply. The steady clock keeps a change of the system time out of the
  // measurement.
  EXPECT_GE(took, std::chrono::seconds(1));
  EXPECT_LT(took, std::chrono::seconds(4));
}

}  // namespace
