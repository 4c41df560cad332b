#include "shop_driver.h"

#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/dirdlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/time.h>
#include <wx/utils.h>
#include <wx/vlbox.h>

#include "chosen_folder.h"
#include "json.h"
#include "shop_state.h"

namespace kavhost {

namespace {

constexpr int kTickMs = 20;
// The page is idle once its cancel button has stayed hidden, and the busy
// cursor off, this long: the end of a transfer and its follow-up command
// arrive within a few events.
constexpr int kSettleMs = 400;
constexpr int kOperationLimitMs = 180000;

std::string utf8(const wxString &text) { return text.utf8_string(); }

void collectTextCtrls(wxWindow *window, std::vector<wxTextCtrl *> &found) {
  for (wxWindow *child : window->GetChildren()) {
    if (auto *text = dynamic_cast<wxTextCtrl *>(child)) found.push_back(text);
    collectTextCtrls(child, found);
  }
}

void clickButton(wxButton *button) {
  wxCommandEvent click(wxEVT_BUTTON, button->GetId());
  click.SetEventObject(button);
  button->ProcessWindowEvent(click);
}

}  // namespace

ShopDialogAnswers::ShopDialogAnswers(const ShopRunOptions &options, JsonSink emit,
                                     std::function<void()> beforeBox)
    : m_options(options), m_emit(std::move(emit)), m_beforeBox(std::move(beforeBox)) {}

// dynamic_cast rather than wxDynamicCast, which downcasts before it checks the type.
int ShopDialogAnswers::Enter(wxDialog *dialog) {
  if (auto *box = dynamic_cast<wxMessageDialog *>(dialog)) {
    m_beforeBox();
    m_messages.insert(box->GetMessage());
    m_emit(JsonObject()
               .add("type", "messagebox")
               .add("text", utf8(box->GetMessage()))
               .add("caption", utf8(box->GetTitle()))
               .str());
    return wxID_OK;
  }
  if (auto *chooser = dynamic_cast<wxDirDialog *>(dialog)) {
    m_emit(JsonObject()
               .add("type", "dialog")
               .add("kind", "folder")
               .add("title", utf8(chooser->GetMessage()))
               .add("answer", utf8(m_options.chooseDir))
               .str());
    if (m_options.chooseDir.empty()) return wxID_CANCEL;
    std::string problem;
    if (!prepareChosenFolder(m_options.chooseDir, &problem)) return refuseFolder(problem);
    // The native chooser takes its answer from its own widget: select the
    // folder there and accept once the dialog runs. An answer the widget
    // did not take cancels rather than installing elsewhere.
    chooser->SetPath(m_options.chooseDir);
    chooser->CallAfter([this, chooser] {
      chooser->GTKOnAccept();
      if (sameFolder(chooser->GetPath(), m_options.chooseDir)) return;
      chooser->SetReturnCode(wxID_CANCEL);
      refuseFolder("the folder chooser took " + utf8(chooser->GetPath()) + ", not " +
                   utf8(m_options.chooseDir));
    });
    return wxID_NONE;
  }
  return answerLogin(dialog);
}

int ShopDialogAnswers::refuseFolder(const std::string &problem) {
  m_failed = true;
  m_problem = problem;
  m_emit(JsonObject().add("type", "error").add("text", problem).str());
  return wxID_CANCEL;
}

// A dialog with a password field is the login: fill it in and press its
// default button once its modal loop runs.
int ShopDialogAnswers::answerLogin(wxDialog *dialog) {
  std::vector<wxTextCtrl *> fields;
  collectTextCtrls(dialog, fields);
  wxTextCtrl *password = nullptr;
  wxTextCtrl *user = nullptr;
  for (wxTextCtrl *field : fields) {
    if (field->HasFlag(wxTE_PASSWORD)) {
      password = field;
    } else if (!user) {
      user = field;
    }
  }
  if (!password || !user) return wxID_NONE;
  m_emit(JsonObject()
             .add("type", "dialog")
             .add("kind", "login")
             .add("title", utf8(dialog->GetTitle()))
             .str());
  const wxString userText = m_options.user;
  const wxString passwordText = m_options.password;
  dialog->CallAfter([dialog, user, password, userText, passwordText] {
    user->SetValue(userText);
    password->SetValue(passwordText);
    if (auto *ok = dynamic_cast<wxButton *>(dialog->GetDefaultItem())) clickButton(ok);
  });
  return wxID_NONE;
}

int StatusWatcher::FilterEvent(wxEvent &) {
  check();
  if (m_hook && !m_inHook) {
    m_inHook = true;
    m_hook();
    m_inHook = false;
  }
  return Event_Skip;
}

long long StatusWatcher::transferBytes() const {
  if (!m_statusText) return -1;
  const wxString tip = m_statusText->GetToolTipText();
  size_t start = 0;
  while (start < tip.length() && !wxIsdigit(tip[start])) ++start;
  unsigned long long bytes = 0;
  if (start == tip.length() || !tip.Mid(start).BeforeFirst(' ').ToULongLong(&bytes)) return -1;
  return static_cast<long long>(bytes);
}

void StatusWatcher::check() {
  if (!m_statusText) return;
  const wxString text = m_statusText->GetLabel();
  if (m_seen && text == m_last) return;
  m_seen = true;
  m_last = text;
  m_emit(JsonObject().add("type", "status").add("text", utf8(text)).str());
}

ShopDriver::ShopDriver(OptionsDialog &dialog, const ShopRunOptions &options, JsonSink emit,
                       StatusWatcher &watcher, const ShopDialogAnswers &answers)
    : m_dialog(dialog),
      m_options(options),
      m_emit(std::move(emit)),
      m_watcher(watcher),
      m_answers(answers),
      m_timer(this) {
  Bind(wxEVT_TIMER, &ShopDriver::OnTick, this);
}

void ShopDriver::start() {
  m_page = wxWindow::FindWindowByName("shopPanel", &m_dialog);
  if (!m_page) {
    fail("the options dialog holds no shop page");
    return;
  }
  m_watcher.watch(wxWindow::FindWindowByName("statusText", m_page));
  m_watcher.beforeEachEvent([this] { watchTransfer(); });
  m_watcher.check();
  m_timer.Start(kTickMs);
}

void ShopDriver::fail(const std::string &why) {
  m_ok = false;
  m_failure = why;
  m_emit(JsonObject().add("type", "error").add("text", why).str());
  finish();
}

wxString ShopDriver::pageText(const char *text) { return wxGetTranslation(text, "opencpn-kav_pi"); }

// The refresh runs to its end inside its button's handler; the status line
// then says whether it succeeded.
void ShopDriver::checkRefresh() {
  m_watcher.check();
  if (m_watcher.last() != pageText("Status: Ready"))
    fail("the refresh did not succeed: " + utf8(m_watcher.last()));
}

// An install or update that the run did not interrupt ends with the
// page's completion message, or it failed; one it was asked to interrupt
// fails when the interruption never came.
void ShopDriver::checkOperation() {
  if (m_answers.failed()) return;  // a refused folder answer is reported already
  const std::string most = std::to_string(std::max(0LL, m_mostBytes));
  if (m_options.closeAfterBytes >= 0) {
    fail("the close after " + std::to_string(m_options.closeAfterBytes) +
         " bytes never happened: no transfer reported more than " + most);
  } else if (m_options.cancelAfterBytes >= 0 && !m_cancelPressed) {
    fail("the cancel after " + std::to_string(m_options.cancelAfterBytes) +
         " bytes never happened: no transfer reported more than " + most);
  } else if (!m_acted) {
    return;
  } else if (m_cancelPressed && !m_answers.sawMessage(pageText("Chart download cancelled."))) {
    fail("the cancel was pressed but the page did not cancel: " + utf8(m_watcher.last()));
  } else if (!m_cancelPressed &&
             !m_answers.sawMessage(pageText("Chart installation complete."))) {
    fail("the install did not complete: " + utf8(m_watcher.last()));
  }
}

void ShopDriver::finish() {
  m_step = Step::Done;
  m_timer.Stop();
  m_watcher.check();
  if (!m_options.screenshot.empty()) {
    m_dialog.Update();
    const bool saved = saveWindowScreenshot(&m_dialog, m_options.screenshot);
    m_emit(JsonObject()
               .add("type", "screenshot")
               .add("path", utf8(m_options.screenshot))
               .add("saved", saved)
               .str());
  }
  if (m_dialog.IsModal()) m_dialog.EndModal(wxID_OK);
}

void ShopDriver::press(const char *buttonName) {
  auto *button = dynamic_cast<wxButton *>(wxWindow::FindWindowByName(buttonName, m_page));
  if (!button || !button->IsShown() || !button->IsEnabled()) {
    fail(std::string("the page shows no usable ") + buttonName);
    return;
  }
  m_emit(JsonObject().add("type", "press").add("button", utf8(button->GetLabel())).str());
  clickButton(button);
}

// An update is what the page offers, or the set is up to date and there is
// nothing to do, which the run says and counts as done; any other offer
// fails the run.
bool ShopDriver::offersUpdate() {
  wxWindow *install = wxWindow::FindWindowByName("installButton", m_page);
  const wxString label = install && install->IsShown() ? install->GetLabel() : wxString();
  if (label == pageText("Update Selected Chartset")) return true;
  if (label == pageText("Reinstall Selected Chartset")) {
    m_emit(JsonObject()
               .add("type", "info")
               .add("text", "nothing to update: " + utf8(m_options.selectSKU) + " is up to date")
               .str());
    return false;
  }
  fail("the page offers no update for " + utf8(m_options.selectSKU) + ": " +
       (label.empty() ? std::string("no action") : utf8(label)));
  return false;
}

// Scrolls the set's row into view and clicks its middle, as a person would.
bool ShopDriver::clickRow(const wxString &sku) {
  const std::vector<ShopRow> rows = shopRows(m_page);
  auto *list = dynamic_cast<wxVListBox *>(shopList(m_page));
  size_t row = 0;
  while (row < rows.size() && rows[row].sku != sku) ++row;
  if (!list || row == rows.size()) return false;
  list->ScrollToRow(row);
  const wxRect rect = list->GetItemRect(row);
  if (rect.IsEmpty()) return false;
  wxMouseEvent click(wxEVT_LEFT_DOWN);
  click.SetPosition(wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2));
  click.SetEventObject(list);
  list->ProcessWindowEvent(click);
  return true;
}

