#include "row_cache.h"

namespace {
// A list node, a hash node and the shared pointer's control block, roughly.
constexpr size_t kBookkeepingBytes = 96;
}  // namespace

size_t CachedRow::memoryBytes() const {
  return sizeof(CachedRow) + kBookkeepingBytes + rowBytes.capacity() + indexBytes;
}

std::shared_ptr<const CachedRow> RowCache::find(int row) {
  std::lock_guard<std::mutex> lock(m_lock);
  const auto it = m_where.find(row);
  if (it == m_where.end()) return nullptr;
  m_lru.splice(m_lru.begin(), m_lru, it->second);
  return it->second->entry;
}

void RowCache::insert(int row, std::shared_ptr<const CachedRow> entry) {
  if (!entry) return;
  const size_t bytes = entry->memoryBytes();
  if (bytes > m_limit) return;
  std::lock_guard<std::mutex> lock(m_lock);
  // Two threads may have read the same row; the later copy replaces the first.
  const auto it = m_where.find(row);
  if (it != m_where.end()) {
    m_bytes -= it->second->bytes;
    m_lru.erase(it->second);
    m_where.erase(it);
  }
  evictTo(m_limit - bytes);
  m_lru.push_front(Node{row, std::move(entry), bytes});
  try {
    m_where.emplace(row, m_lru.begin());
  } catch (...) {
    m_lru.pop_front();
    throw;
  }
  m_bytes += bytes;
}

void RowCache::evictTo(size_t target) {
  while (m_bytes > target && !m_lru.empty()) {
    m_bytes -= m_lru.back().bytes;
    m_where.erase(m_lru.back().row);
    m_lru.pop_back();
  }
}

size_t RowCache::bytes() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_bytes;
}

size_t RowCache::rows() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_lru.size();
}
