// Reading the numbers and texts of header tokens.
#pragma once

#include <cstdint>
#include <string_view>

namespace kav::server {

// Leading decimal integer ("%d"); false when none or out of range.
bool parseInt(std::string_view token, std::int32_t *value);
// Leading number ("%f" / "%lf"); false when none.
bool parseFloat(std::string_view token, float *value);
bool parseDouble(std::string_view token, double *value);

// Copies text into a field of `size` bytes, zero-filled and cut to size - 1.
void copyText(char *field, std::size_t size, std::string_view text);

}  // namespace kav::server
