/*
 * Builds the settings once, from the running program's path and the environment; every caller then
 * shares that one changeable object.
 */
#include "host_settings.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace kavhost {

namespace {

wxString runningProgram() {
  char buffer[PATH_MAX];
  // readlink writes no terminating null, so the length has to come from n.
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return wxString();
  return wxString::FromUTF8(buffer, size_t(n));
}

// $VAR, else the home folder followed by the fallback.
wxString xdgDir(const char *var, const char *homeFallback) {
  const char *value = std::getenv(var);
  // An empty variable counts as unset. Without HOME too, the result is the bare fallback, such as
  // "/.config".
  if (value != nullptr && *value != '\0') return wxString::FromUTF8(value);
  const char *home = std::getenv("HOME");
  return wxString::FromUTF8(home ? home : "") + homeFallback;
}

HostSettings defaults() {
  HostSettings s;
  s.exePath = runningProgram();
  s.configFile = xdgDir("XDG_CONFIG_HOME", "/.config") + "/kavhost/kavhost.conf";
  s.dataDir = xdgDir("XDG_DATA_HOME", "/.local/share") + "/kavhost";
  return s;
}

}  // namespace

HostSettings &hostSettings() {
  static HostSettings settings = defaults();
  return settings;
}

}  // namespace kavhost
