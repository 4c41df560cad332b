// A line of progress on standard error for long work, redrawn in place and
// cleared at the end. Shown only when standard error is a terminal: logs
// and pipes get no progress lines.
#pragma once

#include <chrono>
#include <string>

namespace kavprogress {

class ProgressLine {
 public:
  // `wanted`: the caller's judgement that the work is long enough to show.
  explicit ProgressLine(bool wanted);
  ~ProgressLine() { clear(); }
  ProgressLine(const ProgressLine &) = delete;
  ProgressLine &operator=(const ProgressLine &) = delete;

  bool shown() const { return m_on; }
  // Redraws the line with `text`, at most ten times a second, clears
  // between included.
  void show(const std::string &text);
  // "WHAT DONE of TOTAL[ UNIT] (P%)"
  void count(const std::string &what, long long done, long long total,
             const std::string &unit = "");
  // Erases the line, before the work's result is printed.
  void clear();

 private:
  bool m_on;
  bool m_drawn = false;
  bool m_ever_drawn = false;
  std::chrono::steady_clock::time_point m_last;
};

}  // namespace kavprogress
