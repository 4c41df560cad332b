// A fresh XDG_RUNTIME_DIR for one test, removed afterwards.
#pragma once

#include <string>

namespace kav::test {

class TempRuntimeDir {
 public:
  TempRuntimeDir();   // creates the directory and points XDG_RUNTIME_DIR at it
  ~TempRuntimeDir();  // removes it with everything inside
  const std::string &path() const { return m_path; }
  std::string socketDir() const { return m_path + "/kav"; }

 private:
  std::string m_path;
};

}  // namespace kav::test
