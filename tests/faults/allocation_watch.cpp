/*
 * Replaces global operator new and delete with forms that go through allocate and release, which
 * keep process-wide atomic counters. Live and peak bytes are counted all the time; the largest
 * request and the refusal limit apply only while armed. An AllocationWatch resets, arms and reads
 * these shared counters.
 */
#include "allocation_watch.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> g_armed{false};
std::atomic<std::size_t> g_largest{0};
std::atomic<long long> g_live{0};
std::atomic<long long> g_peak{0};
std::atomic<std::size_t> g_refuse_above{0};

template <typename T>
void raiseTo(std::atomic<T> &most, T value) {
  T seen = most.load(std::memory_order_relaxed);
  // A failed exchange reloads seen, so the loop ends once another thread has stored a value as
  // large.
  while (value > seen && !most.compare_exchange_weak(seen, value)) {
  }
}

void *allocate(std::size_t size) {
  if (g_armed.load(std::memory_order_relaxed)) {
    raiseTo(g_largest, size);
    const std::size_t limit = g_refuse_above.load(std::memory_order_relaxed);
    // The refused size is already in g_largest. With a limit of 100, a request for 100 passes and
    // 101 fails.
    if (limit != 0 && size > limit) return nullptr;
  }
  // malloc(0) may return null, which would look like exhausted memory.
  void *p = std::malloc(size ? size : 1);
  // Counts the usable size, not the requested one, because release can recover only that from the
  // pointer.
  if (p) raiseTo(g_peak, g_live += static_cast<long long>(malloc_usable_size(p)));
  return p;
}

void release(void *p) {
  if (p) g_live -= static_cast<long long>(malloc_usable_size(p));
  std::free(p);
}

}  // namespace

void *operator new(std::size_t size) {
  if (void *p = allocate(size)) return p;
  throw std::bad_alloc();
}
void *operator new[](std::size_t size) { return operator new(size); }
void *operator new(std::size_t size, const std::nothrow_t &) noexcept { return allocate(size); }
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept { return allocate(size); }
void operator delete(void *p) noexcept { release(p); }
void operator delete[](void *p) noexcept { release(p); }
void operator delete(void *p, std::size_t) noexcept { release(p); }
void operator delete[](void *p, std::size_t) noexcept { release(p); }
void operator delete(void *p, const std::nothrow_t &) noexcept { release(p); }
void operator delete[](void *p, const std::nothrow_t &) noexcept { release(p); }

namespace faults {

AllocationWatch::AllocationWatch() {
  g_largest = 0;
  // The peak starts at the bytes already held, not at zero.
  g_peak = g_live.load();
  g_armed = true;
}

AllocationWatch::~AllocationWatch() {
  g_armed = false;
  g_refuse_above = 0;
}

void AllocationWatch::refuseAbove(std::size_t bytes) { g_refuse_above = bytes; }

std::size_t AllocationWatch::largestRequest() const { return g_largest; }

std::size_t AllocationWatch::liveBytes() const { return std::size_t(std::max(0LL, g_live.load())); }

std::size_t AllocationWatch::peakLiveBytes() const {
  return std::size_t(std::max(0LL, g_peak.load()));
}

}  // namespace faults
