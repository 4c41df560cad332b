/*
 * Percent-encodes text byte by byte from its UTF-8 form, so a character beyond ASCII becomes
 * several escapes. Both encoders share the unreserved set and appendEscaped; they differ in how
 * they treat a blank, a "%" and the punctuation a path segment may hold.
 */
#include "url_encoding.h"

#include <string_view>

namespace {

// By ASCII ranges: the C library's classes follow the locale.
bool isAsciiAlnum(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}
bool isHexDigit(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

bool isUnreserved(unsigned char c) {
  return isAsciiAlnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

// Characters a path segment holds as they are, besides the unreserved ones.
bool isSegmentCharacter(unsigned char c) {
  return c != 0 &&
         std::string_view("!$&'()*+,;=:@").find(static_cast<char>(c)) != std::string_view::npos;
}

void appendEscaped(std::string &out, unsigned char c) {
  static const char kHex[] = "0123456789ABCDEF";
  out += '%';
  // High four bits first: "/" is 0x2F, so 2 and then 15 pick "2" and "F". An unsigned byte keeps
  // both indexes within 0 to 15.
  out += kHex[c >> 4];
  out += kHex[c & 0x0F];
}

bool isEscapeAt(const std::string &text, size_t at) {
  // The length is tested before the two look-aheads, so a "%" too near the end is no escape: "50%"
  // and "5%2" both fail.
  return text[at] == '%' && at + 2 < text.size() &&
         isHexDigit(static_cast<unsigned char>(text[at + 1])) &&
         isHexDigit(static_cast<unsigned char>(text[at + 2]));
}

}  // namespace

std::string formEncode(const wxString &value) {
  std::string out;
  for (unsigned char c : std::string(value.utf8_str().data())) {
    if (isUnreserved(c)) {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      appendEscaped(out, c);
    }
  }
  return out;
}

wxString encodePathSegment(const wxString &segment, PercentSigns percent) {
  const std::string text(segment.utf8_str().data());
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // Decides on the "%" alone; its two digits pass as unreserved on the next turns. "a%20b" stays
    // as it is under AlreadyEncoded and becomes "a%2520b" under Literal.
    const bool keepEscape = percent == PercentSigns::AlreadyEncoded && isEscapeAt(text, i);
    if (isUnreserved(c) || isSegmentCharacter(c) || keepEscape) {
      out += static_cast<char>(c);
    } else {
      appendEscaped(out, c);
    }
  }
  return wxString::FromUTF8(out);
}
