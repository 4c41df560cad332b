/*
 * Collects the fields as text in m_body: key() writes the separator and name, the add overloads
 * append the value, and str() puts the braces round it. Duplicate keys are not detected.
 */
#include "json.h"

namespace kavhost {

std::string jsonQuote(const std::string &text) {
  std::string out = "\"";
  // Unsigned, because as negative chars the UTF-8 bytes from 0x80 up would pass the test for
  // control characters below.
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

std::string jsonNumber(double value) {
  if (!std::isfinite(value)) return "null";
  char buf[32];
  // 17 significant digits tell any two doubles apart; 0.1 comes out as 0.10000000000000001.
  std::snprintf(buf, sizeof buf, "%.17g", value);
  return buf;
}

void JsonObject::key(const std::string &k) {
  // An empty body means this is the first field, which takes no comma.
  if (!m_body.empty()) m_body += ",";
  m_body += jsonQuote(k) + ":";
}

JsonObject &JsonObject::add(const std::string &k, const std::string &value) {
  key(k);
  m_body += jsonQuote(value);
  return *this;
}

// Without this overload a string literal would convert to bool and be written as true. Null is
// written as "".
JsonObject &JsonObject::add(const std::string &k, const char *value) {
  return add(k, std::string(value ? value : ""));
}

JsonObject &JsonObject::add(const std::string &k, long long value) {
  key(k);
  m_body += std::to_string(value);
  return *this;
}

JsonObject &JsonObject::add(const std::string &k, double value) {
  key(k);
  m_body += jsonNumber(value);
  return *this;
}

JsonObject &JsonObject::add(const std::string &k, bool value) {
  key(k);
  m_body += value ? "true" : "false";
  return *this;
}

JsonObject &JsonObject::add(const std::string &k, const std::vector<std::string> &values) {
  std::string arr = "[";
  // The comma goes before each element but the first, so an empty list gives [].
  for (size_t i = 0; i < values.size(); ++i) arr += (i ? "," : "") + jsonQuote(values[i]);
  return addRaw(k, arr + "]");
}

JsonObject &JsonObject::add(const std::string &k, const std::vector<double> &values) {
  std::string arr = "[";
  for (size_t i = 0; i < values.size(); ++i) arr += (i ? "," : "") + jsonNumber(values[i]);
  return addRaw(k, arr + "]");
}

// The text goes in unquoted and unchecked, so it must already be valid JSON.
JsonObject &JsonObject::addRaw(const std::string &k, const std::string &json) {
  key(k);
  m_body += json;
  return *this;
}

}  // namespace kavhost
