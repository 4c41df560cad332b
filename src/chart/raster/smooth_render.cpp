// Box averaging: each view pixel is the per-channel mean (truncated) of the
// n x n chart pixels whose top-left corner is chart column trunc(j x factor)
// and row trunc(i x factor) of the source rectangle. The sums are taken
// from the decoded runs, never from decoded pixels: a run adds its colour
// times its overlap to each block it touches, and blocks it covers whole get
// theirs through a difference array. The pixels are those of summing the
// blocks one pixel at a time; a chart row that cannot be read counts as
// black.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "chart_rounding.h"
#include "pixel_fill.h"
#include "row_walk.h"
#include "scaled_render_parts.h"

using chart_rounding::truncToInt;

namespace {

// Three channel sums side by side in 21-bit lanes: a block sum is at most
// n x n x 255, which fits while n <= 90. Differences may borrow across lanes
// on the way; the final sums, each inside its lane, come out exact.
using Lanes = uint64_t;
constexpr int kLaneBits = 21;
constexpr Lanes kLaneMask = (Lanes(1) << kLaneBits) - 1;
constexpr int kMaxRunBlock = 90;

Lanes lanesOf(uint32_t colour) {
  return Lanes(colour & 0xFF) | Lanes((colour >> 8) & 0xFF) << kLaneBits |
         Lanes((colour >> 16) & 0xFF) << (2 * kLaneBits);
}

// x / d for x < 2^21, by a multiplication: exact while d < 2048.
struct Divider {
  explicit Divider(unsigned d) : m_d(d), m_mul(d < 2048 ? (uint64_t(1) << 32) / d + 1 : 0) {}
  unsigned operator()(unsigned x) const { return m_mul ? unsigned((x * m_mul) >> 32) : x / m_d; }
  unsigned m_d;
  uint64_t m_mul;
};

// The blocks of destination columns [j0, j1): chart columns [start, start + n).
struct Blocks {
  int n = 0;
  std::vector<int> start;
  // The first `drawn` blocks; those after them begin right of the chart and are black.
  size_t drawn = 0;
  int end(size_t t) const { return start[t] + n; }
};

Blocks blocksOf(const ChartRaster &raster, const wxRect &S, int j0, int j1, double factor) {
  Blocks b;
  const int tf = truncToInt(factor);
  b.n = std::max(tf, 2);
  const int64_t inside = int64_t(raster.width()) - S.x;
  for (int j = j0; j < j1; ++j) {
    b.start.push_back(S.x + std::max(truncToInt(j * factor), 0));
    if (int64_t(j) * tf < inside) b.drawn++;
  }
  return b;
}

// The columns of the source rectangle that the pixel way reads for a band:
// when its blocks run past S's right edge it reads S's full width, and the
// last blocks run on into the next scratch row.
struct Window {
  int first;
  int width;
};

Window smoothWindow(const wxRect &S, int j0, int j1, double factor, int n) {
  const int first = std::max(truncToInt(j0 * factor), 0);
  const int64_t end = int64_t(std::max(truncToInt((j1 - 1) * factor), 0)) + n;
  if (end > S.width || first >= end) return Window{0, S.width};
  return Window{first, int(end - first)};
}

// Whether a drawn block leaves the window, so that the pixel way mixes in
// pixels of the next scratch row: then only the pixel way gives its pixels.
bool blocksWrap(const Blocks &b, const wxRect &S, const Window &w) {
  for (size_t t = 0; t < b.drawn; ++t)
    if (b.end(t) - S.x - w.first > w.width) return true;
  return false;
}

// Whether each block starts where the one before it ends, as at every
// whole factor: then a run's blocks follow from its ends alone.
bool blocksTile(const Blocks &b) {
  for (size_t t = 1; t < b.start.size(); ++t)
    if (b.start[t] != b.end(t - 1)) return false;
  return true;
}

// Divides by the block width, with a shift when it is a power of two.
struct BlockDivider {
  explicit BlockDivider(int n)
      : n(n), shift((n & (n - 1)) == 0 ? __builtin_ctz(unsigned(n)) : -1) {}
  int operator()(int x) const { return shift >= 0 ? x >> shift : x / n; }
  int n, shift;
};

// Adds one chart row's runs, as they are decoded, to the block sums
// (`partial`, per block) and to the difference array of whole blocks
// (`whole`, one slot more). For tiling blocks, the block of each run's start
// is carried along and only a run that covers whole blocks needs a division.
class RunSums {
 public:
  RunSums(const Blocks &b, bool tiled, std::vector<Lanes> &partial, std::vector<Lanes> &whole)
      : m_b(b), m_tiled(tiled), m_divide(b.n), m_partial(partial), m_whole(whole) {}

