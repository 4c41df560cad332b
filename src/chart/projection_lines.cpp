/*
 * Collects the KNQ fields of a header into one comma-separated string and looks up P2 and P3 in
 * it. Fields that are absent or refused only lower the count, so a caller must check count before
 * using first or second.
 */
#include "projection_lines.h"

#include <cmath>
#include <cstdlib>
#include <fstream>

namespace {

constexpr size_t kHeaderLimit = 64 * 1024;

// The KNQ line with its continuation lines (those starting with a blank),
// joined by commas.
std::string knqLine(std::istream &in) {
  std::string header(kHeaderLimit, '\0');
  in.read(&header[0], std::streamsize(header.size()));
  // A file shorter than the limit ends the read early; gcount keeps only the bytes that arrived.
  header.resize(size_t(in.gcount()));
  header = header.substr(0, header.find('\x1a'));
  std::string knq;
  bool inside = false;
  size_t at = 0;
  while (at < header.size()) {
    size_t end = header.find('\n', at);
    if (end == std::string::npos) end = header.size();
    std::string line = header.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const bool continuation = !line.empty() && line[0] == ' ';
    if (inside && continuation) {
      knq += "," + line.substr(line.find_first_not_of(' '));
      continue;
    }
    // The first line that is not a continuation ends the search, so a later KNQ line is not read.
    if (inside) break;
    if (line.compare(0, 4, "KNQ/") == 0) inside = true, knq = line.substr(4);
  }
  return knq;
}

// The value of "KEY=number" among the comma-separated fields, if it is a
// latitude.
bool latitudeField(const std::string &fields, const std::string &key, double *value) {
  size_t at = 0;
  while (at <= fields.size()) {
    size_t end = fields.find(',', at);
    if (end == std::string::npos) end = fields.size();
    const std::string field = fields.substr(at, end - at);
    at = end + 1;
    // Comparing the "=" as well keeps P2 from matching a field such as P20=5.
    if (field.compare(0, key.size() + 1, key + "=") != 0) continue;
    const char *text = field.c_str() + key.size() + 1;
    char *stop = nullptr;
    const double v = strtod(text, &stop);
    // The first field with the key decides, even when it is refused. Text after the number, 90
    // itself and NaN all fail.
    if (stop == text || *stop != '\0' || !(std::fabs(v) < 90)) return false;
    *value = v;
    return true;
  }
  return false;
}

}  // namespace

StandardParallels readStandardParallels(const std::string &path) {
  StandardParallels p;
  std::ifstream in(path, std::ios::binary);
  if (!in) return p;
  const std::string knq = knqLine(in);
  double v;
  if (latitudeField(knq, "P2", &v)) p.first = v, p.count = 1;
  // P3 alone goes into first, so a count of 1 means first is filled; P2=33,P3=45 gives 33 and 45
  // with count 2.
  if (latitudeField(knq, "P3", &v)) {
    if (p.count == 1)
      p.second = v, p.count = 2;
    else
      p.first = v, p.count = 1;
  }
  return p;
}
