// The keys of a header line ("KNP/SC=42240,PR=MERCATOR"), read as the
// server and the plug-in both read them: the line is cut into tokens at its
// delimiters; a token whose first two characters are a key's takes the
// token(s) after it as its value, and scanning goes on after the value; any
// other token is skipped, so an unknown key's value is itself tried as a key.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

namespace kav::bsb {

// The non-empty pieces of line between any of the delimiter characters.
// Keeps no state, so threads may tokenise side by side.
std::vector<std::string_view> splitTokens(std::string_view line, std::string_view delimiters);

// Whether a token names the key (both are compared on two characters).
bool isKey(std::string_view token, std::string_view key);

// For each key found in the line, take(rule, values, n) with its n values
// (at most rule.valueCount, fewer at the end of the line; a key with no
// value is not taken). Rule has `key` (text) and `valueCount` (int). A
// tagPrefix ("CED/") is cut from a token before it is tried.
template <class Rule, std::size_t N, class Take>
void scanKeys(std::string_view line, std::string_view delimiters, const Rule (&rules)[N],
              const Take &take, std::string_view tagPrefix = {}) {
  const std::vector<std::string_view> tokens = splitTokens(line, delimiters);
  std::size_t i = 0;
  while (i < tokens.size()) {
    std::string_view token = tokens[i++];
    if (!tagPrefix.empty() && token.substr(0, tagPrefix.size()) == tagPrefix)
      token.remove_prefix(tagPrefix.size());
    const Rule *rule = nullptr;
    for (const Rule &r : rules)
      if (isKey(token, r.key)) {
        rule = &r;
        break;
      }
    if (!rule) continue;
    const std::size_t n = std::min<std::size_t>(std::size_t(rule->valueCount), tokens.size() - i);
    if (n > 0) take(*rule, &tokens[i], int(n));
    i += n;
  }
}

}  // namespace kav::bsb
