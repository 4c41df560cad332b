#include "temp_runtime_dir.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace kav::test {

TempRuntimeDir::TempRuntimeDir() {
  // Short on purpose: socket paths must fit a socket address.
  std::vector<char> name{'/', 't', 'm', 'p', '/', 'k', 'X', 'X', 'X', 'X', 'X', 'X', '\0'};
  if (mkdtemp(name.data())) m_path = name.data();
  setenv("XDG_RUNTIME_DIR", m_path.c_str(), 1);
}

TempRuntimeDir::~TempRuntimeDir() {
  std::error_code ec;
  if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
}

}  // namespace kav::test
