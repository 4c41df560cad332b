// The plug-in object the host creates: identity, versions, capabilities, the
// chart class it adds, and the state it holds from Init to DeInit.
#pragma once

#include <wx/arrstr.h>
#include <wx/bitmap.h>

#include <memory>

#include "ocpn_plugin.h"
#include "plugin_state.h"

class shopPanel;

class kav_pi : public opencpn_plugin_19 {
 public:
  explicit kav_pi(void *ppimgr);
  ~kav_pi() override;

  int Init() override;
  bool DeInit() override;
  int GetAPIVersionMajor() override { return 1; }
  int GetAPIVersionMinor() override { return 9; }
  int GetPlugInVersionMajor() override { return KAV_VERSION_MAJOR; }
  int GetPlugInVersionMinor() override { return KAV_VERSION_MINOR; }
  wxBitmap *GetPlugInBitmap() override { return m_icon; }
  wxString GetCommonName() override;
  wxString GetShortDescription() override;
  wxString GetLongDescription() override;
  void OnCloseToolboxPanel(int page_sel, int ok_apply_cancel) override;
  wxArrayString GetDynamicChartClassNameArray() override { return m_class_names; }
  void OnSetupOptions() override;

 private:
  wxArrayString m_class_names;
  wxBitmap *m_icon = nullptr;
  shopPanel *m_shop_page = nullptr;
  std::unique_ptr<PluginState> m_state;
};