  void operator()(int x, int count, uint32_t colour) {
    if (m_tiled)
      addTiled(x, count, lanesOf(colour));
    else
      add(x, x + count, lanesOf(colour));
  }

 private:
  void addTiled(int x0, int count, Lanes c) {
    const int n = m_b.n;
    if (!m_started) {
      m_started = true;
      m_t = size_t(m_divide(x0 - m_b.start.front()));
      m_blockEnd = m_b.end(m_t);
    }
    const int x1 = x0 + count;
    if (x1 < m_blockEnd) {
      m_partial[m_t] += Lanes(count) * c;
      return;
    }
    m_partial[m_t] += Lanes(m_blockEnd - x0) * c;
    const size_t covered = size_t(m_divide(x1 - m_blockEnd));
    if (covered > 0) {
      m_whole[m_t + 1] += Lanes(n) * c;
      m_whole[m_t + 1 + covered] -= Lanes(n) * c;
    }
    m_t += 1 + covered;
    m_blockEnd += n * int(1 + covered);
    if (x1 > m_blockEnd - n) m_partial[m_t] += Lanes(x1 - (m_blockEnd - n)) * c;
  }

  void add(int x0, int x1, Lanes c) {
    const Blocks &b = m_b;
    const size_t count = b.start.size();
    while (m_touch < count && b.end(m_touch) <= x0) ++m_touch;    // first block ending after x0
    while (m_first < count && b.start[m_first] < x0) ++m_first;   // first block starting at x0 or later
    while (m_past < count && b.end(m_past) <= x1) ++m_past;       // first block ending after x1
    while (m_after < count && b.start[m_after] < x1) ++m_after;   // first block starting at x1 or later
    if (m_first < m_past) {
      m_whole[m_first] += Lanes(b.n) * c;
      m_whole[m_past] -= Lanes(b.n) * c;
    }
    for (size_t t = m_touch; t < m_after; ++t) {
      if (t == m_first && m_first < m_past) t = m_past;
      if (t >= m_after) break;
      const int overlap = std::min(x1, b.end(t)) - std::max(x0, b.start[t]);
      m_partial[t] += Lanes(overlap) * c;
    }
  }

