#include "actiondb/file_page.h"

#include <sys/mman.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "actiondb/db_exception.h"
#include "actiondb/flat_file.h"
#include "base/debug_out.h"

TDB_PageMutex& TDB_PageLock() {
  static TDB_PageMutex lock;
  return lock;
}

namespace {
// Page buffers given back, for the next file pages: mapping and unmapping fresh
// memory for every page costs page faults and a TLB flush on every core.
class BufferCache {
 public:
  static constexpr size_t kMaxBytes = size_t(64) << 20;

  static BufferCache& Instance() {
    static BufferCache* cache = new BufferCache;  // lives until the process ends
    return *cache;
  }
  // A buffer of size bytes; zero is set when it is freshly mapped (all zeros).
  uint8_t* Take(size_t size, bool* zero) {
    {
      std::lock_guard<std::mutex> guard(lock_);
      for (size_t i = free_.size(); i-- > 0;) {
        if (free_[i].second != size) continue;
        uint8_t* buffer = free_[i].first;
        free_.erase(free_.begin() + std::ptrdiff_t(i));
        bytes_ -= size;
        *zero = false;
        return buffer;
      }
    }
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (p == MAP_FAILED) DB_RaiseSystem(errno, "TDB_FilePage::TDB_FilePage()");
    *zero = true;
    return static_cast<uint8_t*>(p);
  }
  void Give(uint8_t* buffer, size_t size) {
    {
      std::lock_guard<std::mutex> guard(lock_);
      if (bytes_ + size <= kMaxBytes) {
        free_.emplace_back(buffer, size);
        bytes_ += size;
        return;
      }
    }
    ::munmap(buffer, size);
  }

 private:
  std::mutex lock_;
  std::vector<std::pair<uint8_t*, size_t>> free_;
  size_t bytes_ = 0;
};

// The byte buffers of header copies, kept between flush points.
class CopyCache {
 public:
  static constexpr size_t kMaxBuffers = 2048;

  static CopyCache& Instance() {
    static CopyCache* cache = new CopyCache;  // lives until the process ends
    return *cache;
  }
  std::vector<uint8_t> Copy(const uint8_t* from, size_t size) {
    std::vector<uint8_t> bytes;
    {
      std::lock_guard<std::mutex> guard(lock_);
      if (!free_.empty()) {
        bytes = std::move(free_.back());
        free_.pop_back();
      }
    }
    bytes.assign(from, from + size);
    return bytes;
  }
  void Give(std::vector<TDB_HeaderCopy>& copies) {
    std::lock_guard<std::mutex> guard(lock_);
    for (TDB_HeaderCopy& copy : copies) {
      if (free_.size() >= kMaxBuffers) break;
      free_.push_back(std::move(copy.Bytes));
    }
  }

 private:
  std::mutex lock_;
  std::vector<std::vector<uint8_t>> free_;
};
}  // namespace

void TDB_RecycleHeaderCopies(std::vector<TDB_HeaderCopy>& copies) {
  CopyCache::Instance().Give(copies);
  copies.clear();
}

TDB_FilePage::TDB_FilePage(TDB_FlatFile& file, int64_t offset, int32_t size, int32_t block_size)
    : lock_(TDB_PageLock()), file_(file), offset_(offset) {
  int shift = 12;
  while (shift <= 20 && (int32_t(1) << shift) != block_size) ++shift;
  if (shift > 20) DB_Raise(DBERR_FILEPAGE_INVALID_BLOCK_SIZE);
  if (size <= 0 || size % block_size != 0) DB_Raise(DBERR_FILEPAGE_INVALID_PAGE_SIZE);
  // Anonymous memory (only the touched parts take real memory), or a buffer of
  // an earlier page.
  buffer_ = BufferCache::Instance().Take(size_t(size), &unloaded_are_zero_);
  block_size_ = block_size;
  block_shift_ = shift;
  size_ = size;
  block_count_ = size / block_size;
  loaded_.assign(size_t(block_count_), false);
  dirty_.assign(size_t(block_count_), false);
}

TDB_FilePage::~TDB_FilePage() {
  try {
    FlushAll();
  } catch (const EException& e) {
    DebugOutError("TaviDB: file page at %lld not written back: %s\n", static_cast<long long>(offset_),
                  DB_Describe(e).c_str());
  }
  BufferCache::Instance().Give(buffer_, size_t(size_));
}

