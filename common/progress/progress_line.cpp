#include "progress_line.h"

#include <unistd.h>

#include <cstdio>

namespace kavprogress {

namespace {

constexpr auto kRedraw = std::chrono::milliseconds(100);

}  // namespace

ProgressLine::ProgressLine(bool wanted) : m_on(wanted && isatty(STDERR_FILENO) == 1) {}

void ProgressLine::clear() {
  // Back to the line's start and erased to its end.
  if (m_drawn) fputs("\r\033[K", stderr);
  fflush(stderr);
  m_drawn = false;
}

// Cleared between results, the line still waits its tenth of a second:
// a fast scan would otherwise draw it for every chart.
void ProgressLine::show(const std::string &text) {
  if (!m_on) return;
  const auto now = std::chrono::steady_clock::now();
  if (m_ever_drawn && now - m_last < kRedraw) return;
  m_ever_drawn = true;
  m_last = now;
  m_drawn = true;
  fprintf(stderr, "\r\033[K%s", text.c_str());
  fflush(stderr);
}

void ProgressLine::count(const std::string &what, long long done, long long total,
                         const std::string &unit) {
  if (!m_on) return;
  const int percent = total > 0 ? int(done * 100 / total) : 100;
  show(what + " " + std::to_string(done) + " of " + std::to_string(total) +
       (unit.empty() ? "" : " " + unit) + " (" + std::to_string(percent) + "%)");
}

}  // namespace kavprogress
