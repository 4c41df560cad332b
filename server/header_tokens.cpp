/*
 * Cuts header text into views and turns single tokens into numbers or fixed-size text fields. The
 * views from splitTokens point into the caller's characters, which must outlive them. The number
 * readers ignore text after a leading number and write their result only on success, so a field
 * keeps its value when a token is unusable.
 */
#include "header_tokens.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace kav::server {

std::vector<std::string_view> splitTokens(std::string_view line, std::string_view delimiters) {
  std::vector<std::string_view> tokens;
  std::size_t pos = 0;
  while (pos < line.size()) {
    std::size_t start = line.find_first_not_of(delimiters, pos);
    if (start == std::string_view::npos) break;
    std::size_t end = line.find_first_of(delimiters, start);
    if (end == std::string_view::npos) end = line.size();
    tokens.push_back(line.substr(start, end - start));
    pos = end;
  }
  return tokens;
}

bool parseInt(std::string_view token, std::int32_t *value) {
  std::string text(token);
  char *end = nullptr;
  errno = 0;
  long v = std::strtol(text.c_str(), &end, 10);
  // long may be wider than 32 bits, so the range is tested besides ERANGE; 3000000000 is refused
  // with either width.
  if (end == text.c_str() || errno == ERANGE || v < std::numeric_limits<std::int32_t>::min() ||
      v > std::numeric_limits<std::int32_t>::max())
    return false;
  *value = static_cast<std::int32_t>(v);
  return true;
}

bool parseFloat(std::string_view token, float *value) {
  std::string text(token);
  char *end = nullptr;
  float v = std::strtof(text.c_str(), &end);
  if (end == text.c_str()) return false;
  *value = v;
  return true;
}

bool parseDouble(std::string_view token, double *value) {
  std::string text(token);
  char *end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  if (end == text.c_str()) return false;
  *value = v;
  return true;
}

void copyText(char *field, std::size_t size, std::string_view text) {
  std::memset(field, 0, size);
  // A size of 4 keeps three characters, and the zero from memset ends them. size must be at least
  // 1, as size - 1 would wrap at 0.
  std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

}  // namespace kav::server
