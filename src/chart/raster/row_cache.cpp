#include "row_cache.h"

#include <algorithm>
#include <mutex>

namespace {
// A list node, a hash node and the shared pointer's control block, roughly.
constexpr size_t kBookkeepingBytes = 96;
// Shards of at least this share of the bound, and no more shards than this.
constexpr size_t kBytesPerShard = size_t(4) << 20;
constexpr size_t kMaxShards = 64;
// Rows are found by their number: a row beyond this many per shard (a
// chart taller than any real one) is not kept.
constexpr size_t kMaxSlots = size_t(1) << 22;
// Four charts at the default bound of each.
constexpr size_t kDefaultAllCachesBytes = size_t(1) << 30;

// The caches of the process and the bytes they keep. Lock order: this lock,
// then a shard's.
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

// Rows of the least recently used caches go until the total fits the bound.
void shedBeyondTheBound() {
  AllCaches &all = allCaches();
  if (all.bytes.load(std::memory_order_relaxed) <= all.limit.load(std::memory_order_relaxed))
    return;
  std::lock_guard<std::mutex> lock(all.lock);
  std::vector<RowCache *> byUse = all.caches;
  std::sort(byUse.begin(), byUse.end(),
            [](const RowCache *a, const RowCache *b) { return a->lastUse() < b->lastUse(); });
  for (RowCache *cache : byUse) {
    const size_t total = all.bytes.load(), limit = all.limit.load();
    if (total <= limit) return;
    cache->shed(total - limit);
  }
}

}  // namespace

void setAllRowCachesLimit(size_t bytes) {
  allCaches().limit = bytes > 0 ? bytes : kDefaultAllCachesBytes;
  shedBeyondTheBound();
}

size_t allRowCachesLimit() { return allCaches().limit.load(); }
size_t allRowCachesBytes() { return allCaches().bytes.load(); }

size_t CachedRow::memoryBytes() const {
  return sizeof(CachedRow) + kBookkeepingBytes + rowBytes.capacity() + indexBytes;
}

RowCache::RowCache(size_t limitBytes)
    : m_limit(limitBytes),
      m_shards(std::clamp<size_t>(limitBytes / kBytesPerShard, 1, kMaxShards)) {
  for (Shard &shard : m_shards) {
    shard.limit = m_limit / m_shards.size();
    shard.shards = m_shards.size();
  }
  AllCaches &all = allCaches();
  m_last_use = all.clock.fetch_add(1) + 1;
  std::lock_guard<std::mutex> lock(all.lock);
  all.caches.push_back(this);
}

RowCache::~RowCache() {
  AllCaches &all = allCaches();
  std::lock_guard<std::mutex> lock(all.lock);
  all.caches.erase(std::find(all.caches.begin(), all.caches.end(), this));
  all.bytes -= bytes();
}

size_t RowCache::shed(size_t wanted) {
  size_t freed = 0;
  for (bool any = true; any && freed < wanted;) {
    any = false;
    for (Shard &shard : m_shards) {
      std::lock_guard<std::mutex> lock(shard.lock);
      if (shard.lru.empty()) continue;
      const size_t before = shard.bytes;
      shard.evictTo(before - shard.lru.back().bytes);
      freed += before - shard.bytes;
      any = true;
      if (freed >= wanted) break;
    }
  }
  return freed;
}

// The cache becomes the most recently used; the clock moves only when
// another cache was used since, so a chart drawn alone costs it nothing.
void RowCache::touch() {
  std::atomic<uint64_t> &clock = allCaches().clock;
  if (m_last_use.load(std::memory_order_relaxed) != clock.load(std::memory_order_relaxed))
    m_last_use.store(clock.fetch_add(1, std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

std::shared_ptr<const CachedRow> RowCache::find(int row) {
  touch();
  Shard &shard = shardOf(row);
  std::lock_guard<std::mutex> lock(shard.lock);
  const auto it = shard.at(row);
  if (it == shard.lru.end()) return nullptr;
  shard.lru.splice(shard.lru.begin(), shard.lru, it);
  return it->entry;
}

void RowCache::insert(int row, std::shared_ptr<const CachedRow> entry) {
  if (!entry) return;
  Shard &shard = shardOf(row);
  const size_t bytes = entry->memoryBytes();
  const size_t slot = size_t(row) / m_shards.size();
  if (bytes > shard.limit || slot >= kMaxSlots) return;
  touch();
  {
    std::lock_guard<std::mutex> lock(shard.lock);
    // Two threads may have read the same row; the later copy replaces the
    // first.
    if (slot >= shard.where.size()) shard.where.resize(slot + 1, shard.lru.end());
    const auto it = shard.where[slot];
    if (it != shard.lru.end()) {
      shard.bytes -= it->bytes;
      allCaches().bytes -= it->bytes;
      shard.lru.erase(it);
      shard.where[slot] = shard.lru.end();
    }
    shard.evictTo(shard.limit - bytes);
    shard.lru.push_front(Node{row, std::move(entry), bytes});
    shard.where[slot] = shard.lru.begin();
    shard.bytes += bytes;
    allCaches().bytes += bytes;
  }
  shedBeyondTheBound();
}

void RowCache::Shard::evictTo(size_t target) {
  while (bytes > target && !lru.empty()) {
    bytes -= lru.back().bytes;
    allCaches().bytes -= lru.back().bytes;
    where[size_t(lru.back().row) / shards] = lru.end();
    lru.pop_back();
  }
}

size_t RowCache::bytes() const {
  size_t total = 0;
  for (const Shard &shard : m_shards) {
    std::lock_guard<std::mutex> lock(shard.lock);
    total += shard.bytes;
  }
  return total;
}

size_t RowCache::rows() const {
  size_t total = 0;
  for (const Shard &shard : m_shards) {
    std::lock_guard<std::mutex> lock(shard.lock);
    total += shard.lru.size();
  }
  return total;
}
