// Splitting header lines into tokens and reading their numbers.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace kav::server {

// The non-empty pieces of line between any of the delimiter characters.
// Keeps no state, so threads may tokenise side by side.
std::vector<std::string_view> splitTokens(std::string_view line, std::string_view delimiters);

// Leading decimal integer ("%d"); false when none or out of range.
bool parseInt(std::string_view token, std::int32_t *value);
// Leading number ("%f" / "%lf"); false when none.
bool parseFloat(std::string_view token, float *value);
bool parseDouble(std::string_view token, double *value);

// Copies text into a field of `size` bytes, zero-filled and cut to size - 1.
void copyText(char *field, std::size_t size, std::string_view text);

}  // namespace kav::server
