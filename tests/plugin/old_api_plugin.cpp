// A plug-in of an older interface version, which the host must refuse.
#include "ocpn_plugin.h"

namespace {

class OldPlugin : public opencpn_plugin_18 {
 public:
  using opencpn_plugin_18::opencpn_plugin_18;
  int GetAPIVersionMajor() override { return 1; }
  int GetAPIVersionMinor() override { return 8; }
  int Init() override { return INSTALLS_PLUGIN_CHART; }
};

}  // namespace

extern "C" DECL_EXP opencpn_plugin *create_pi(void *ppimgr) { return new OldPlugin(ppimgr); }
extern "C" DECL_EXP void destroy_pi(opencpn_plugin *p) { delete p; }
