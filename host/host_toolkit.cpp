#include "host_toolkit.h"

#include <cstdlib>

#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>

#include "host_config.h"
#include "host_log.h"
#include "host_settings.h"

namespace kavhost {

namespace {

bool g_started = false;

class HostApp : public wxApp {
 public:
  bool OnInit() override {
    wxInitAllImageHandlers();
    return true;
  }
};

wxAppConsole *makeGuiApp() { return new HostApp; }

}  // namespace

bool displayAvailable() {
  const char *x = std::getenv("DISPLAY");
  const char *wayland = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wayland && *wayland);
}

bool startToolkit(bool headless) {
  if (g_started) return true;
  HostSettings &settings = hostSettings();
  settings.headless = headless || !displayAvailable();
  if (!settings.headless) wxApp::SetInitializerFunction(makeGuiApp);
  // kavhost draws nothing with GL: the toolkit's probe for it would load the
  // GL driver, some 50 MB resident with a software one. A setting the user
  // gives is kept.
  setenv("GDK_GL", "disable", 0);
  static int argc = 1;
  static char name[] = "kavhost";
  static char *argv[] = {name, nullptr};
  if (!wxEntryStart(argc, argv)) return false;
  if (!settings.headless && !wxTheApp->CallOnInit()) return false;
  if (settings.headless) wxInitAllImageHandlers();
  delete wxLog::SetActiveTarget(new HostLog(settings.dataDir, settings.verbose));
  g_started = true;
  return true;
}

void stopToolkit() {
  if (!g_started) return;
  // Comes first because writing the configuration still needs the toolkit.
  closeHostConfig();
  delete wxLog::SetActiveTarget(nullptr);
  wxEntryCleanup();
  g_started = false;
}

}  // namespace kavhost
