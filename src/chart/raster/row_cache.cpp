#include "row_cache.h"

#include <algorithm>

namespace {
// A list node, a hash node and the shared pointer's control block, roughly.
constexpr size_t kBookkeepingBytes = 96;
// Shards of at least this share of the bound, and no more shards than this.
constexpr size_t kBytesPerShard = size_t(4) << 20;
constexpr size_t kMaxShards = 64;
}  // namespace

size_t CachedRow::memoryBytes() const {
  return sizeof(CachedRow) + kBookkeepingBytes + rowBytes.capacity() + indexBytes;
}

RowCache::RowCache(size_t limitBytes)
    : m_limit(limitBytes),
      m_shards(std::clamp<size_t>(limitBytes / kBytesPerShard, 1, kMaxShards)) {
  for (Shard &shard : m_shards) shard.limit = m_limit / m_shards.size();
}

std::shared_ptr<const CachedRow> RowCache::find(int row) {
  Shard &shard = shardOf(row);
  std::lock_guard<std::mutex> lock(shard.lock);
  const auto it = shard.where.find(row);
  if (it == shard.where.end()) return nullptr;
  shard.lru.splice(shard.lru.begin(), shard.lru, it->second);
  return it->second->entry;
}

void RowCache::insert(int row, std::shared_ptr<const CachedRow> entry) {
  if (!entry) return;
  Shard &shard = shardOf(row);
  const size_t bytes = entry->memoryBytes();
  if (bytes > shard.limit) return;
  std::lock_guard<std::mutex> lock(shard.lock);
  // Two threads may have read the same row; the later copy replaces the first.
  const auto it = shard.where.find(row);
  if (it != shard.where.end()) {
    shard.bytes -= it->second->bytes;
    shard.lru.erase(it->second);
    shard.where.erase(it);
  }
  shard.evictTo(shard.limit - bytes);
  shard.lru.push_front(Node{row, std::move(entry), bytes});
  try {
    shard.where.emplace(row, shard.lru.begin());
  } catch (...) {
    shard.lru.pop_front();
    throw;
  }
  shard.bytes += bytes;
}

void RowCache::Shard::evictTo(size_t target) {
  while (bytes > target && !lru.empty()) {
    bytes -= lru.back().bytes;
    where.erase(lru.back().row);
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
