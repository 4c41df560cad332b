/*
 * Creates a chosen folder where needed and compares folders by identity on disk, not by spelling.
 */
#include "chosen_folder.h"

#include <filesystem>
#include <system_error>

namespace kavhost {

namespace fs = std::filesystem;

bool prepareChosenFolder(const wxString &answer, std::string *problem) {
  const fs::path folder(answer.utf8_string());
  std::error_code error;
  fs::create_directories(folder, error);
  // What is on disk decides; `error` only words the problem.
  if (fs::is_directory(folder)) return true;
  *problem = "the chosen folder " + folder.string() + " cannot be made: " +
             (error ? error.message() : std::string("something else is there"));
  return false;
}

bool sameFolder(const wxString &a, const wxString &b) {
  std::error_code error;
  // Passing `error` makes a missing path give false instead of throwing.
  return fs::equivalent(fs::path(a.utf8_string()), fs::path(b.utf8_string()), error);
}

}  // namespace kavhost
