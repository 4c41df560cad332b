// What one install run created under final names where nothing was before,
// so that a run that does not complete can take it back, and how many bytes
// of files that is, for the set's bound.
#pragma once

#include <wx/string.h>

#include <vector>

class PlacedPaths {
 public:
  void add(const wxString &path);
  unsigned long long fileBytes() const { return m_fileBytes; }
  bool empty() const { return m_paths.empty(); }
  // Removes them, the last placed first, so a folder goes after its files;
  // a folder that holds something else by then stays.
  void takeBack();
  void clear();

 private:
  std::vector<wxString> m_paths;
  unsigned long long m_fileBytes = 0;
};
