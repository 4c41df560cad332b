// validate_server under a real toolkit on a private display: its message
// boxes are modal, and the event loop they run may open a chart, which
// calls validate_server again on the same thread.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "server_supervisor.h"
#include "toolkit_environment.h"
#include "xtr1_inStream.h"

namespace {

using kavtest::ToolkitEnvironment;

// Answers every message box with OK after a turn of a nested event loop in
// which a chart is opened: the check it makes runs inside the box.
class BoxThatOpensAChart : public wxModalDialogHook {
 public:
  std::vector<std::string> messages;
  std::vector<bool> nestedResults;

 protected:
  int Enter(wxDialog *dialog) override {
    if (auto *box = dynamic_cast<wxMessageDialog *>(dialog))
      messages.push_back(box->GetMessage().utf8_string());
    wxGUIEventLoop loop;
    wxTheApp->CallAfter([this, &loop] {
      nestedResults.push_back(validate_server());
      loop.Exit();
    });
    loop.Run();
    return wxID_OK;
  }
  void Exit(wxDialog *) override {}
};

// Ends the test program when the calls do not come back: a lock held over
// the box would hold them for good.
class Watchdog {
 public:
  explicit Watchdog(std::chrono::seconds limit)
      : m_thread([this, limit] {
          const auto end = std::chrono::steady_clock::now() + limit;
          while (!m_done && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
          if (m_done) return;
          std::fprintf(stderr, "validate_server did not return from inside its message box\n");
          std::_Exit(1);
        }) {}
  ~Watchdog() {
    m_done = true;
    m_thread.join();
  }

 private:
  std::atomic<bool> m_done{false};
  std::thread m_thread;
};

TEST(SupervisorBoxes, AChartOpenedFromInsideAMessageBoxDoesNotDeadlock) {
  if (!ToolkitEnvironment::s_ready) GTEST_SKIP() << "no display";
  const std::string runtime = (ToolkitEnvironment::s_root / "run").string();
  std::filesystem::create_directories(runtime);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  SupervisorState supervisor("\"" + wxString::FromUTF8(runtime) + "/missing/kavserverd\"");
  setSupervisorPauseMs(20);
  BoxThatOpensAChart hook;
  hook.Register();
  {
    Watchdog watchdog(std::chrono::seconds(60));
    EXPECT_FALSE(validate_server());
  }
  hook.Unregister();
  ASSERT_EQ(hook.messages.size(), 1u);
  EXPECT_EQ(hook.messages[0].rfind("Cannot find the kav server utility at \n{" + runtime, 0), 0u)
      << hook.messages[0];
  // The chart's check ran inside the box, and found the failure reported.
  EXPECT_EQ(hook.nestedResults, std::vector<bool>{false});
}

}  // namespace
