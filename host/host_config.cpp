// The configuration object and the chart directory list of the host.
#include "host_config.h"

#include <wx/filename.h>

#include "host_settings.h"
#include "ocpn_plugin.h"

namespace kavhost {

namespace {

constexpr char kChartDirGroup[] = "/ChartDirectories";

// Not a static object: destroyed at exit it would write itself out after the
// toolkit is gone. closeHostConfig writes and frees it.
wxFileConfig *g_config = nullptr;

}  // namespace

wxFileConfig *hostConfig() {
  if (!g_config) {
    const wxString &file = hostSettings().configFile;
    wxFileName::Mkdir(wxFileName(file).GetPath(), 0755, wxPATH_MKDIR_FULL);
    g_config = new wxFileConfig("kavhost", wxEmptyString, file, wxEmptyString,
                                wxCONFIG_USE_LOCAL_FILE);
  }
  return g_config;
}

void closeHostConfig() {
  if (g_config) g_config->Flush();
  delete g_config;
  g_config = nullptr;
}

}  // namespace kavhost

using kavhost::hostConfig;

wxFileConfig *GetOCPNConfigObject() { return hostConfig(); }

wxArrayString GetChartDBDirArrayString() {
  wxFileConfig *config = hostConfig();
  wxArrayString dirs;
  wxString oldPath = config->GetPath();
  config->SetPath(kavhost::kChartDirGroup);
  long index = 0;
  wxString key;
  for (bool more = config->GetFirstEntry(key, index); more; more = config->GetNextEntry(key, index))
    dirs.Add(config->Read(key, wxEmptyString));
  config->SetPath(oldPath);
  return dirs;
}

bool AddChartDirectory(wxString &path) {
  wxArrayString dirs = GetChartDBDirArrayString();
  if (dirs.Index(path) != wxNOT_FOUND) return true;
  wxFileConfig *config = hostConfig();
  wxString key = wxString::Format("%s/ChartDir%zu", kavhost::kChartDirGroup, dirs.size() + 1);
  bool ok = config->Write(key, path);
  return config->Flush() && ok;
}
