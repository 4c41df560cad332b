// Work on the rows of a buffer handed out in bands, which may run at the
// same time on several threads.
#pragma once

#include <cstdint>
#include <type_traits>

// What a band does with its rows [first, end): a reference to a callable,
// so that handing it on allocates nothing. The callable must outlive it.
class BandFill {
 public:
  // Implicit, so that a lambda can be passed where a BandFill is taken.
  template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, BandFill>>>
  BandFill(const F &fill)
      : m_fill(&fill), m_call([](const void *f, int first, int end) {
          return bool((*static_cast<const F *>(f))(first, end));
        }) {}
  bool operator()(int first, int end) const { return m_call(m_fill, first, end); }

 private:
  const void *m_fill;
  bool (*m_call)(const void *, int, int);
};

// Runs `fill` over bands that together cover [0, rows) once; `pixels` is
// the job's cost in pixels drawn by the scaler. False when a band failed.
using RowBands = bool (*)(int rows, int64_t pixels, BandFill fill);

// All the rows as one band, on the calling thread.
inline bool oneBand(int rows, int64_t, BandFill fill) { return fill(0, rows); }
