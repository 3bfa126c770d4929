// TDB_FilePage: an in-memory image of one fixed byte range of the database file,
// read and written lazily in blocks. Adjacent blocks that need it form one read or
// one write; a loaded block is never read again, a clean block never written.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <vector>

#include "base/critical_section.h"

class TDB_FlatFile;
class TDB_FilePage;
class TDB_MappedPage;

// A copy of the header blocks First..End of a file page, taken at a flush point
// for a later write: the file page stays (pinned) until the copy is written.
struct TDB_HeaderCopy {
  TDB_FilePage* Page;
  int32_t First;
  int32_t End;
  std::vector<uint8_t> Bytes;
};

// Gives the bytes of written header copies back for the next flush point and
// empties copies (new heap memory for every copy costs page faults).
void TDB_RecycleHeaderCopies(std::vector<TDB_HeaderCopy>& copies);

// A run of dirty blocks First..End of a file page handed to a writer on another
// thread: it writes Bytes to Position without any lock while the page stays
// pinned; Changes is the page's change count when the run was taken.
struct TDB_BodyRun {
  TDB_FilePage* Page;
  int32_t First;
  int32_t End;
  uint64_t Changes;
  int64_t Position;
  const uint8_t* Bytes;
  int64_t Length;
  bool Written = false;
};

// The one lock of every paged file, file page and mapped page of the process. It
// knows its holder, so that a thread that holds it already (the log thread
// holds it for a whole batch) enters it again without a call into the mutex.
// Entered as a plain CXCriticalSection it works the same, only slower.
class TDB_PageMutex : public CXCriticalSection {
 public:
  void Enter() {
    const pthread_t self = pthread_self();
    if (owner_.load(std::memory_order_relaxed) == self) {
      ++depth_;
      return;
    }
    CXCriticalSection::Enter();
    owner_.store(self, std::memory_order_relaxed);
    depth_ = 1;
  }
  void Leave() {
    if (--depth_ > 0) return;
    owner_.store(pthread_t(), std::memory_order_relaxed);
    CXCriticalSection::Leave();
  }

 private:
  // Written only by the holder; another thread never finds its own id here.
  std::atomic<pthread_t> owner_{pthread_t()};
  int32_t depth_ = 0;
};
TDB_PageMutex& TDB_PageLock();

// Holds the page lock for a scope.
class TDB_PageGuard {
 public:
  explicit TDB_PageGuard(TDB_PageMutex& lock = TDB_PageLock()) : lock_(lock) { lock_.Enter(); }
  ~TDB_PageGuard() { lock_.Leave(); }
  TDB_PageGuard(const TDB_PageGuard&) = delete;
  TDB_PageGuard& operator=(const TDB_PageGuard&) = delete;

 private:
  TDB_PageMutex& lock_;
};

class TDB_FilePage {
 public:
  // block_size: a power of two from 4096 to 0x100000 (else DB_Exception 101);
  // size: positive and a multiple of block_size (else 102).
  TDB_FilePage(TDB_FlatFile& file, int64_t offset, int32_t size, int32_t block_size);
  // Writes back dirty blocks; a failure is logged, the caller flushes first
  // where it must know.
  ~TDB_FilePage();
  TDB_FilePage(const TDB_FilePage&) = delete;
  TDB_FilePage& operator=(const TDB_FilePage&) = delete;

  // Block ranges are inclusive; outside the page they raise 103.
  void Load(int32_t first, int32_t last);
  void MarkDirty(int32_t first, int32_t last);
  void Flush(int32_t first, int32_t last);
  // Flush for the page's only writer: the writes run without the page lock, so
  // that readers go on meanwhile (they only read dirty blocks). The caller keeps
  // every other writer of the page out until it returns; a failed write leaves
  // its blocks dirty.
  void FlushOutsideLock(int32_t first, int32_t last);
  // Writes back every dirty block, headers last (SetHeaderBlocks).
  void FlushAll();
  // The first header_blocks blocks hold a header that describes the rest: they
  // are written only after the other dirty blocks, with a sync in between, so
  // that a header never reaches the disk ahead of the data it describes.
  void SetHeaderBlocks(int32_t header_blocks) { header_blocks_ = header_blocks; }
  // For a caller that holds the page lock: writes the dirty blocks behind the
  // header, then copies the dirty header blocks to out, marks them clean and
  // pins the page. The caller syncs the file before it writes the copy. A page
  // without header blocks is written whole instead.
  void TakeHeaderLocked(std::vector<TDB_HeaderCopy>& out);
  // For a caller that holds the page lock: the runs of dirty blocks in
  // first..last, each pinning the page, for a writer that writes them without
  // the lock (the blocks stay dirty meanwhile). A page whose runs are still on
  // their way gives none.
  void TakeBodyRunsLocked(int32_t first, int32_t last, std::vector<TDB_BodyRun>& out);
  // For a caller that holds the page lock, after the run's write: its blocks
  // become clean unless the page changed since the run was taken (then the next
  // flush writes them again). The caller takes the run's pin off.
  void FinishBodyRunLocked(const TDB_BodyRun& run);
  // A page with pins stays cached when its last user lets go (TDB_PagedFile::Unpin).
  void Pin() { ++pins_; }
  int32_t Unpin() { return --pins_; }
  int32_t Pins() const { return pins_; }
  // Blocks not loaded become zeros and count as loaded, without a read: for a
  // page whose old bytes are of no use (a page just formatted).
  void ZeroUnloaded();
  // Drops every change not yet written: dirty blocks become not loaded.
  void DiscardDirty();
  // Writes back, then moves the range; another offset forgets every loaded block.
  void SetOffset(int64_t offset);

