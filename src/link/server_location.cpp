#include "server_location.h"

#include <dlfcn.h>

#include <wx/filename.h>

namespace {

wxString folderOf(const wxFileName &file) {
  return file.GetPath(wxPATH_GET_VOLUME | wxPATH_GET_SEPARATOR);
}

// The folder of the library this function is in, as the dynamic loader
// mapped it (dladdr stands in for the plotter's plug-in folder lookup);
// empty when the loader cannot tell.
wxString pluginFolder() {
  Dl_info info;
  if (dladdr(reinterpret_cast<void *>(&pluginFolder), &info) == 0 || !info.dli_fname)
    return wxString();
  wxFileName library(wxString::FromUTF8(info.dli_fname));
  library.MakeAbsolute();
  return folderOf(library);
}

}  // namespace

// Quoted so that a folder with spaces stays one piece of a command line.
wxString serverPathFor(const wxString &hostProgram) {
  const wxString sep = wxFileName::GetPathSeparator();
  const wxString own = pluginFolder();
  if (!own.empty()) {
    for (const wxString &candidate : {own + "kav_pi" + sep + "kavserverd", own + "kavserverd"})
      if (wxFileName::FileExists(candidate)) return "\"" + candidate + "\"";
  }
  const wxString hostLayout = folderOf(wxFileName(hostProgram)) + "plugins" + sep + "kav_pi" + sep;
  return "\"" + hostLayout + "kavserverd\"";
}