// The action the page offers for the selection: the install button's label,
// empty while it is hidden.
void ShopDriver::reportActionButton() {
  wxWindow *install = wxWindow::FindWindowByName("installButton", m_page);
  const bool shown = install && install->IsShown();
  m_emit(JsonObject()
             .add("type", "action")
             .add("label", shown ? utf8(install->GetLabel()) : std::string())
             .str());
}

// Runs before every event, so the step is taken before the transfer's
// next report or its end is handled, however fast the link.
void ShopDriver::watchTransfer() {
  if (m_step != Step::Wait) return;
  const long long bytes = m_watcher.transferBytes();
  m_mostBytes = std::max(m_mostBytes, bytes);
  if (bytes < 0) return;
  if (m_options.closeAfterBytes >= 0 && bytes >= m_options.closeAfterBytes) {
    m_emit(JsonObject().add("type", "close").add("bytes", bytes).str());
    finish();
    return;
  }
  if (!m_cancelPressed && m_options.cancelAfterBytes >= 0 && bytes >= m_options.cancelAfterBytes) {
    m_cancelPressed = true;
    m_emit(JsonObject().add("type", "cancel").add("bytes", bytes).str());
    press("cancelButton");
  }
}

bool ShopDriver::operationEnded() {
  wxWindow *cancel = wxWindow::FindWindowByName("cancelButton", m_page);
  const wxLongLong now = wxGetLocalTimeMillis();
  // The busy cursor shows while the page still works in the background
  // (thumbnails on their way).
  if ((cancel && cancel->IsShown()) || wxIsBusy()) {
    m_idleSince = 0;
    return false;
  }
  if (m_idleSince == 0) m_idleSince = now;
  return now - m_idleSince >= kSettleMs;
}

