// kavhost shop: the host's options dialog with the plug-ins' pages, for a
// person, or driven step by step without one (see ShopRunOptions).
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/filename.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>

#include "command_usage.h"
#include "host_session.h"
#include "host_settings.h"
#include "json.h"
#include "options_dialog/options_dialog.h"
#include "options_dialog/shop_driver.h"
#include "options_dialog/shop_state.h"

namespace kavhost {

namespace {

// How long runLateEvents keeps its loop going, in milliseconds; each driven run that gets as far
// as the dialog lasts this much longer.
constexpr int kLateEventsMs = 600;

// Takes the first line alone and drops a trailing carriage return, so a file with CRLF line ends
// gives the same password. An empty file gives an empty password and still counts as read; false
// means that the file could not be opened.
bool readPasswordFile(const std::string &path, wxString &password) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  std::getline(in, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  password = wxString::FromUTF8(line);
  return true;
}

// The digit check comes first because strtoll itself would accept leading blanks, a sign or
// trailing text. It leaves overflow as the one failure: 9223372036854775808 sets errno, which has
// to be cleared beforehand since a successful call does not reset it.
bool parseByteCount(const std::string &text, long long &count) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
  errno = 0;
  count = std::strtoll(text.c_str(), nullptr, 10);
  return errno == 0;
}

// The value of a shop option; false with a problem when it is wrong.
bool takeShopValue(const std::string &option, const std::string &value, ShopRunOptions &options,
                   std::string &problem) {
  if (option == "--user") {
    options.user = wxString::FromUTF8(value);
  } else if (option == "--password-file") {
    if (readPasswordFile(value, options.password)) return true;
    problem = "cannot read the password file " + value;
    return false;
  } else if (option == "--select") {
    options.selectSKU = wxString::FromUTF8(value);
  } else if (option == "--choose-dir") {
    // DirName takes the last part of the path as a folder too, not as a file name. A relative path
    // is resolved against the current directory here.
    wxFileName dir = wxFileName::DirName(wxString::FromUTF8(value));
    dir.MakeAbsolute();
    options.chooseDir = dir.GetPath();
  } else if (option == "--cancel-after-bytes" || option == "--close-after-bytes") {
    long long &count =
        option == "--cancel-after-bytes" ? options.cancelAfterBytes : options.closeAfterBytes;
    if (parseByteCount(value, count)) return true;
    problem = option + " takes a whole number of bytes, not '" + value + "'";
    return false;
  } else {
    // Whatever no branch above has matched ends up here, so a new entry in valueOptions needs its
    // own branch or its value becomes the screenshot path.
    options.screenshot = wxString::FromUTF8(value);
  }
  return true;
}

// False with a usage error on a malformed command line.
bool parseShopArgs(const std::vector<std::string> &args, ShopRunOptions &options, bool &driven,
                   std::string &problem) {
  static const std::set<std::string> valueOptions = {
      "--user",       "--password-file",      "--select",
      "--choose-dir", "--cancel-after-bytes", "--close-after-bytes",
      "--screenshot"};
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string &arg = args[i];
    // Any argument makes the run a driven one; only a bare "shop" leaves the dialog to a person.
    driven = true;
    if (arg == "--refresh") {
      options.refresh = true;
    } else if (arg == "--install") {
      options.install = true;
    } else if (arg == "--update") {
      options.update = true;
    } else if (!valueOptions.count(arg)) {
      problem = "unknown option " + arg;
      return false;
    } else if (i + 1 >= args.size()) {
      problem = "option " + arg + " needs a value";
      return false;
    } else if (!takeShopValue(arg, args[++i], options, problem)) {
      // The increment steps over the value, which is taken as it stands: "--user --refresh" sets
      // the user to "--refresh" and presses nothing.
      return false;
    }
  }
  // Checked after the loop, so the order of the two options does not matter.
  if (options.install && options.update) {
    problem = "--install and --update exclude each other";
    return false;
  }
  return true;
}

// Lets events that are already on their way (a transfer's end, a posted
// command) arrive after the dialog has closed.
void runLateEvents() {
  // The dialog's modal loop has ended by now, so events need a loop of their own; the one-shot
  // timer is what ends it.
  wxGUIEventLoop loop;
  wxEventLoopActivator active(&loop);
  wxTimer stop;
  stop.Bind(wxEVT_TIMER, [&loop](wxTimerEvent &) { loop.Exit(); });
  stop.StartOnce(kLateEventsMs);
  loop.Run();
}

}  // namespace

int runShopCommand(HostSession &session, const std::vector<std::string> &args) {
  ShopRunOptions options;
  bool driven = false;
  std::string problem;
  if (!parseShopArgs(args, options, driven, problem)) return usageError(session, "shop", problem);
  if (session.headless()) {
    session.error(needsDisplayText("shop", kNoDisplay));
    return kNoDisplayStatus;
  }
  auto *plugin = dynamic_cast<opencpn_plugin_19 *>(session.plugin());
  if (!plugin) {
    session.error("kavhost shop: the plug-in has no options pages");
    return 2;
  }
  if (driven) {
    // The folder chooser is answered through its dialog, like the login.
    if (options.chooseDir.empty()) options.chooseDir = hostSettings().chooseDir;
    hostSettings().chooseDir.clear();
  }
  auto emit = [&session](const std::string &line) { session.emit(line); };

  auto *dialog = new OptionsDialog(nullptr);
  // The order of these locals matters: answers calls the watcher and the driver refers to both, so
  // they are destroyed in reverse, the driver first.
  StatusWatcher watcher(emit);
  ShopDialogAnswers answers(options, emit, [&watcher] { watcher.check(); });
  std::unique_ptr<ShopDriver> driver;
  if (driven) {
    answers.Register();
    wxEvtHandler::AddFilter(&watcher);
    driver = std::make_unique<ShopDriver>(*dialog, options, emit, watcher, answers);
  }
  plugin->OnSetupOptions();
  dialog->Layout();
  // ShowModal blocks until the dialog closes, so the start is queued beforehand and runs from the
  // dialog's own event loop.
  if (driver) dialog->CallAfter([&driver] { driver->start(); });
  dialog->ShowModal();
  // The plug-in hears of the closing before the late events run, while the dialog object still
  // exists for them.
  plugin->OnCloseToolboxPanel(0, 0);
  if (driven) runLateEvents();
  // A last look after the late events, so that a change they made is still noticed.
  watcher.check();
  // The filter list holds a plain pointer to the watcher, which must leave it before the watcher
  // goes out of scope.
  if (driven) wxEvtHandler::RemoveFilter(&watcher);
  // Read from the live page and kept as strings, because the page goes with the dialog; the lines
  // are emitted after that.
  const std::vector<std::string> chartSets =
      describeShopChartSets(wxWindow::FindWindowByName("shopPanel", dialog));
  delete dialog;
  for (const std::string &line : chartSets) session.emit(line);
  // A problem met while answering dialogs is reported ahead of the driver's own failure, and only
  // one of them is printed.
  std::string failure;
  if (answers.failed())
    failure = answers.problem();
  else if (driver && !driver->succeeded())
    failure = driver->failure();
  if (failure.empty()) return 0;
  session.error("kavhost shop: " + failure);
  return 1;
}

}  // namespace kavhost
