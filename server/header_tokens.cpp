/*
 * Turns header tokens into numbers through the C library and copies texts into fixed-size fields.
 * A token that fails to parse leaves the caller's value untouched.
 */
#include "header_tokens.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace kav::server {

bool parseInt(std::string_view token, std::int32_t *value) {
  // strtol needs a zero-terminated string, which a string_view does not promise.
  std::string text(token);
  char *end = nullptr;
  errno = 0;
  long v = std::strtol(text.c_str(), &end, 10);
  // Where long has 64 bits, 3000000000 passes strtol and is stopped by the limits.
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
  // size must be at least 1, or size - 1 wraps around.
  std::memset(field, 0, size);
  std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

}  // namespace kav::server