void ShopDriver::OnTick(wxTimerEvent &) {
  // A step's handler may run nested event loops (the login dialog, the
  // unpacking's yields); the next step waits until it has returned.
  if (m_inStep) return;
  m_inStep = true;
  runStep();
  m_inStep = false;
}

void ShopDriver::runStep() {
  switch (m_step) {
    case Step::Refresh:
      m_step = Step::Select;
      if (!m_options.refresh) break;
      press("refreshButton");
      if (m_step != Step::Done) checkRefresh();
      break;
    case Step::Select: {
      m_step = Step::Act;
      if (m_options.selectSKU.empty()) break;
      if (!clickRow(m_options.selectSKU)) {
        fail("no chart set " + utf8(m_options.selectSKU));
        return;
      }
      reportActionButton();
      break;
    }
    case Step::Act:
      m_step = Step::Wait;
      m_startedAt = wxGetLocalTimeMillis();
      if (!m_options.install && !m_options.update) break;
      if (m_options.update && !offersUpdate()) break;
      m_acted = true;
      press("installButton");
      break;
    case Step::Wait: {
      if (operationEnded()) {
        checkOperation();
        if (m_step != Step::Done) finish();
      } else if (wxGetLocalTimeMillis() - m_startedAt > kOperationLimitMs) {
        fail("the operation did not end");
      }
      break;
    }
    case Step::Done:
      break;
  }
}

// Read back from the screen: the toolkit cannot read a window's own pixels.
bool saveWindowScreenshot(wxWindow *window, const wxString &path) {
  const wxRect rect = window->GetScreenRect();
  if (rect.width <= 0 || rect.height <= 0) return false;
  wxScreenDC screen;
  wxBitmap picture(rect.width, rect.height);
  wxMemoryDC memory(picture);
  memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y);
  memory.SelectObject(wxNullBitmap);
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  return picture.SaveFile(path, wxBITMAP_TYPE_PNG);
}

}  // namespace kavhost
