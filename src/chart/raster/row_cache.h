// The undecoded rows of one chart kept for reuse, bounded in bytes, in a
// table found by row number: a slot per row holds the row and the age of
// its last use. Render threads share it without a lock on a lookup; rows
// are let go only while nobody reads the cache, so a row found stays whole
// for the reading that found it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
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

  // What the row takes in memory, its slot in the cache included.
  size_t memoryBytes() const;
};

class RowCache {
 public:
  // Rows 0 .. rows - 1 can be kept.
  RowCache(size_t limitBytes, int rows);
  ~RowCache();
  RowCache(const RowCache &) = delete;
  RowCache &operator=(const RowCache &) = delete;

  // Rows are found and kept only within a reading. No row is let go while
  // any reading of the cache lasts; when the last one ends, the rows used
  // least recently make room for those the bound turned away meanwhile. A
  // thread that reads the cache already goes on in its first reading.
  class Reading {
   public:
    explicit Reading(RowCache &cache);
    ~Reading();
    Reading(const Reading &) = delete;
    Reading &operator=(const Reading &) = delete;

   private:
    RowCache *m_cache;  // null when the thread was reading the cache already
    RowCache *m_outer;  // the cache the thread was reading before
  };

  // The row, or null when it is not kept; it becomes the most recently used.
  const CachedRow *find(int row);
  // The row to read: `entry`, now kept; or the copy another thread kept
  // first, `entry` then dropped; or `entry` itself, left with the caller,
  // when the bounds have no room for it. A row larger than the bound is
  // never kept.
  const CachedRow *keep(int row, std::unique_ptr<CachedRow> &entry);
  // Whether `bytes` more would be kept now.
  bool hasRoomFor(size_t bytes) const;

  size_t bytes() const { return m_bytes.load(std::memory_order_relaxed); }
  size_t limit() const { return m_limit; }
  size_t rows() const { return m_rows.load(std::memory_order_relaxed); }
  // Lets go of the least recently used rows until `bytes` are freed or none
  // is left, unless the cache is being read; what was freed.
  size_t shed(size_t bytes);
  uint64_t lastUse() const { return m_last_use.load(std::memory_order_relaxed); }

 private:
  struct Slot {
    std::atomic<CachedRow *> row{nullptr};
    std::atomic<uint32_t> age{0};
  };
  static constexpr int kPageBits = 8;
  static constexpr size_t kPageSlots = size_t(1) << kPageBits;

  // The slot of `row`; null beyond the table or, unless `make`, on a page
  // not yet made.
  Slot *slotOf(int row, bool make);
  void account(size_t bytes);
  void release(size_t bytes);
  void endReading();
  // With the cache held alone: the rows of the oldest use go first.
  size_t evictOldest(size_t wanted);
  // The row's bytes freed, 0 when it was not kept.
  size_t evict(int row);
  void touch();

  const size_t m_limit;
  const int m_row_count;
  // Pages of slots, made as rows are kept and held until the cache ends.
  std::unique_ptr<std::atomic<Slot *>[]> m_pages;
  std::shared_mutex m_readers;
  std::atomic<uint32_t> m_clock{0};
  std::atomic<size_t> m_bytes{0};
  std::atomic<size_t> m_rows{0};
  // Bytes of rows turned away since the cache was last trimmed.
  std::atomic<size_t> m_turned_away{0};
  std::atomic<uint64_t> m_last_use{0};
};

// All the row caches of the process together keep at most this many bytes:
// when rows are turned away for it, the caches used least recently (the
// charts not drawn for longest) let go of rows first.
void setAllRowCachesLimit(size_t bytes);
size_t allRowCachesBytes();
