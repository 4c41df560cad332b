// What the shop tests that run the page in this process share: a hook that
// answers the page's dialogs, and a wait that runs the event loop meanwhile.
#pragma once

#include <wx/evtloop.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/timer.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace kavtest {

// Answers message boxes with OK and keeps their texts; any other dialog (the
// login of a refresh) is declined and counted.
class DialogAnswers : public wxModalDialogHook {
 public:
  std::vector<std::string> messages;
  int otherDialogs = 0;

 protected:
  int Enter(wxDialog *dialog) override {
    if (auto *box = dynamic_cast<wxMessageDialog *>(dialog)) {
      messages.push_back(box->GetMessage().utf8_string());
      return wxID_OK;
    }
    ++otherDialogs;
    return wxID_CANCEL;
  }
  void Exit(wxDialog *) override {}
};

// Runs the event loop until `done` holds or the deadline has passed.
inline bool runUntil(const std::function<bool()> &done, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  wxGUIEventLoop loop;
  wxTimer tick;
  tick.Bind(wxEVT_TIMER, [&](wxTimerEvent &) {
    if (done() || std::chrono::steady_clock::now() > deadline) loop.Exit();
  });
  tick.Start(20);
  loop.Run();
  return done();
}

}  // namespace kavtest
