// UTF-8 validation of chart paths.
#pragma once

namespace kav::server {

// True when the zero-terminated text is well-formed UTF-8 (no overlong
// forms, no surrogates, nothing above U+10FFFF).
bool isValidUtf8(const char *text);

}  // namespace kav::server
