// Whole files and program output as text.
#pragma once

#include <string>
#include <vector>

namespace kavtest {

// The bytes of the file; empty when it cannot be read.
std::string readFile(const std::string &path);

// The text's lines without their line ends.
std::vector<std::string> lines(const std::string &text);

// The number after "key": in a JSON line; NaN when the key is missing.
double jsonNumber(const std::string &json, const std::string &key);

}  // namespace kavtest
