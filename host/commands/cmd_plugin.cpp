// kavhost plugin: the plug-in's identity, versions, capabilities and chart
// classes as the host sees them after loading it.
#include "host_session.h"
#include "json.h"
#include "plugin_loader.h"

namespace kavhost {

namespace {

// Keeps the order and any duplicates of the list, and converts each name to UTF-8.
std::vector<std::string> toStrings(const wxArrayString &names) {
  std::vector<std::string> out;
  for (const wxString &name : names) out.push_back(std::string(name.utf8_str()));
  return out;
}

std::string utf8(const wxString &text) { return std::string(text.utf8_str()); }

}  // namespace

// Takes no arguments at all: one is enough for the usage line and status 2, before the plug-in is
// asked anything.
int runPluginCommand(HostSession &session, const std::vector<std::string> &args) {
  if (!args.empty()) {
    session.error("usage: kavhost plugin");
    return 2;
  }
  const PluginLoader &loader = session.loader();
  // The pointer is used unchecked below, so the session must have loaded the plug-in before this
  // command runs.
  opencpn_plugin *plugin = loader.plugin();
  JsonObject out;
  // The versions go out as text, not as numbers: major 1 with minor 20 gives "1.20", which a
  // reader must not take for 1.2.
  out.add("common_name", utf8(plugin->GetCommonName()))
      .add("short_description", utf8(plugin->GetShortDescription()))
      .add("long_description", utf8(plugin->GetLongDescription()))
      .add("api_version", wxString::Format("%d.%d", plugin->GetAPIVersionMajor(),
                                           plugin->GetAPIVersionMinor()).ToStdString())
      .add("plugin_version", wxString::Format("%d.%d", plugin->GetPlugInVersionMajor(),
                                              plugin->GetPlugInVersionMinor()).ToStdString())
      .add("capabilities", loader.capabilities())
      .add("classes_before_init", toStrings(loader.classesBeforeInit()))
      .add("classes_after_init", toStrings(loader.classesAfterInit()));
  session.emit(out.str());
  return 0;
}

}  // namespace kavhost