  const Blocks &m_b;
  const bool m_tiled;
  const BlockDivider m_divide;
  std::vector<Lanes> &m_partial, &m_whole;
  bool m_started = false;
  size_t m_t = 0;
  int m_blockEnd = 0;
  size_t m_touch = 0, m_first = 0, m_past = 0, m_after = 0;
};

// Scratch of the run way, kept from row to row.
struct RunScratch {
  std::vector<Lanes> partial, whole;
};

void smoothRowFromRuns(ChartRaster &raster, const ScaleTarget &t, const wxRect &S, int i, int j0,
                       double factor, const Blocks &b, bool tiled, RunScratch &scratch) {
  const size_t count = b.start.size();
  std::vector<Lanes> &partial = scratch.partial, &whole = scratch.whole;
  partial.assign(count, 0);
  whole.assign(count + 1, 0);
  const int xa = std::max(b.start.front(), 0);
  const int xb = std::min(b.end(count - 1), raster.width());
  const int top = S.y + truncToInt(i * factor);
  for (int r = 0; r < b.n && xa < xb; ++r) {
    const int64_t row = int64_t(top) + r;
    if (row < 0 || row >= raster.height()) continue;
    RunSums sums(b, tiled, partial, whole);
    raster.walkRow(int(row), xa, xb,
                   [&](int x, int n, int colour) { sums(x, n, raster.colourOf(colour)); });
  }
  const Divider divide(unsigned(b.n * b.n));
  Lanes running = 0;
  unsigned char *dst = t.pixel(i, j0);
  for (size_t k = 0; k < b.drawn; ++k, dst += t.bytes) {
    running += whole[k];
    const Lanes sum = partial[k] + running;
    putRgb(dst, t.bytes, divide(unsigned(sum & kLaneMask)),
           divide(unsigned((sum >> kLaneBits) & kLaneMask)),
           divide(unsigned((sum >> (2 * kLaneBits)) & kLaneMask)));
  }
  fillBlack(dst, int(count - b.drawn), t.bytes);
}

// Per-channel average of the n x n block of R, G, B bytes at `block`, rows
// `rowPixels` apart, written as a pixel of `bytes`.
void averageBlock(const unsigned char *block, int n, int rowPixels, unsigned char *dst,
                  int bytes) {
  unsigned sum[3] = {0, 0, 0};
  for (int r = 0; r < n; ++r) {
    const unsigned char *p = block + size_t(r) * size_t(rowPixels) * 3;
    for (int c = 0; c < n; ++c, p += 3) {
      sum[0] += p[0];
      sum[1] += p[1];
      sum[2] += p[2];
    }
  }
  const unsigned cells = unsigned(n) * unsigned(n);
  putRgb(dst, bytes, sum[0] / cells, sum[1] / cells, sum[2] / cells);
}

// The pixel way: n chart rows of the window decoded into a scratch buffer
// twice their size, so that the block of the last column may run past a
// row's end and stay inside it. Rows that cannot be read stay black.
void smoothBandFromPixels(ChartRaster &raster, const ScaleTarget &t, const wxRect &S,
                          const wxRect &E, double factor, int j0, int j1, const Blocks &b,
                          const Window &win) {
  const int n = b.n;
  const size_t scratchPixels = 2 * size_t(n) * size_t(win.width);
  std::vector<unsigned char> scratch(scratchPixels * 3, 0);
  for (int i = E.y; i < E.y + E.height; ++i) {
    std::memset(scratch.data(), 0, size_t(n) * size_t(win.width) * 3);
    raster.GetChartBitsNoLock(wxRect(S.x + win.first, S.y + truncToInt(i * factor), win.width, n),
                              scratch.data(), 1);
    for (int j = j0; j < j1; ++j) {
      unsigned char *dst = t.pixel(i, j);
      const size_t c0 = size_t(b.start[size_t(j - j0)] - S.x - win.first);
      const size_t last = size_t(n - 1) * size_t(win.width) + c0 + size_t(n - 1);
      if (size_t(j - j0) < b.drawn && last < scratchPixels)
        averageBlock(scratch.data() + c0 * 3, n, win.width, dst, t.bytes);
      else
        fillBlack(dst, 1, t.bytes);
    }
  }
}

}  // namespace

void renderSmooth(ChartRaster &raster, const ScaleTarget &t, const wxRect &S, const wxRect &E,
                  double factor, int destWidth) {
  const int j0 = E.x, j1 = std::min(E.x + E.width, std::min(destWidth, t.stride));
  if (j0 >= j1) return;
  const Blocks blocks = blocksOf(raster, S, j0, j1, factor);
  const Window win = smoothWindow(S, j0, j1, factor, blocks.n);
  if (blocks.n > kMaxRunBlock || blocksWrap(blocks, S, win)) {
    smoothBandFromPixels(raster, t, S, E, factor, j0, j1, blocks, win);
    return;
  }
  RunScratch scratch;
  const bool tiled = blocksTile(blocks);
  for (int i = E.y; i < E.y + E.height; ++i)
    smoothRowFromRuns(raster, t, S, i, j0, factor, blocks, tiled, scratch);
}
