// A private temporary folder for one fuzz process, removed at exit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// The folder, made on first use under TMPDIR (or /tmp).
const std::string &tempDir();
// Writes the bytes to a file of that name in the folder; returns its path.
std::string writeTempFile(const std::string &name, const std::uint8_t *data, std::size_t size);

}  // namespace fuzz
