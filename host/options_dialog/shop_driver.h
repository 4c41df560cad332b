// Drives the shop page of the options dialog without a person: answers its
// dialogs through the toolkit's modal-dialog hook, presses its buttons
// through their own handlers, and reports what the page shows as JSON lines.
#pragma once

#include <wx/event.h>
#include <wx/modalhook.h>
#include <wx/timer.h>

#include <functional>
#include <set>
#include <string>

#include "options_dialog.h"

namespace kavhost {

struct ShopRunOptions {
  wxString user;
  wxString password;
  bool refresh = false;
  wxString selectSKU;
  bool install = false;
  bool update = false;
  wxString chooseDir;               // the folder chooser's answer; empty: declined
  // Press "Cancel Operation", or close the options dialog, as soon as an
  // archive's transfer reports this many bytes.
  long long cancelAfterBytes = -1;
  long long closeAfterBytes = -1;
  wxString screenshot;  // PNG of the dialog at the end
};

using JsonSink = std::function<void(const std::string &)>;

// Answers the login dialog, the folder chooser and message boxes.
class ShopDialogAnswers : public wxModalDialogHook {
 public:
  ShopDialogAnswers(const ShopRunOptions &options, JsonSink emit, std::function<void()> beforeBox);
  // True when the folder chooser could not be given its answer; why.
  bool failed() const { return m_failed; }
  const std::string &problem() const { return m_problem; }
  // True when a message box with this text was shown.
  bool sawMessage(const wxString &text) const { return m_messages.count(text) > 0; }

 protected:
  int Enter(wxDialog *dialog) override;
  void Exit(wxDialog *) override {}

 private:
  int answerLogin(wxDialog *dialog);
  // Reports why the chooser's answer cannot be given and cancels it.
  int refuseFolder(const std::string &problem);

  const ShopRunOptions &m_options;
  JsonSink m_emit;
  std::function<void()> m_beforeBox;
  bool m_failed = false;
  std::string m_problem;
  std::set<wxString> m_messages;
};

// Reports each new text of the page's status line, and before each event
// the toolkit delivers, tells the one who asked: a step that must come
// before the next event (the end of a transfer) is taken there.
class StatusWatcher : public wxEventFilter {
 public:
  explicit StatusWatcher(JsonSink emit) : m_emit(std::move(emit)) {}
  void watch(wxWindow *statusText) { m_statusText = statusText; }
  void beforeEachEvent(std::function<void()> hook) { m_hook = std::move(hook); }
  void check();
  // The status line's text as last seen.
  const wxString &last() const { return m_last; }
  // The bytes the running transfer has reported, from the status line's
  // tool tip; -1 while none runs.
  long long transferBytes() const;
  int FilterEvent(wxEvent &) override;

 private:
  JsonSink m_emit;
  wxWindow *m_statusText = nullptr;
  wxString m_last;
  bool m_seen = false;
  std::function<void()> m_hook;
  bool m_inHook = false;
};

// Runs the steps (refresh, select, install or update, cancel or close) on a
// timer inside the options dialog's modal loop, then ends the dialog.
class ShopDriver : public wxEvtHandler {
 public:
  ShopDriver(OptionsDialog &dialog, const ShopRunOptions &options, JsonSink emit,
             StatusWatcher &watcher, const ShopDialogAnswers &answers);
  // False when a step could not be carried out (a missing panel or button)
  // or did not succeed (a refresh or an install that failed); why.
  bool succeeded() const { return m_ok; }
  const std::string &failure() const { return m_failure; }
  void start();

 private:
  enum class Step { Refresh, Select, Act, Wait, Done };
  void OnTick(wxTimerEvent &);
  void runStep();
  void press(const char *buttonName);
  void reportActionButton();
  bool offersUpdate();
  bool clickRow(const wxString &sku);
  bool operationEnded();
  // Cancels or closes once the transfer has reported the bytes asked for.
  void watchTransfer();
  void finish();
  void fail(const std::string &why);
  // The page's own text for a message the plug-in shows.
  static wxString pageText(const char *text);
  void checkRefresh();
  void checkOperation();

  OptionsDialog &m_dialog;
  const ShopRunOptions &m_options;
  JsonSink m_emit;
  StatusWatcher &m_watcher;
  const ShopDialogAnswers &m_answers;
  wxWindow *m_page = nullptr;
  wxTimer m_timer;
  Step m_step = Step::Refresh;
  wxLongLong m_idleSince = 0;
  wxLongLong m_startedAt = 0;
  bool m_acted = false;
  bool m_cancelPressed = false;
  long long m_mostBytes = -1;
  bool m_inStep = false;
  bool m_ok = true;
  std::string m_failure;
};

// Saves a picture of the window's current look as PNG.
bool saveWindowScreenshot(wxWindow *window, const wxString &path);

}  // namespace kavhost
