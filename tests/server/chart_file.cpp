/*
 * Puts chart fixtures into a temporary directory that lives exactly as long as its ChartDir
 * object, so returned paths are good only during that time. Drafts are encoded first and then
 * written as plain bytes, which also lets a test store bytes it has altered itself.
 */
#include "chart_file.h"

#include <cstdlib>
#include <filesystem>

namespace kav::test {

ChartDir::ChartDir() {
  char name[] = "/tmp/kchartXXXXXX";
  // mkdtemp replaces the X's in place; if it fails, the path stays empty and the destructor
  // removes nothing.
  if (mkdtemp(name)) m_path = name;
}

ChartDir::~ChartDir() {
  std::error_code ec;
  if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
}

std::string ChartDir::write(const std::string &name, const bapfix::BapDraft &draft,
                            bapfix::BapFile *file) const {
  bapfix::BapFile encoded = bapfix::encodeBap(draft);
  std::string full = writeBytes(name, encoded.bytes);
  if (file) *file = encoded;
  return full;
}

std::string ChartDir::writeBytes(const std::string &name, const std::vector<uint8_t> &bytes) const {
  std::string full = m_path + "/" + name;
  bapfix::writeFile(full, bytes);
  return full;
}

bapfix::BapDraft simpleChart(std::vector<std::string> lines, int height) {
  bapfix::BapDraft draft;
  draft.lines = std::move(lines);
  draft.image = bapfix::IndexImage(4, height, 1);
  return draft;
}

}  // namespace kav::test
