#include "row_cache.h"

#include <algorithm>
#include <new>
#include <utility>

namespace {

// A row's slot, its share of a page and the two allocations' headers.
constexpr size_t kBookkeepingBytes = 64;
// Four charts at the default bound of each.
constexpr size_t kDefaultAllCachesBytes = size_t(1) << 30;

// The caches of the process and the bytes they keep. Lock order: this
// lock, then a cache's readers, which are only ever tried.
struct AllCaches {
  std::mutex lock;
  std::vector<RowCache *> caches;
  std::atomic<size_t> bytes{0};
  std::atomic<size_t> limit{kDefaultAllCachesBytes};
  std::atomic<uint64_t> clock{0};
};

// Never destroyed: caches of charts still open at exit unregister from it.
AllCaches &allCaches() {
  static auto *all = new AllCaches;
  return *all;
}

// The cache the thread reads, so that the row calls inside a band find
// their reading open and take no lock of their own. In the static block: a
// loaded library's other thread variables are allocated on each thread's
// first use, a heap the render threads would make in the first frame.
thread_local RowCache *t_reading __attribute__((tls_model("initial-exec"))) = nullptr;

// Rows of the least recently used caches go until `wanted` bytes are freed;
// a cache being read is passed over.
void shedFromAll(size_t wanted) {
  AllCaches &all = allCaches();
  std::lock_guard<std::mutex> lock(all.lock);
  std::vector<RowCache *> byUse;
  try {
    byUse = all.caches;
  } catch (const std::bad_alloc &) {
    return;
  }
  std::sort(byUse.begin(), byUse.end(),
            [](const RowCache *a, const RowCache *b) { return a->lastUse() < b->lastUse(); });
  size_t freed = 0;
  for (RowCache *cache : byUse) {
    if (freed >= wanted) return;
    freed += cache->shed(wanted - freed);
  }
}

// What takes the total beyond `limit` once `coming` more bytes are in.
size_t beyond(size_t total, size_t coming, size_t limit) {
  return total + coming > limit ? total + coming - limit : 0;
}

}  // namespace

void setAllRowCachesLimit(size_t bytes) {
  AllCaches &all = allCaches();
  all.limit = bytes > 0 ? bytes : kDefaultAllCachesBytes;
  if (const size_t over = beyond(all.bytes.load(), 0, all.limit.load())) shedFromAll(over);
}

size_t allRowCachesBytes() { return allCaches().bytes.load(); }

size_t CachedRow::memoryBytes() const {
  return sizeof(CachedRow) + kBookkeepingBytes + rowBytes.capacity() + indexBytes;
}

RowCache::RowCache(size_t limitBytes, int rows)
    : m_limit(limitBytes),
      m_row_count(std::max(rows, 0)),
      m_pages(new std::atomic<Slot *>[(size_t(m_row_count) + kPageSlots - 1) / kPageSlots]()) {
  AllCaches &all = allCaches();
  m_last_use = all.clock.fetch_add(1) + 1;
  std::lock_guard<std::mutex> lock(all.lock);
  all.caches.push_back(this);
}

RowCache::~RowCache() {
  AllCaches &all = allCaches();
  {
    std::lock_guard<std::mutex> lock(all.lock);
    all.caches.erase(std::find(all.caches.begin(), all.caches.end(), this));
  }
  all.bytes -= bytes();
  const size_t pages = (size_t(m_row_count) + kPageSlots - 1) / kPageSlots;
  for (size_t p = 0; p < pages; ++p) {
    Slot *page = m_pages[p].load();
    if (!page) continue;
    for (size_t k = 0; k < kPageSlots; ++k) delete page[k].row.load();
    delete[] page;
  }
}

RowCache::Reading::Reading(RowCache &cache)
    : m_cache(t_reading == &cache ? nullptr : &cache), m_outer(t_reading) {
  if (!m_cache) return;
  cache.m_readers.lock_shared();
  t_reading = &cache;
  cache.m_clock.fetch_add(1, std::memory_order_relaxed);
  cache.touch();
}

RowCache::Reading::~Reading() {
  if (!m_cache) return;
  t_reading = m_outer;
  m_cache->m_readers.unlock_shared();
  m_cache->endReading();
}

