// Variants of the public charts that the tests write themselves: the
// ".KAP" header's lines edited (REF points left out, longitudes moved,
// pixels turned, polynomials removed or rewritten) and converted to ".BAP".
#pragma once

#include <array>
#include <string>
#include <vector>

namespace realchart {

// A header line with its continuation lines (those starting with a blank).
using HeaderLines = std::vector<std::string>;

struct Kap {
  std::vector<unsigned char> bytes;
  HeaderLines lines;
};

bool readKap(const std::string &path, Kap *kap);
// The chart with `lines` as its header, as ".KAP" bytes, every physical
// line ended with `lineEnd`.
bool variantKap(const Kap &kap, const HeaderLines &lines, std::vector<unsigned char> *out,
                const std::string &lineEnd = "\r\n");
// The same as a ".BAP" file.
bool writeVariant(const Kap &kap, const HeaderLines &lines, const std::string &bapPath,
                  const std::string &lineEnd = "\r\n");

bool startsWith(const std::string &s, const std::string &prefix);
// The numbers after the line's tag, continuations included.
std::vector<double> numbersOf(const std::string &line);
// The text of "KEY=" in the first line starting with `tag`, or "".
std::string keyOf(const HeaderLines &lines, const std::string &tag, const std::string &key);

struct Ref {
  double x, y, lat, lon;
};
std::vector<Ref> refsOf(const HeaderLines &lines);
std::vector<std::array<double, 2>> plyOf(const HeaderLines &lines);  // latitude, longitude

// A cubic in the header's term order: 1, x, y, x^2, xy, y^2, x^3, x^2 y, x y^2, y^3.
using Cubic = std::array<double, 10>;
bool polynomialOf(const HeaderLines &lines, const std::string &tag, Cubic *c);
double eval(const Cubic &c, double x, double y);
// c(u0 + u1 x + u2 y, v0 + v1 x + v2 y) as a cubic in x and y.
Cubic compose(const Cubic &c, const std::array<double, 3> &u, const std::array<double, 3> &v);
// a c + b d + k
Cubic combine(double a, const Cubic &c, double b, const Cubic &d, double k);

// The lines with every line starting with one of `tags` dropped.
HeaderLines without(const HeaderLines &lines, const std::vector<std::string> &tags);

}  // namespace realchart
