/*
 * Cuts header text into logical lines and a line into tokens. The tokens are views into the
 * caller's line, which must outlive them.
 */
#include "bsb_keys.h"
#include "bsb_lines.h"

namespace kav::bsb {

std::vector<std::string> logicalLines(std::string_view text) {
  std::vector<std::string> lines;
  TextSource source(text);
  char line[kLineCapacity];
  while (readLogicalLine(source, line, sizeof line) > 0) lines.emplace_back(line);
  return lines;
}

std::vector<std::string_view> splitTokens(std::string_view line, std::string_view delimiters) {
  std::vector<std::string_view> tokens;
  std::size_t pos = 0;
  while (pos < line.size()) {
    const std::size_t start = line.find_first_not_of(delimiters, pos);
    if (start == std::string_view::npos) break;
    std::size_t end = line.find_first_of(delimiters, start);
    if (end == std::string_view::npos) end = line.size();
    tokens.push_back(line.substr(start, end - start));
    pos = end;
  }
  return tokens;
}

// A token shorter than two characters never matches; a longer one is judged by its start, so
// "SCALE" matches the key "SC".
bool isKey(std::string_view token, std::string_view key) {
  return token.size() >= 2 && key.size() >= 2 && token.compare(0, 2, key.substr(0, 2)) == 0;
}

}  // namespace kav::bsb