void TDB_FilePage::CheckRange(int32_t first, int32_t last) const {
  if (first < 0 || first >= block_count_ || last < 0 || last >= block_count_)
    DB_Raise(DBERR_FILEPAGE_ACCESS_VIOLATION);
}

void TDB_FilePage::Load(int32_t first, int32_t last) {
  TDB_PageGuard guard(lock_);
  CheckRange(first, last);
  LoadBlocks(first, last);
}

void TDB_FilePage::LoadBlocks(int32_t first, int32_t last) {
  int32_t block = first;
  while (block <= last) {
    if (loaded_[size_t(block)]) {
      ++block;
      continue;
    }
    int32_t end = block;
    while (end + 1 <= last && !loaded_[size_t(end + 1)]) ++end;
    file_.Seek(offset_ + (int64_t(block) << block_shift_));
    file_.Read(buffer_ + (int64_t(block) << block_shift_), int64_t(end - block + 1) << block_shift_);
    for (int32_t b = block; b <= end; ++b) loaded_[size_t(b)] = true;
    loaded_count_ += end - block + 1;
    block = end + 1;
  }
}

void TDB_FilePage::MarkDirty(int32_t first, int32_t last) {
  TDB_PageGuard guard(lock_);
  CheckRange(first, last);
  MarkBlocksDirty(first, last);
}

void TDB_FilePage::MarkBlocksDirty(int32_t first, int32_t last) {
  ++changes_;
  for (int32_t b = first; b <= last; ++b) {
    if (!loaded_[size_t(b)]) {
      loaded_[size_t(b)] = true;
      ++loaded_count_;
    }
    if (!dirty_[size_t(b)]) {
      dirty_[size_t(b)] = true;
      ++dirty_count_;
    }
  }
}

bool TDB_FilePage::NextDirtyRun(int32_t* block, int32_t last, int32_t* end) const {
  int32_t b = *block;
  while (b <= last && !dirty_[size_t(b)]) ++b;
  *block = b;
  if (b > last) return false;
  int32_t e = b;
  while (e + 1 <= last && dirty_[size_t(e + 1)]) ++e;
  *end = e;
  return true;
}

void TDB_FilePage::WriteRun(int32_t first, int32_t end) {
  // A header copy of these blocks still on its way must not land after these bytes.
  file_.WaitForHeaderCopies(offset_ + (int64_t(first) << block_shift_), int64_t(end - first + 1) << block_shift_);
  file_.WriteAt(offset_ + (int64_t(first) << block_shift_), buffer_ + (int64_t(first) << block_shift_),
                int64_t(end - first + 1) << block_shift_);
}

void TDB_FilePage::MarkRunClean(int32_t first, int32_t end) {
  for (int32_t b = first; b <= end; ++b) {
    if (!dirty_[size_t(b)]) continue;
    dirty_[size_t(b)] = false;
    --dirty_count_;
  }
}

bool TDB_FilePage::WriteDirtyRuns(int32_t first, int32_t last) {
  bool wrote = false;
  int32_t end = 0;
  for (int32_t block = first; NextDirtyRun(&block, last, &end); block = end + 1) {
    WriteRun(block, end);
    MarkRunClean(block, end);
    wrote = true;
  }
  return wrote;
}

void TDB_FilePage::Flush(int32_t first, int32_t last) {
  TDB_PageGuard guard(lock_);
  CheckRange(first, last);
  WriteDirtyRuns(first, last);
}

void TDB_FilePage::FlushOutsideLock(int32_t first, int32_t last) {
  std::vector<std::pair<int32_t, int32_t>> runs;
  {
    TDB_PageGuard guard(lock_);
    CheckRange(first, last);
    int32_t end = 0;
    for (int32_t block = first; NextDirtyRun(&block, last, &end); block = end + 1) runs.emplace_back(block, end);
  }
  for (const auto& [block, end] : runs) {
    WriteRun(block, end);
    file_.StartWriteback(offset_ + (int64_t(block) << block_shift_), int64_t(end - block + 1) << block_shift_);
    TDB_PageGuard guard(lock_);
    MarkRunClean(block, end);
  }
}

