// Chart fixtures written into a test's own temporary directory.
#pragma once

#include "bap_writer.h"

#include <string>

namespace kav::test {

class ChartDir {
 public:
  ChartDir();
  ~ChartDir();
  const std::string &path() const { return m_path; }
  // Writes the chart as `name` and returns its path; `file` gets the layout.
  std::string write(const std::string &name, const bapfix::BapDraft &draft,
                    bapfix::BapFile *file = nullptr) const;
  std::string writeBytes(const std::string &name, const std::vector<uint8_t> &bytes) const;

 private:
  std::string m_path;
};

// A small chart with the given header lines and a height x 4 image.
bapfix::BapDraft simpleChart(std::vector<std::string> lines, int height = 2);

}  // namespace kav::test
