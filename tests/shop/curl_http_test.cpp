// The kit's blocking client against the loopback vendor service.
#include <gtest/gtest.h>
#include <wx/init.h>
#include <wx/mstream.h>
#include <wx/sstream.h>

#include "vendor_service_suite.h"
#include "wx_curl_http.h"

namespace {

// Each test puts files, an account or fault modes on the shared loopback service, sends a request
// through wxCurlHTTP, and then compares the return value, the status code and the received bytes
// with what the service logged. SetUp gives m_http the service's CA bundle and a timeout. Tests
// that need other settings build a client of their own, so nothing carries over.
class CurlHttpTest : public kavtest::VendorServiceSuite {
 protected:
  void SetUp() override {
    VendorServiceSuite::SetUp();
    m_http.SetCABundle(s_service->caBundle());
    m_http.SetTimeout(10);
  }
  // The newest logged request, or an empty string when none arrived. The searches then fail as
  // ordinary expectations, whereas back() on an empty vector would be undefined.
  std::string lastRequest() const {
    const auto lines = s_service->requests();
    return lines.empty() ? std::string() : lines.back();
  }

  // Declared before m_http so that wx is initialised before the client is built and is still up
  // when the client is destroyed, since members are destroyed in reverse order.
  wxInitializer m_wx;
  wxCurlHTTP m_http;
};

TEST_F(CurlHttpTest, PostSendsFormBodyAndKeepsReply) {
  s_service->setAccount(R"({"email": "a@b.c", "password": "pw", "api_key": "k"})");
  const std::string body = "email=a%40b.c&password=pw&api_key=k&app_id=30000";
  ASSERT_TRUE(m_http.Post(body.data(), body.size(), s_service->accountURL()));
  EXPECT_EQ(200, m_http.GetResponseCode());
  EXPECT_NE(std::string::npos, m_http.GetResponseBody().find("status-code=\"200\""));
  const std::string logged = lastRequest();
  EXPECT_NE(std::string::npos, logged.find("\"password\": [\"pw\"]"));
  EXPECT_NE(std::string::npos,
            logged.find("\"content-type\": \"application/x-www-form-urlencoded\""));
}

TEST_F(CurlHttpTest, EveryRequestCarriesBrowserHeaders) {
  s_service->writeFile("plain.txt", "x");
  wxStringOutputStream out;
  ASSERT_TRUE(m_http.Get(out, s_service->httpsBase() + "/plain.txt"));
  const std::string logged = lastRequest();
  EXPECT_NE(std::string::npos,
            logged.find("\"user-agent\": \"Mozilla/5.0 (X11; Ubuntu; Linux x86_64; rv:35.0) "
                        "Gecko/20100101 Firefox/35.0\""));
  EXPECT_NE(std::string::npos,
            logged.find(
                "\"accept\": \"application/xml,text/html,application/xhtml+xml;q=0.9,*/*;q=0.8\""));
  EXPECT_NE(std::string::npos, logged.find("\"connection\": \"keep-alive\""));
}

TEST_F(CurlHttpTest, GetWritesBodyIntoStreamAndReportsStatus) {
  std::string bytes(300000, '\0');
  // The cast wraps at 256, so index 37 gives 259 and is stored as 3. The pattern includes zero
  // bytes, which would cut the body short if it were handled as C text.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  s_service->writeFile("sets/a.zip", bytes);
  wxMemoryOutputStream out;
  ASSERT_TRUE(m_http.Get(out, s_service->httpsBase() + "/sets/a.zip"));
  EXPECT_EQ(200, m_http.GetResponseCode());
  ASSERT_EQ(bytes.size(), out.GetLength());
  std::string got(bytes.size(), '\0');
  out.CopyTo(got.data(), got.size());
  EXPECT_EQ(bytes, got);

  wxMemoryOutputStream missing;
  // A 404 is still a completed transfer: Get returns true, so callers must look at the response
  // code as well.
  EXPECT_TRUE(m_http.Get(missing, s_service->httpsBase() + "/sets/none.zip"));
  EXPECT_EQ(404, m_http.GetResponseCode());
}

TEST_F(CurlHttpTest, UntrustedCertificateFailsWithoutStatus) {
  s_service->writeFile("plain.txt", "x");
  wxCurlHTTP http;  // the system's store does not know the test authority
  wxStringOutputStream out;
  EXPECT_FALSE(http.Get(out, s_service->httpsBase() + "/plain.txt"));
  // The connection is given up during the TLS handshake, before a request is sent. There is
  // therefore no status, and the service's log stays empty.
  EXPECT_EQ(0, http.GetResponseCode());
  EXPECT_FALSE(http.GetErrorString().empty());
  EXPECT_TRUE(s_service->requests().empty());
}

TEST_F(CurlHttpTest, RedirectsAreFollowed) {
  s_service->writeFile("moved.txt", "arrived");
  // The count of 1 uses up the mode on the first request, so the followed request for the same
  // path is served and not redirected again.
  s_service->setModes(R"([{"mode": "redirect_http", "path": "/moved.txt", "count": 1}])");
  wxStringOutputStream out;
  ASSERT_TRUE(m_http.Get(out, s_service->httpBase() + "/moved.txt"));
  EXPECT_EQ(200, m_http.GetResponseCode());
  EXPECT_EQ("arrived", out.GetString());
}

// What was asked for over https is not fetched over plain http, even where
// the plain address would serve it; an https-only client sends nothing to a
// plain address at all.
TEST_F(CurlHttpTest, NoRequestGoesOverPlainHttpWhereHttpsWasAskedFor) {
  const struct {
    const char *name;
    bool httpsOnly, post, plainAddress;
    // 302 means that the redirect was received but not followed; 0 means that no reply was
    // received.
    int status;
  } cases[] = {
      {"get redirected to http", false, false, false, 302},
      {"https-only post redirected to http", true, true, false, 302},
      {"https-only post to a plain address", true, true, true, 0},
  };
  s_service->writeFile("moved.txt", "arrived");
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Set anew in each round because one redirected request uses up the count.
    s_service->setModes(R"([{"mode": "redirect_http", "count": 1}])");
    s_service->clearRequests();
    wxCurlHTTP http;
    http.SetCABundle(s_service->caBundle());
    http.SetTimeout(10);
    http.SetHttpsOnly(c.httpsOnly);
    const std::string url =
        (c.plainAddress ? s_service->httpBase() : s_service->httpsBase()) + "/moved.txt";
    wxStringOutputStream out;
    const std::string body = "password=secret";
    EXPECT_FALSE(c.post ? http.Post(body.data(), body.size(), url) : http.Get(out, url));
    EXPECT_EQ(c.status, http.GetResponseCode());
    EXPECT_EQ("", out.GetString());
    if (c.plainAddress) {
      EXPECT_TRUE(s_service->requests().empty());
    }
    for (const std::string &line : s_service->requests())
      EXPECT_EQ(std::string::npos, line.find("\"secure\": false")) << line;
  }
}

