// The line rules of a chart's header text, shared by the server and the
// plug-in: lines end in CR, LF or CR LF; a line that begins with a space
// continues the one before it (the break becomes a comma); the text ends at
// the byte 0x1A or at an empty line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kav::bsb {

constexpr unsigned char kHeaderEnd = 0x1A;
// A logical line, commas and terminator included, holds at most this many
// bytes; the rest of a longer line is read as a line of its own.
constexpr std::size_t kLineCapacity = 4000;

// A Source hands out the header's bytes: next() gives the next one (0 once
// the text has ended, which ends the header there), back() steps back over
// the last one (not after the end), ended() tells whether the text ended.

namespace detail {

// Stores one byte; false once the line is full (the last byte then becomes
// the terminator and is lost).
inline bool store(char *line, std::size_t capacity, std::size_t *used, char c) {
  line[(*used)++] = c;
  if (*used < capacity) return true;
  line[capacity - 1] = '\0';
  return false;
}

// After a line break: true when the next physical line continues this one.
template <class Source>
bool continuesOnNextLine(Source &src) {
  unsigned char d = src.next();
  if (d == '\r') d = src.next();
  if (d != '\n' && d != '\r') src.back();
  const unsigned char e = src.next();
  if (e != ' ') {
    src.back();
    return false;
  }
  unsigned char f;
  do {
    f = src.next();
  } while (f == ' ');
  src.back();
  return !src.ended();
}

}  // namespace detail

// The next logical line, zero-terminated in `line`; returns the number of
// characters stored, not counting the commas that stand for line breaks,
// and 0 at the end of the header.
template <class Source>
int readLogicalLine(Source &src, char *line, std::size_t capacity) {
  if (capacity == 0) return 0;
  line[0] = '\0';
  std::size_t used = 0;
  int count = 0;
  for (;;) {
    const unsigned char c = src.next();
    if (src.ended()) break;
    if (c == kHeaderEnd) {
      src.back();
      break;
    }
    if (c == '\r' || c == '\n') {
      if (!detail::continuesOnNextLine(src)) break;
      if (!detail::store(line, capacity, &used, ',')) return count;
      continue;
    }
    if (!detail::store(line, capacity, &used, static_cast<char>(c))) return count;
    ++count;
  }
  line[used] = '\0';
  return count;
}

// Header text held in memory as a Source.
class TextSource {
 public:
  explicit TextSource(std::string_view text) : m_text(text) {}
  unsigned char next() {
    if (m_ended) return 0;
    if (m_at >= m_text.size()) {
      m_ended = true;
      return 0;
    }
    return static_cast<unsigned char>(m_text[m_at++]);
  }
  void back() {
    if (!m_ended && m_at > 0) --m_at;
  }
  bool ended() const { return m_ended; }

 private:
  std::string_view m_text;
  std::size_t m_at = 0;
  bool m_ended = false;
};

// Every logical line of a header text, up to its end.
std::vector<std::string> logicalLines(std::string_view text);

}  // namespace kav::bsb
