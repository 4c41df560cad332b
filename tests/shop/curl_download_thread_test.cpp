// The kit's background download: events reach the handler in order, the
// body lands in the stream, and an abort ends a stalled transfer.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/mstream.h>

#include <chrono>
#include <thread>

#include "vendor_service_suite.h"
#include "wx_curl_events.h"
#include "wx_curl_thread.h"

namespace {

// Collects the kit's events as the shop page's handler would receive them.
class Recorder : public wxEvtHandler {
 public:
  Recorder() {
    Bind(wxCURL_BEGIN_PERFORM_EVENT, [this](wxCurlBeginPerformEvent &) { order += 'B'; });
    Bind(wxCURL_DOWNLOAD_EVENT, [this](wxCurlDownloadEvent &e) {
      if (order.empty() || order.back() != 'P') order += 'P';
      lastReceived = e.GetDownloadedBytes();
      lastTotal = e.GetTotalBytes();
    });
    Bind(wxCURL_END_PERFORM_EVENT, [this](wxCurlEndPerformEvent &e) {
      order += 'E';
      end = std::make_unique<wxCurlEndPerformEvent>(e);
    });
  }
  // Processes queued events until the end event or the deadline.
  bool waitForEnd(int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!end && std::chrono::steady_clock::now() < deadline) {
      wxAppConsole::GetInstance()->ProcessPendingEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return end != nullptr;
  }

  std::string order;
  double lastReceived = 0;
  double lastTotal = 0;
  std::unique_ptr<wxCurlEndPerformEvent> end;
};

class DownloadThreadTest : public kavtest::VendorServiceSuite {
 protected:
  // Points the transfer at a file of the service over https, into `out`.
  void aim(wxCurlDownloadThread &thread, const char *path, wxMemoryOutputStream &out) {
    thread.SetURL(s_service->httpsBase() + path);
    thread.SetCABundle(s_service->caBundle());
    thread.SetOutputStream(&out);
  }
  wxInitializer m_wx;
  Recorder m_recorder;
};

TEST_F(DownloadThreadTest, DownloadsIntoStreamWithBeginProgressEnd) {
  const std::string bytes(3 * 1000 * 1000, 'z');
  s_service->writeFile("sets/big.zip", bytes);
  wxMemoryOutputStream out;
  wxCurlDownloadThread thread(&m_recorder);
  aim(thread, "/sets/big.zip", out);
  ASSERT_TRUE(thread.Download());
  EXPECT_FALSE(thread.Download());  // one transfer at a time

  ASSERT_TRUE(m_recorder.waitForEnd(30));
  thread.Wait();
  EXPECT_EQ("BPE", m_recorder.order);
  EXPECT_EQ(bytes.size(), out.GetLength());
  EXPECT_DOUBLE_EQ(3e6, m_recorder.lastReceived);
  EXPECT_DOUBLE_EQ(3e6, m_recorder.lastTotal);
  EXPECT_TRUE(m_recorder.end->IsSuccessful());
  EXPECT_FALSE(m_recorder.end->IsAborted());
  EXPECT_EQ(200, m_recorder.end->GetResponseCode());
}

TEST_F(DownloadThreadTest, FailedTransferStillEnds) {
  wxMemoryOutputStream out;
  wxCurlDownloadThread thread(&m_recorder);
  aim(thread, "/sets/missing.zip", out);
  ASSERT_TRUE(thread.Download());
  ASSERT_TRUE(m_recorder.waitForEnd(30));
  EXPECT_EQ(404, m_recorder.end->GetResponseCode());
  EXPECT_FALSE(m_recorder.end->IsSuccessful());
}

// An archive asked for over https is not fetched over plain http, even
// where the plain address would serve it.
TEST_F(DownloadThreadTest, AnHttpsArchiveFollowsNoRedirectToHttp) {
  s_service->writeFile("sets/moved.zip", "zip");
  s_service->setModes(R"([{"mode": "redirect_http", "path": "/sets/moved.zip", "count": 1}])");
  wxMemoryOutputStream out;
  wxCurlDownloadThread thread(&m_recorder);
  aim(thread, "/sets/moved.zip", out);
  ASSERT_TRUE(thread.Download());
  ASSERT_TRUE(m_recorder.waitForEnd(30));
  thread.Wait();
  EXPECT_FALSE(m_recorder.end->IsSuccessful());
  EXPECT_EQ(0u, out.GetLength());
  for (const std::string &line : s_service->requests())
    EXPECT_EQ(std::string::npos, line.find("\"secure\": false")) << line;
}

TEST_F(DownloadThreadTest, AbortEndsStalledTransferAndWaits) {
  s_service->setModes(R"([{"mode": "slow", "delay": 20}])");
  wxMemoryOutputStream out;
  wxCurlDownloadThread thread(&m_recorder);
  aim(thread, "/sets/slow.zip", out);
  ASSERT_TRUE(thread.Download());
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(thread.IsRunning());

  const auto started = std::chrono::steady_clock::now();
  thread.Abort();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  EXPECT_FALSE(thread.IsRunning());
  ASSERT_TRUE(m_recorder.waitForEnd(5));
  EXPECT_TRUE(m_recorder.end->IsAborted());
  EXPECT_FALSE(m_recorder.end->IsSuccessful());
}

// A server that sends a little and then nothing: with a stall time the
// transfer fails by itself, not aborted, once nothing has come for that long.
TEST_F(DownloadThreadTest, StalledTransferFailsAfterItsStallTime) {
  s_service->writeFile("sets/stalls.zip", std::string(100000, 's'));
  s_service->setModes(R"([{"mode": "trickle", "chunk": 100, "delay": 300}])");
  wxMemoryOutputStream out;
  wxCurlDownloadThread thread(&m_recorder);
  aim(thread, "/sets/stalls.zip", out);
  thread.SetStallTimeout(1);
  ASSERT_TRUE(thread.Download());
  ASSERT_TRUE(m_recorder.waitForEnd(60));
  EXPECT_FALSE(m_recorder.end->IsSuccessful());
  EXPECT_FALSE(m_recorder.end->IsAborted());
  EXPECT_EQ(100u, out.GetLength());
}

// Every event of a transfer carries the id it was started with, so that a
// handler can tell a finished transfer's late events from the current one's.
TEST_F(DownloadThreadTest, EventsCarryTheTransfersId) {
  s_service->writeFile("sets/small.zip", "zip");
  std::vector<int> ids;
  const auto record = [&ids](wxEvent &e) {
    ids.push_back(e.GetId());
    e.Skip();
  };
  m_recorder.Bind(wxCURL_BEGIN_PERFORM_EVENT, [&](wxCurlBeginPerformEvent &e) { record(e); });
  m_recorder.Bind(wxCURL_END_PERFORM_EVENT, [&](wxCurlEndPerformEvent &e) { record(e); });
  wxMemoryOutputStream out;
  wxCurlDownloadThread thread(&m_recorder, 4711);
  aim(thread, "/sets/small.zip", out);
  ASSERT_TRUE(thread.Download());
  ASSERT_TRUE(m_recorder.waitForEnd(30));
  EXPECT_EQ(ids, (std::vector<int>{4711, 4711}));
}

TEST(DownloadEventTest, HumanReadableSpeed) {
  EXPECT_EQ(" ", wxCurlDownloadEvent("u", 1, 2, 0).GetHumanReadableSpeed());
  EXPECT_EQ("2 MB/s", wxCurlDownloadEvent("u", 1, 2, 2.2 * 1024 * 1024).GetHumanReadableSpeed());
}

}  // namespace
