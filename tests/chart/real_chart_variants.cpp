/*
 * Takes a KAP chart apart into header records and raw bytes, and puts a chart back together from
 * changed records and the old raster rows. readKap fills a Kap, variantKap joins new records to
 * the old rows and corrects the file offsets, and writeVariant converts that result and writes it.
 * The record readers share fieldsOf, so a record spread over several lines reads as one. The
 * polynomial helpers use ten coefficients in one fixed term order, which kPowX and kPowY define
 * for evaluation and substitution alike.
 */
#include "real_chart_variants.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bap_writer.h"
#include "file_text.h"
#include "kap_convert.h"

namespace realchart {
namespace {

// Reads four bytes, most significant first; the caller makes sure that at + 3 is inside the
// vector.
uint32_t be32(const std::vector<unsigned char> &b, size_t at) {
  return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

void putBe32(std::vector<unsigned char> &b, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) b.push_back(uint8_t(v >> shift));
}

// Without a 0x1a byte the result is the full size, which readKap takes as a sign that no raster
// follows.
size_t headerEnd(const std::vector<unsigned char> &bytes) {
  const void *mark = memchr(bytes.data(), 0x1a, bytes.size());
  return mark ? size_t(static_cast<const unsigned char *>(mark) - bytes.data()) : bytes.size();
}

// The first line's tag ("KNP") and the rest with continuations joined by commas.
std::string fieldsOf(const std::string &line) {
  std::string out;
  // The tag and its slash are skipped, so "WPX/2,0.5\r\n    0.25" gives "2,0.5,0.25".
  const size_t slash = line.find('/');
  for (size_t i = slash == std::string::npos ? 0 : slash + 1; i < line.size(); i++) {
    if (line[i] == '\r') continue;
    if (line[i] == '\n') {
      while (i + 1 < line.size() && line[i + 1] == ' ') i++;
      out += ',';
      continue;
    }
    out += line[i];
  }
  return out;
}

// The factors of x^i y^j in a cubic's term order.
constexpr int kPowX[10] = {0, 1, 0, 2, 1, 0, 3, 2, 1, 0};
// Read the two arrays as columns: index 4 is xy and index 7 is x^2 y.
constexpr int kPowY[10] = {0, 0, 1, 0, 1, 2, 0, 1, 2, 3};

// Bivariate polynomials up to degree 3 as a dense 4 x 4 table [i][j] of x^i y^j.
using Table = std::array<std::array<double, 4>, 4>;

// Powers above 3 in x or y are dropped. compose loses nothing by this, as it multiplies at most
// three linear factors into a constant.
Table product(const Table &a, const Table &b) {
  Table out{};
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++)
      for (int k = 0; i + k < 4; k++)
        for (int l = 0; j + l < 4; l++) out[i + k][j + l] += a[i][j] * b[k][l];
  return out;
}

Table linear(const std::array<double, 3> &u) {
  Table t{};
  t[0][0] = u[0], t[1][0] = u[1], t[0][1] = u[2];
  return t;
}

}  // namespace

bool readKap(const std::string &path, Kap *kap) {
  const std::string bytes = kavtest::readFile(path);
  kap->bytes.assign(bytes.begin(), bytes.end());
  kap->lines.clear();
  const std::string header = bytes.substr(0, headerEnd(kap->bytes));
  size_t at = 0;
  while (at < header.size()) {
    size_t end = header.find('\n', at);
    end = end == std::string::npos ? header.size() : end + 1;
    const std::string line = header.substr(at, end - at);
    // A continuation keeps the line end before it inside the joined record; the loop below strips
    // line ends from the record's tail only.
    if (line[0] == ' ' && !kap->lines.empty())
      kap->lines.back() += line;
    else
      kap->lines.push_back(line);
    at = end;
  }
  for (std::string &l : kap->lines)
    while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
  return !kap->lines.empty() && headerEnd(kap->bytes) < kap->bytes.size();
}

// The header replaced, the rows and their table moved by the change in its length.
bool variantKap(const Kap &kap, const HeaderLines &lines, std::vector<unsigned char> *out,
                const std::string &lineEnd) {
  std::string header;
  for (std::string l : lines) {
    // Moving past the inserted text keeps the search from finding the same "\r\n" again when
    // lineEnd is itself "\r\n".
    for (size_t at = l.find("\r\n"); at != std::string::npos; at = l.find("\r\n", at))
      l.replace(at, 2, lineEnd), at += lineEnd.size();
    header += l + lineEnd;
  }
  const std::vector<unsigned char> &old = kap.bytes;
  const size_t eof = headerEnd(old);
  if (old.size() < eof + 8) return false;
  // The last four bytes hold the offset of the row table, and the table runs from there up to
  // these bytes.
  const size_t tableEnd = old.size() - 4;
  const uint32_t table = be32(old, tableEnd);
  if (table <= eof || table > tableEnd) return false;
  // Signed, because the new header may be shorter: going from 2000 to 1900 bytes gives -100, and a
  // row offset of 2500 becomes 2400.
  const int64_t delta = int64_t(header.size()) - int64_t(eof);
  std::vector<unsigned char> kapOut(header.begin(), header.end());
  kapOut.insert(kapOut.end(), old.begin() + long(eof), old.begin() + long(table));
  for (size_t at = table; at < tableEnd; at += 4) putBe32(kapOut, uint32_t(be32(old, at) + delta));
  putBe32(kapOut, uint32_t(table + delta));
  *out = std::move(kapOut);
  return true;
}

