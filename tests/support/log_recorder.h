// A toolkit log target that keeps every record's text for a test to read.
#pragma once

#include <wx/log.h>

#include <string>
#include <vector>

namespace kavtest {

class LogRecorder : public wxLog {
 public:
  std::vector<std::string> lines;
  bool contains(const std::string &text) const {
    for (const std::string &line : lines)
      if (line == text) return true;
    return false;
  }
  bool containsPart(const std::string &part) const {
    for (const std::string &line : lines)
      if (line.find(part) != std::string::npos) return true;
    return false;
  }

 protected:
  void DoLogTextAtLevel(wxLogLevel, const wxString &text) override {
    lines.push_back(std::string(text.utf8_str().data()));
  }
};

}  // namespace kavtest
