// The undecoded rows of one chart kept for reuse, bounded in bytes: when a
// new row does not fit, the rows used least recently make room. Render
// threads share it, so it guards itself; a row handed out stays alive for
// its reader even when the cache lets it go meanwhile.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

struct CachedRow {
  struct BlockEntry {
    uint32_t offset;  // into rowBytes: the first byte of a run
    int32_t x;        // the first pixel of that run
  };
  // The row as stored in the file, row number and terminator included.
  std::vector<uint8_t> rowBytes;
  BlockEntry firstRun{0, 0};
  // The block index: entry k is the run that holds pixel k * 512 (entry 0
  // the first run), so that a span far into the row is decoded from its
  // block, not from the row's start. Making it walks all the row's runs, so
  // only the second span that starts beyond the first block makes it: a row
  // read once, as in a view drawn cold, never pays for it. A row so short
  // that decoding from its start is as quick never gets one.
  mutable std::once_flag indexed;
  mutable std::vector<BlockEntry> blockIndex;
  mutable std::atomic<int> spansBeyondFirstBlock{0};
  size_t indexBytes = 0;  // what the index takes once made, counted from the start

  // What the row takes in memory, its bookkeeping in the cache included.
  size_t memoryBytes() const;
};

// The rows are spread over shards of a lock each, so that render threads
// looking up rows side by side seldom wait for one another; each shard keeps
// its share of the bound, the rows it used least recently going first. A
// small bound has one shard, and the order is exact.
class RowCache {
 public:
  explicit RowCache(size_t limitBytes);
  ~RowCache();
  RowCache(const RowCache &) = delete;
  RowCache &operator=(const RowCache &) = delete;

  // The row, or null when it is not kept; a hit makes it the most recent.
  std::shared_ptr<const CachedRow> find(int row);
  // Keeps the row as the most recent, evicting the least recent ones until
  // the total fits the bound. A row larger than its shard's share is not kept.
  void insert(int row, std::shared_ptr<const CachedRow> entry);

  size_t bytes() const;
  size_t limit() const { return m_limit; }
  size_t rows() const;
  // Lets go of the least recent rows of each shard until `bytes` are freed
  // or none is left; what was freed.
  size_t shed(size_t bytes);
  uint64_t lastUse() const { return m_last_use.load(std::memory_order_relaxed); }

 private:
  struct Node {
    int row;
    std::shared_ptr<const CachedRow> entry;
    size_t bytes;
  };
  struct Shard {
    mutable std::mutex lock;
    std::list<Node> lru;  // most recent first
    // Slot row / shards: the row's node, or lru.end() when it is not kept.
    std::vector<std::list<Node>::iterator> where;
    size_t shards = 1;
    size_t limit = 0;
    size_t bytes = 0;
    void evictTo(size_t target);
    std::list<Node>::iterator at(int row) {
      const size_t slot = size_t(row) / shards;
      return slot < where.size() ? where[slot] : lru.end();
    }
  };
  Shard &shardOf(int row) { return m_shards[size_t(row) % m_shards.size()]; }
  void touch();

  const size_t m_limit;
  std::vector<Shard> m_shards;
  std::atomic<uint64_t> m_last_use{0};
};

// All the row caches of the process together keep at most this many bytes:
// when a new row takes them beyond it, the caches used least recently (the
// charts not drawn for longest) let go of rows first.
void setAllRowCachesLimit(size_t bytes);
size_t allRowCachesLimit();
size_t allRowCachesBytes();
