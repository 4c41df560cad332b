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

std::vector<wxString> serverSearchPlaces(const wxString &hostProgram) {
  const wxString sep = wxFileName::GetPathSeparator();
  std::vector<wxString> places;
  const wxString own = pluginFolder();
  if (!own.empty()) places = {own + "kav_pi" + sep + "kavserverd", own + "kavserverd"};
  places.push_back(folderOf(wxFileName(hostProgram)) + "plugins" + sep + "kav_pi" + sep +
                   "kavserverd");
  return places;
}

// Quoted so that a folder with spaces stays one piece of a command line.
wxString serverPathFor(const wxString &hostProgram) {
  const std::vector<wxString> places = serverSearchPlaces(hostProgram);
  for (const wxString &place : places)
    if (wxFileName::FileExists(place)) return "\"" + place + "\"";
  return "\"" + places.back() + "\"";
}