void TDB_FilePage::FlushAll() {
  TDB_PageGuard guard(lock_);
  if (dirty_count_ == 0) return;
  const int32_t header_blocks = header_blocks_;
  if (header_blocks <= 0 || header_blocks >= block_count_) {
    WriteDirtyRuns(0, block_count_ - 1);
    return;
  }
  bool header_dirty = false;
  for (int32_t b = 0; b < header_blocks; ++b) header_dirty = header_dirty || dirty_[size_t(b)];
  if (WriteDirtyRuns(header_blocks, block_count_ - 1) && header_dirty) file_.Sync();
  WriteDirtyRuns(0, header_blocks - 1);
}

void TDB_FilePage::TakeHeaderLocked(std::vector<TDB_HeaderCopy>& out) {
  if (dirty_count_ == 0) return;
  const int32_t header_blocks = header_blocks_;
  if (header_blocks <= 0 || header_blocks >= block_count_) {
    WriteDirtyRuns(0, block_count_ - 1);
    return;
  }
  WriteDirtyRuns(header_blocks, block_count_ - 1);
  int32_t end = 0;
  for (int32_t block = 0; NextDirtyRun(&block, header_blocks - 1, &end); block = end + 1) {
    const uint8_t* from = buffer_ + (int64_t(block) << block_shift_);
    out.push_back({this, block, end, CopyCache::Instance().Copy(from, size_t(end - block + 1) << block_shift_)});
    MarkRunClean(block, end);
    Pin();
  }
}

void TDB_FilePage::TakeBodyRunsLocked(int32_t first, int32_t last, std::vector<TDB_BodyRun>& out) {
  if (dirty_count_ == 0 || runs_out_ > 0) return;
  CheckRange(first, last);
  // A page left with only its header dirty (its records went out already).
  int32_t in_front = 0;
  for (int32_t b = 0; b < first; ++b) in_front += dirty_[size_t(b)] ? 1 : 0;
  if (in_front == dirty_count_) return;
  int32_t end = 0;
  for (int32_t block = first; NextDirtyRun(&block, last, &end); block = end + 1) {
    const int64_t at = int64_t(block) << block_shift_;
    out.push_back({this, block, end, changes_, offset_ + at, buffer_ + at, int64_t(end - block + 1) << block_shift_});
    ++runs_out_;
    Pin();
  }
}

void TDB_FilePage::FinishBodyRunLocked(const TDB_BodyRun& run) {
  --runs_out_;
  if (run.Written && run.Changes == changes_) MarkRunClean(run.First, run.End);
}

void TDB_FilePage::ZeroUnloaded() {
  TDB_PageGuard guard(lock_);
  for (int32_t b = 0; b < block_count_; ++b) {
    if (loaded_[size_t(b)]) continue;
    if (!unloaded_are_zero_) std::memset(buffer_ + (int64_t(b) << block_shift_), 0, size_t(block_size_));
    loaded_[size_t(b)] = true;
  }
  loaded_count_ = block_count_;
}

void TDB_FilePage::DiscardDirty() {
  TDB_PageGuard guard(lock_);
  ++changes_;
  for (int32_t b = 0; b < block_count_; ++b) {
    if (dirty_[size_t(b)]) {
      dirty_[size_t(b)] = false;
      loaded_[size_t(b)] = false;
      --loaded_count_;
      unloaded_are_zero_ = false;
    }
  }
  dirty_count_ = 0;
}

void TDB_FilePage::SetOffset(int64_t offset) {
  TDB_PageGuard guard(lock_);
  FlushAll();
  if (offset != offset_) {
    ++changes_;
    offset_ = offset;
    loaded_.assign(size_t(block_count_), false);
    loaded_count_ = 0;
    unloaded_are_zero_ = false;
  }
}

void TDB_FilePage::LoadBytes(int64_t offset, int64_t length) {
  if (length < 1) return;
  int32_t first = 0, last = 0;
  ByteRangeToBlocks(offset, length, &first, &last);
  Load(first, last);
}

void TDB_FilePage::MarkDirtyBytes(int64_t offset, int64_t length) {
  if (length < 1) return;
  int32_t first = 0, last = 0;
  ByteRangeToBlocks(offset, length, &first, &last);
  MarkDirty(first, last);
}

void TDB_FilePage::RaiseOutside() { DB_Raise(DBERR_FILEPAGE_ACCESS_VIOLATION); }
