// The chart-set index reader on a whole index file.
#include <cstdint>

#include "fuzz_temp.h"
#include "index_file.h"
#include "wx_quiet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  fuzz::startQuietToolkit();
  const std::string path = fuzz::writeTempFile("index.xml", data, size);
  const ArrayOfChartMetaInfo entries = readIndexFile(wxString::FromUTF8(path));
  for (const auto &entry : entries)
    if (!entry) __builtin_trap();
  return 0;
}
