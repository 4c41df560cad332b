// A small JSON writer for kavhost's output: one object per line.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace kavhost {

std::string jsonQuote(const std::string &text);

// Builds one JSON object field by field, in insertion order.
class JsonObject {
 public:
  JsonObject &add(const std::string &key, const std::string &value);
  JsonObject &add(const std::string &key, const char *value);
  JsonObject &add(const std::string &key, long long value);
  JsonObject &add(const std::string &key, int value) { return add(key, static_cast<long long>(value)); }
  JsonObject &add(const std::string &key, unsigned value) { return add(key, static_cast<long long>(value)); }
  JsonObject &add(const std::string &key, double value);
  JsonObject &add(const std::string &key, bool value);
  JsonObject &add(const std::string &key, const std::vector<std::string> &values);
  JsonObject &add(const std::string &key, const std::vector<double> &values);
  JsonObject &addRaw(const std::string &key, const std::string &json);
  std::string str() const { return "{" + m_body + "}"; }

 private:
  void key(const std::string &k);
  std::string m_body;
};

// Full precision that reads back to the same double; NaN and infinities,
// which JSON cannot hold, become null.
std::string jsonNumber(double value);

}  // namespace kavhost
