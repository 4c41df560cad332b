// Condensing the header lines into the header record and slots.
#include "bsb_keys.h"
#include "header_reader.h"
#include "header_tokens.h"
#include "trace.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

namespace kav::server {

namespace {

// A key of a line and what its value(s) fill; n values are available.
struct KeyRule {
  const char *key;
  int valueCount;
  // The rule tables use captureless lambdas, which convert to plain function pointers, so the
  // record has to be passed in. The rules read values[0] without looking at n, so a rule may only
  // be applied with at least one value.
  void (*apply)(HeaderRecord &rec, const std::string_view *values, int n);
};

// N is deduced from the field itself, so the size given to copyText cannot disagree with the
// array; longer text is cut to N - 1 bytes.
template <std::size_t N>
void setText(char (&field)[N], std::string_view value) {
  copyText(field, N, value);
}

const KeyRule kBsbRules[] = {
    {"RA", 2,
     [](HeaderRecord &r, const std::string_view *v, int n) {
       // With the values "1024" and "768", width becomes 1024 and height 768. With one value only,
       // height keeps what the new record held, as does a field whose token is not a number.
       parseInt(v[0], &r.width);
       if (n > 1) parseInt(v[1], &r.height);
     }},
    {"NA", 1, [](HeaderRecord &r, const std::string_view *v, int) { setText(r.name, v[0]); }},
    {"NU", 1, [](HeaderRecord &r, const std::string_view *v, int) { setText(r.number, v[0]); }},
    {"DU", 1, [](HeaderRecord &r, const std::string_view *v, int) { parseInt(v[0], &r.du); }},
};

const KeyRule kKnpRules[] = {
    {"SC", 1, [](HeaderRecord &r, const std::string_view *v, int) { parseInt(v[0], &r.scale); }},
    {"SK", 1, [](HeaderRecord &r, const std::string_view *v, int) { parseFloat(v[0], &r.skew); }},
    {"UN", 1, [](HeaderRecord &r, const std::string_view *v, int) { setText(r.depthUnits, v[0]); }},
    {"GD", 1, [](HeaderRecord &r, const std::string_view *v, int) { setText(r.geodeticDatum, v[0]); }},
    {"SD", 1, [](HeaderRecord &r, const std::string_view *v, int) { setText(r.soundingDatum, v[0]); }},
    {"PR", 1, [](HeaderRecord &r, const std::string_view *v, int) { setText(r.projection, v[0]); }},
    {"PP", 1,
     [](HeaderRecord &r, const std::string_view *v, int) { parseFloat(v[0], &r.projectionParameter); }},
    {"DX", 1, [](HeaderRecord &r, const std::string_view *v, int) { parseFloat(v[0], &r.dx); }},
    {"DY", 1, [](HeaderRecord &r, const std::string_view *v, int) { parseFloat(v[0], &r.dy); }},
};

const KeyRule kCedRules[] = {
    {"SE", 1, [](HeaderRecord &r, const std::string_view *v, int) { setText(r.sourceEdition, v[0]); }},
    {"ED", 1, [](HeaderRecord &r, const std::string_view *v, int) { setText(r.editionDate, v[0]); }},
};

template <std::size_t N>
void applyKeys(HeaderRecord &rec, std::string_view line, const char *delimiters,
               const KeyRule (&rules)[N], std::string_view tagPrefix = {}) {
  // The callback adds the record to what the scan finds, so one scan serves the BSB, KNP and CED
  // tables.
  bsb::scanKeys(
      line, delimiters, rules,
      [&](const KeyRule &rule, const std::string_view *values, int n) { rule.apply(rec, values, n); },
      tagPrefix);
}

// The first one or two tokens after the tag, read as numbers.
void applyLeadingFloats(std::string_view line, float *first, float *second) {
  std::vector<std::string_view> tokens = bsb::splitTokens(line, "/,=");
  // tokens[0] is the tag itself, so the numbers start at index 1; a missing or unreadable one
  // leaves its field unchanged.
  if (tokens.size() > 1) parseFloat(tokens[1], first);
  if (second && tokens.size() > 2) parseFloat(tokens[2], second);
}

template <typename Slot>
void appendSlot(std::vector<Slot> &slots, std::uint32_t &count, std::string_view line) {
  if (slots.size() >= kMaxSlotCount) return;  // the client refuses more
  Slot slot{};
  copyText(slot.text, sizeof slot.text, line);
  slots.push_back(slot);
  // Updated only after push_back has succeeded: if that throws, the line is dropped and the count
  // still equals the number of slots that follow the record in the reply.
  count = static_cast<std::uint32_t>(slots.size());
}

bool isPaletteTag(std::string_view tag) {
  static const char *const kTags[] = {"RGB", "DAY", "DSK", "NGT", "NGR", "GRY", "PRC", "PRG"};
  for (const char *t : kTags)
    if (tag == t) return true;
  return false;
}

// The order is shared with the targets array in parseHeader: index k stands for the same tag in
// both, so change them together.
constexpr const char *kPolyTags[] = {"WPX", "WPY", "PWX", "PWY"};
using PolyLines = std::array<std::string, 4>;

// Sends a line to its fields or slots by its first three characters; a line with no known tag is
// ignored. A line shorter than three characters is fine, as substr just returns what there is.
void handleLine(RequestContext &ctx, std::string_view line, PolyLines &polys) {
  HeaderRecord &rec = *ctx.header;
  std::string_view tag = line.substr(0, 3);
  if (tag == "BSB") return applyKeys(rec, line, "/,=", kBsbRules);
  if (tag == "KNP") return applyKeys(rec, line, "/,=", kKnpRules);
  // The slash is no delimiter here, so a date such as 07/15/2001 stays in one piece. The first key
  // then still has the tag in front of it, which is why the prefix is passed.
  if (tag == "CED") return applyKeys(rec, line, ",=", kCedRules, "CED/");
  if (tag == "CPH") return applyLeadingFloats(line, &rec.cph, nullptr);
  if (tag == "DTM") return applyLeadingFloats(line, &rec.dtmFirst, &rec.dtmSecond);
  if (isPaletteTag(tag)) return appendSlot(ctx.palette, rec.paletteCount, line);
  if (tag == "REF") return appendSlot(ctx.refs, rec.refCount, line);
  for (std::size_t k = 0; k < polys.size(); ++k)
    if (tag == kPolyTags[k]) {
      // A copy is needed because the view points into parseHeader's line buffer, which the next
      // line overwrites. A repeated tag replaces the earlier line.
      polys[k] = std::string(line);
      return;
    }
  if (tag == "PLY") appendSlot(ctx.plys, rec.plyCount, line);
}

// Coefficients after the first comma-separated piece, at most 12.
void readCoefficients(const std::string &line, double (&out)[12]) {
  // "WPX/2,10.5,3" gives the pieces "WPX/2", "10.5" and "3": the first is skipped, out[0] becomes
  // 10.5 and out[1] becomes 3. Piece 12 fills out[11], the last element.
  std::vector<std::string_view> pieces = bsb::splitTokens(line, ",");
  for (std::size_t i = 1; i < pieces.size() && i <= 12; ++i) parseDouble(pieces[i], &out[i - 1]);
}

void readPreamble(RequestContext &ctx) {
  while (ctx.readPos % 8 != 0 && !ctx.headerEnded) nextHeaderChar(ctx);
  // Header text is loaded in blocks of 8 bytes. If readPos is 13, the loop steps over the loaded
  // bytes 13 to 15, and the fread takes file bytes 16 and 17, of which the second is kept. A short
  // read leaves bitsPerPixel unchanged.
  unsigned char preamble[2];
  if (ctx.file && std::fread(preamble, 1, 2, ctx.file) == 2) ctx.header->bitsPerPixel = preamble[1];
}

}  // namespace

// False means only an empty path or no memory for the record. A file that cannot be opened or a
// header that breaks off still returns true, with the reason in ctx.lastError and the fields read
// so far in the record.
bool parseHeader(RequestContext &ctx) {
  if (ctx.path[0] == '\0') return false;
  ctx.header.reset(new (std::nothrow) HeaderRecord{});
  if (!ctx.header) {
    setLastError(ctx, "psh:  cannot allocate memory");
    std::printf("server psh error\n");
    return false;
  }
  PolyLines polys;
  char line[kHeaderLineCapacity];
  while (readHeaderLine(ctx, line, sizeof line) > 0) {
    try {
      handleLine(ctx, std::string_view(line, std::strlen(line)), polys);
    } catch (const std::bad_alloc &) {
      // A line that cannot be held is dropped; the rest of the header still counts.
    }
  }
  // Parsed after the loop, so only the last line of each tag counts.
  double (*targets[4])[12] = {&ctx.header->wpx, &ctx.header->wpy, &ctx.header->pwx, &ctx.header->pwy};
  for (std::size_t k = 0; k < polys.size(); ++k)
    if (!polys[k].empty()) readCoefficients(polys[k], *targets[k]);
  readPreamble(ctx);
  return true;
}

}  // namespace kav::server