  // Byte ranges: the blocks that cover offset .. offset + length - 1 (nothing for length < 1).
  void LoadBytes(int64_t offset, int64_t length);
  void MarkDirtyBytes(int64_t offset, int64_t length);
  // The same for a caller that holds the page lock: the bytes at offset, their
  // blocks loaded (and marked dirty for writing).
  const uint8_t* BytesForReadLocked(int64_t offset, int64_t length) {
    if (length >= 1) {
      int32_t first = 0, last = 0;
      ByteRangeToBlocks(offset, length, &first, &last);
      if (loaded_count_ < block_count_) LoadBlocks(first, last);
    }
    return buffer_ + offset;
  }
  uint8_t* BytesForWriteLocked(int64_t offset, int64_t length) {
    if (length >= 1) {
      int32_t first = 0, last = 0;
      ByteRangeToBlocks(offset, length, &first, &last);
      if (loaded_count_ < block_count_) LoadBlocks(first, last);
      if (first == last && dirty_[size_t(first)]) {
        ++changes_;  // the usual case of an append: its block is dirty already
      } else {
        MarkBlocksDirty(first, last);
      }
    }
    return buffer_ + offset;
  }

  uint8_t* Data() { return buffer_; }
  const uint8_t* Data() const { return buffer_; }
  TDB_FlatFile& File() { return file_; }
  int32_t Size() const { return size_; }
  int32_t BlockSize() const { return block_size_; }
  int32_t BlockShift() const { return block_shift_; }
  int32_t BlockCount() const { return block_count_; }
  int64_t Offset() const { return offset_; }
  int32_t DirtyCount() const { return dirty_count_; }
  bool IsLoaded(int32_t block) const { return loaded_[size_t(block)]; }
  bool IsDirty(int32_t block) const { return dirty_[size_t(block)]; }

  // Mapped pages that use this file page, in mapping order.
  std::vector<TDB_MappedPage*>& Users() { return users_; }

 private:
  void CheckRange(int32_t first, int32_t last) const;
  void ByteRangeToBlocks(int64_t offset, int64_t length, int32_t* first, int32_t* last) const {
    if (offset < 0 || offset + length > size_) RaiseOutside();
    *first = int32_t(offset >> block_shift_);
    *last = int32_t((offset + length - 1) >> block_shift_);
  }
  [[noreturn]] static void RaiseOutside();
  // Load and MarkDirty without taking the lock.
  void LoadBlocks(int32_t first, int32_t last);
  void MarkBlocksDirty(int32_t first, int32_t last);
  // Writes each run of dirty blocks in first..last; true when it wrote any.
  bool WriteDirtyRuns(int32_t first, int32_t last);
  // The first run of dirty blocks at or after *block up to last: false when none.
  bool NextDirtyRun(int32_t* block, int32_t last, int32_t* end) const;
  void WriteRun(int32_t first, int32_t end);
  void MarkRunClean(int32_t first, int32_t end);

  TDB_PageMutex& lock_;
  TDB_FlatFile& file_;
  std::vector<bool> loaded_;
  // Blocks loaded: when all are, nothing needs a look at loaded_.
  int32_t loaded_count_ = 0;
  std::vector<bool> dirty_;
  uint8_t* buffer_ = nullptr;
  int32_t dirty_count_ = 0;
  int32_t block_size_ = 0;
  int32_t block_shift_ = 0;
  int32_t size_ = 0;
  int32_t block_count_ = 0;
  int64_t offset_ = 0;
  int32_t header_blocks_ = 0;
  int32_t pins_ = 0;
  // Counts every change of a block's bytes or state (see TDB_BodyRun).
  uint64_t changes_ = 0;
  int32_t runs_out_ = 0;
  // Blocks not loaded hold zeros (true until a discard or a move leaves old bytes).
  bool unloaded_are_zero_ = true;
  std::vector<TDB_MappedPage*> users_;
};