bool writeVariant(const Kap &kap, const HeaderLines &lines, const std::string &bapPath,
                  const std::string &lineEnd) {
  std::vector<unsigned char> kapOut;
  if (!variantKap(kap, lines, &kapOut, lineEnd)) return false;
  std::vector<uint8_t> bap;
  std::string error;
  return bapfix::convertKap(kapOut, bap, error) && bapfix::writeFile(bapPath, bap);
}

bool startsWith(const std::string &s, const std::string &prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

// Reading stops at the first field that is not a number, an empty one included. The number after
// the tag comes first, so in a REF record n[0] is the index and the pixel starts at n[1].
std::vector<double> numbersOf(const std::string &line) {
  std::vector<double> out;
  const std::string fields = fieldsOf(line);
  const char *at = fields.c_str();
  while (*at) {
    char *end = nullptr;
    const double v = strtod(at, &end);
    if (end == at) break;
    out.push_back(v);
    at = *end == ',' ? end + 1 : end;
  }
  return out;
}

std::string keyOf(const HeaderLines &lines, const std::string &tag, const std::string &key) {
  for (const std::string &l : lines) {
    if (!startsWith(l, tag + "/")) continue;
    // The added commas let the first and last fields match like the others, and keep a key from
    // matching the tail of a longer one. For P3 in ",P2=30,P3=45," the match is at 6, the value
    // starts at 10 and ends before the comma at 12.
    const std::string fields = "," + fieldsOf(l) + ",";
    const size_t at = fields.find("," + key + "=");
    if (at == std::string::npos) return "";
    const size_t from = at + key.size() + 2;
    return fields.substr(from, fields.find(',', from) - from);
  }
  return "";
}

std::vector<Ref> refsOf(const HeaderLines &lines) {
  std::vector<Ref> out;
  for (const std::string &l : lines) {
    const std::vector<double> n = numbersOf(l);
    if (startsWith(l, "REF/") && n.size() >= 5) out.push_back({n[1], n[2], n[3], n[4]});
  }
  return out;
}

std::vector<std::array<double, 2>> plyOf(const HeaderLines &lines) {
  std::vector<std::array<double, 2>> out;
  for (const std::string &l : lines) {
    const std::vector<double> n = numbersOf(l);
    if (startsWith(l, "PLY/") && n.size() >= 3) out.push_back({n[1], n[2]});
  }
  return out;
}

// The record's leading number is skipped and absent terms become zero, so six coefficients give a
// quadratic. Fewer than three coefficients return false, though c has been overwritten by then.
bool polynomialOf(const HeaderLines &lines, const std::string &tag, Cubic *c) {
  for (const std::string &l : lines) {
    if (!startsWith(l, tag + "/")) continue;
    const std::vector<double> n = numbersOf(l);
    c->fill(0);
    for (size_t k = 1; k < n.size() && k <= 10; k++) (*c)[k - 1] = n[k];
    return n.size() >= 4;
  }
  return false;
}

double eval(const Cubic &c, double x, double y) {
  double sum = 0;
  for (int k = 0; k < 10; k++) {
    double term = c[k];
    for (int i = 0; i < kPowX[k]; i++) term *= x;
    for (int j = 0; j < kPowY[k]; j++) term *= y;
    sum += term;
  }
  return sum;
}

// Puts u[0] + u[1] x + u[2] y in place of x, and v likewise in place of y, then expands. With u =
// {-10, 1, 0} and v = {0, 0, 1}, the term x^2 becomes x^2 - 20x + 100.
Cubic compose(const Cubic &c, const std::array<double, 3> &u, const std::array<double, 3> &v) {
  const Table x = linear(u), y = linear(v);
  Table sum{};
  for (int k = 0; k < 10; k++) {
    Table term{};
    term[0][0] = c[k];
    for (int i = 0; i < kPowX[k]; i++) term = product(term, x);
    for (int j = 0; j < kPowY[k]; j++) term = product(term, y);
    for (int i = 0; i < 4; i++)
      for (int j = 0; j < 4; j++) sum[i][j] += term[i][j];
  }
  Cubic out{};
  for (int k = 0; k < 10; k++) out[k] = sum[kPowX[k]][kPowY[k]];
  return out;
}

// Gives a*c + b*d + k term by term; k goes into the constant term alone.
Cubic combine(double a, const Cubic &c, double b, const Cubic &d, double k) {
  Cubic out{};
  for (int i = 0; i < 10; i++) out[i] = a * c[i] + b * d[i];
  out[0] += k;
  return out;
}

// Tags are compared as plain prefixes, so they need their slash to match a whole tag. A dropped
// record takes its continuation lines with it.
HeaderLines without(const HeaderLines &lines, const std::vector<std::string> &tags) {
  HeaderLines out;
  for (const std::string &l : lines) {
    bool drop = false;
    for (const std::string &t : tags) drop = drop || startsWith(l, t);
    if (!drop) out.push_back(l);
  }
  return out;
}

}  // namespace realchart