TEST_F(CurlHttpTest, TimeOutEndsASlowReply) {
  s_service->setModes(R"([{"mode": "slow", "delay": 4}])");
  // Replaces the 10 from SetUp, which would outlast the delay of 4 and let the reply arrive.
  m_http.SetTimeout(1);
  wxStringOutputStream out;
  EXPECT_FALSE(m_http.Get(out, s_service->httpsBase() + "/anything"));
  EXPECT_EQ(0, m_http.GetResponseCode());
}

TEST_F(CurlHttpTest, CutTransferFails) {
  s_service->writeFile("big.bin", std::string(200000, 'b'));
  s_service->setMode("cut", "/big.bin");
  wxMemoryOutputStream out;
  EXPECT_FALSE(m_http.Get(out, s_service->httpsBase() + "/big.bin"));
  // Bytes received before the cut may already be in the stream, so only Get's result tells a whole
  // body from a partial one.
  EXPECT_LT(out.GetLength(), 200000u);
}

TEST_F(CurlHttpTest, CorruptZipModeSpoilsTheBodyButKeepsItsLength) {
  const std::string bytes = "PK\x03\x04" + std::string(200, 'a');
  s_service->writeFile("sets/c.zip", bytes);
  s_service->setModes(R"([{"mode": "corrupt_zip", "path": "/sets/c.zip", "count": 1}])");
  const auto fetch = [&] {
    wxMemoryOutputStream out;
    EXPECT_TRUE(m_http.Get(out, s_service->httpsBase() + "/sets/c.zip"));
    std::string got(out.GetLength(), '\0');
    out.CopyTo(got.data(), got.size());
    return got;
  };
  const std::string spoiled = fetch();
  EXPECT_EQ(bytes.size(), spoiled.size());
  // Equal length and an equal start mean that the damage lies after byte 30. A check of size or of
  // the leading signature would not notice it.
  EXPECT_EQ(bytes.substr(0, 30), spoiled.substr(0, 30));
  EXPECT_NE(bytes, spoiled);
  EXPECT_EQ(bytes, fetch());  // the mode is used up
}

}  // namespace