// The cache becomes the most recently used; the clock moves only when
// another cache was used since, so a chart drawn alone costs it nothing.
void RowCache::touch() {
  std::atomic<uint64_t> &clock = allCaches().clock;
  if (m_last_use.load(std::memory_order_relaxed) != clock.load(std::memory_order_relaxed))
    m_last_use.store(clock.fetch_add(1, std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

RowCache::Slot *RowCache::slotOf(int row, bool make) {
  if (row < 0 || row >= m_row_count) return nullptr;
  std::atomic<Slot *> &at = m_pages[size_t(row) >> kPageBits];
  Slot *page = at.load(std::memory_order_acquire);
  if (!page && make) {
    Slot *made = new (std::nothrow) Slot[kPageSlots];
    if (!made) return nullptr;
    // Two threads may make the row's page at once: the first one stays.
    if (at.compare_exchange_strong(page, made, std::memory_order_acq_rel))
      page = made;
    else
      delete[] made;
  }
  return page ? &page[size_t(row) & (kPageSlots - 1)] : nullptr;
}

const CachedRow *RowCache::find(int row) {
  Slot *slot = slotOf(row, false);
  if (!slot) return nullptr;
  const CachedRow *hit = slot->row.load(std::memory_order_acquire);
  if (hit) {
    const uint32_t now = m_clock.load(std::memory_order_relaxed);
    if (slot->age.load(std::memory_order_relaxed) != now)
      slot->age.store(now, std::memory_order_relaxed);
  }
  return hit;
}

void RowCache::account(size_t bytes) {
  m_bytes.fetch_add(bytes, std::memory_order_relaxed);
  allCaches().bytes.fetch_add(bytes, std::memory_order_relaxed);
}

void RowCache::release(size_t bytes) {
  m_bytes.fetch_sub(bytes, std::memory_order_relaxed);
  allCaches().bytes.fetch_sub(bytes, std::memory_order_relaxed);
}

bool RowCache::hasRoomFor(size_t bytes) const {
  return beyond(m_bytes.load(std::memory_order_relaxed), bytes, m_limit) == 0 &&
         beyond(allCaches().bytes.load(std::memory_order_relaxed), bytes,
                allCaches().limit.load()) == 0;
}

// Threads keeping rows side by side may each see room for one more row:
// the bounds are passed by at most a row per thread, until the readings end.
const CachedRow *RowCache::keep(int row, std::unique_ptr<CachedRow> &entry) {
  if (!entry) return nullptr;
  const size_t bytes = entry->memoryBytes();
  if (bytes > m_limit) return entry.get();
  Slot *slot = slotOf(row, true);
  if (!slot) return entry.get();
  // Two bands may read the row on either side of their boundary: the first
  // copy kept is the one both read.
  CachedRow *first = slot->row.load(std::memory_order_acquire);
  if (!first && !hasRoomFor(bytes)) {
    m_turned_away.fetch_add(bytes, std::memory_order_relaxed);
    return entry.get();
  }
  if (first || !slot->row.compare_exchange_strong(first, entry.get(), std::memory_order_acq_rel)) {
    entry.reset();
    return first;
  }
  account(bytes);
  slot->age.store(m_clock.load(std::memory_order_relaxed), std::memory_order_relaxed);
  m_rows.fetch_add(1, std::memory_order_relaxed);
  return entry.release();
}

// Room is made for what was turned away, but at most half the bound: a
// reading far larger than the cache keeps part of what it read.
void RowCache::endReading() {
  AllCaches &all = allCaches();
  if (m_turned_away.load(std::memory_order_relaxed) == 0 && bytes() <= m_limit &&
      all.bytes.load(std::memory_order_relaxed) <= all.limit.load(std::memory_order_relaxed))
    return;
  if (!m_readers.try_lock()) return;
  const size_t turnedAway = m_turned_away.exchange(0, std::memory_order_relaxed);
  if (const size_t over = beyond(bytes(), std::min(turnedAway, m_limit / 2), m_limit))
    evictOldest(over);
  m_readers.unlock();
  const size_t limit = all.limit.load();
  if (const size_t over = beyond(all.bytes.load(), std::min(turnedAway, limit / 2), limit))
    shedFromAll(over);
}

size_t RowCache::shed(size_t wanted) {
  if (!m_readers.try_lock()) return 0;
  const size_t freed = evictOldest(wanted);
  m_readers.unlock();
  return freed;
}

size_t RowCache::evictOldest(size_t wanted) {
  if (wanted == 0 || rows() == 0) return 0;
  const size_t pages = (size_t(m_row_count) + kPageSlots - 1) / kPageSlots;
  // Rows by how long ago they were used, the longest first; without memory
  // for that order, rows go in table order.
  const uint32_t now = m_clock.load(std::memory_order_relaxed);
  std::vector<std::pair<uint32_t, int>> byAge;
  try {
    byAge.reserve(rows());
    for (size_t p = 0; p < pages; ++p)
      if (const Slot *page = m_pages[p].load(std::memory_order_relaxed))
        for (size_t k = 0; k < kPageSlots; ++k)
          if (page[k].row.load(std::memory_order_relaxed))
            byAge.emplace_back(now - page[k].age.load(std::memory_order_relaxed),
                               int((p << kPageBits) + k));
  } catch (const std::bad_alloc &) {
    size_t freed = 0;
    for (int row = 0; row < m_row_count && freed < wanted; ++row) freed += evict(row);
    return freed;
  }
  std::sort(byAge.begin(), byAge.end(), [](const auto &a, const auto &b) {
    return a.first != b.first ? a.first > b.first : a.second < b.second;
  });
  size_t freed = 0;
  for (size_t k = 0; k < byAge.size() && freed < wanted; ++k) freed += evict(byAge[k].second);
  return freed;
}

size_t RowCache::evict(int row) {
  Slot *slot = slotOf(row, false);
  CachedRow *kept = slot ? slot->row.exchange(nullptr, std::memory_order_relaxed) : nullptr;
  if (!kept) return 0;
  const size_t bytes = kept->memoryBytes();
  delete kept;
  release(bytes);
  m_rows.fetch_sub(1, std::memory_order_relaxed);
  return bytes;
}
