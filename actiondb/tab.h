// CDB_Tab: the base of the five tables. A table is a set of pages of one kind
// whose records begin with an int64 key, ascending within a page and from page
// to page. The table keeps its pages in a list sorted by their lowest key, hands
// out keys, appends to its newest page, finds records by key, deletes them,
// gives empty pages back and packs half-empty pages together.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "actiondb/page_map.h"
#include "actiondb/tab_page.h"

class CMultiLock;
class CThread;

// Unmaps a page object and deletes it.
struct CDB_TabPageDeleter {
  void operator()(CDB_TabPage* page) const;
};
using CDB_TabPagePtr = std::unique_ptr<CDB_TabPage, CDB_TabPageDeleter>;

struct TDB_TabPageContentsEntry {
  int64_t Lowest;
  int64_t Highest;
  int32_t Page;
};

// A record's place: entry of the page list and record number in that page.
struct TDB_TabPosition {
  int32_t Entry = 0;
  int32_t Record = 0;
};

class CDB_Tab {
 public:
  enum Mode { kExact = 0, kNext = 1, kPrevious = 2 };
  // Keys a table may hand out beyond those written: the mark that its newest page
  // carries while the engine runs. A restart after a crash continues above it.
  static constexpr int64_t kKeyReserve = int64_t(1) << 24;

  CDB_Tab(TDB_PagedFile& file, uint8_t kind, CDB_ContentsOfAllPages& map);
  virtual ~CDB_Tab();
  CDB_Tab(const CDB_Tab&) = delete;
  CDB_Tab& operator=(const CDB_Tab&) = delete;

  // A page object of the table's page class.
  virtual CDB_TabPage* NewPageObject(bool writable) = 0;
  // Loads the page list from the pages the page map gives this table. Pages
  // that are not usable are left out untouched (an empty one is freed); the key
  // counter continues above the highest key and the newest page's mark.
  virtual void Initialize();

  // The next key (last key + 1), from any thread.
  int64_t NextKey() { return last_key_.fetch_add(1) + 1; }
  int64_t LastKey() const { return last_key_.load(); }

  // The write page, mapped on a page with room for a record of size bytes (a
  // new page when the newest is full; 320 when the file has none left), with the
  // page's entry widened to key.
  CDB_TabPage& PageForInsert(int64_t key, int32_t size);
  // PageForInsert and Append of a fixed-size record.
  void AppendRecord(int64_t key, const void* record);

  // Maps the page of the chosen entry into page and searches it: exact, the next
  // greater key or the next smaller key.
  bool Locate(int mode, int64_t key, CDB_TabPage& page, TDB_TabPosition* position);
  // Exact: the live record of key. Next / previous: Locate, then the walk.
  const uint8_t* Fetch(int64_t key, int64_t bound, int mode, TDB_TabPosition& position, CDB_TabPage& page);
  // A copy of the record Fetch finds (size bytes); false for none. With a cursor
  // that holds the position of the record found last (Entry >= 0, the lock held
  // since), the walk goes on from there instead of searching for key; the cursor
  // is left on the record found (Entry -1 for none).
  bool FetchCopy(int64_t key, int64_t bound, int mode, CDB_TabPage& page, uint8_t* record, int32_t size,
                 TDB_TabPosition* cursor = nullptr);
  // Walks from position (forward for kNext, backward for kPrevious) to the first
  // live record; a key beyond bound (0: none) ends the walk with none. The
  // position is left on the record returned.
  const uint8_t* FetchFrom(int64_t bound, int mode, TDB_TabPosition& position, CDB_TabPage& page);

  // Marks the record of key deleted; a page whose records are all deleted is
  // given back. False when no live record has the key.
  bool Delete(int64_t key, bool* dropped = nullptr);
  // Gives every page back; keys start at 1 again.
  virtual void DeleteAll();
  // Page count; capacity, record count and deleted count of the last page.
  void GetInfo(int32_t info[4]);
  // Pages the write page left that wait for the next flush: from this many on a
  // flush is due (FlushDue); at four times as many the table flushes at once.
  static constexpr size_t kMaxRetiredPages = 128;
  bool FlushDue() const { return retired_.size() >= kMaxRetiredPages; }
  // Writes back the table's page objects and unmaps those idle for 30 s.
  void Flush();
  // Flush in four steps, so that a caller writes many tables with two syncs:
  // the pages' own updates of their headers, the records of every page, (sync),
  // the headers, (sync), then the clean-up. FlushBodies changes nothing readers
  // see: the shared lock suffices for it.
  void PrepareFlush();
  void FlushBodies();
  // The body runs of the pages the write page left, for the writer thread:
  // between flush points, while their bytes are fresh.
  void TakeRetiredBodies(std::vector<TDB_BodyRun>& out);
  void FlushHeaders();
  // Instead of FlushHeaders: copies of the headers, for a writer that syncs first.
  void TakeHeaders(std::vector<TDB_HeaderCopy>& out);
  void FinishFlush();
  // Writes the exact key counter into the newest page, for a clean close.
  void SealKeyMark();

  // Packs from entry start; one step only unless continuous. A stop request of
  // stop ends the pack between steps; with lock_per_step each step holds lock
  // exclusively. near (sorted page numbers): steps only where one of the three
  // pages a step looks at is among them.
  void Pack(int32_t start, bool continuous, const CThread* stop, CMultiLock* lock, bool lock_per_step,
            const std::vector<int32_t>* near = nullptr);
  // Pack of a table with records deleted (or pages found at the start) since
  // its last pack; the others have nothing a pack could merge.
  void PackIfNeeded(const CThread* stop, CMultiLock* lock);

  // Removes the entry and zeroes its page's header (page must be mapped on it).
  void DropPage(int32_t entry, CDB_TabPage& page);
  void RemoveEntry(int32_t entry);
  void RefreshEntry(int32_t entry, CDB_TabPage& page);

  uint8_t Kind() const { return kind_; }
  int32_t PageCount() const { return int32_t(entries_.size()); }
  const std::vector<TDB_TabPageContentsEntry>& Entries() const { return entries_; }
  bool NeedsPack() const { return needs_pack_.load(); }
  // Records were marked deleted outside the table's own calls: the next pack
  // looks at every page.
  void NotePackDue();
  TDB_PagedFile& PagedFile() { return file_; }
  CDB_ContentsOfAllPages& PageMap() { return map_; }

 protected:
  virtual void Initialize_AtPage(CDB_TabPage& /*page*/) {}
  // Adds one reference to the record of key through page; false when not found.
  bool AddRefAt(CDB_TabPage& page, int64_t key, uint8_t kind, int32_t counter_offset, int32_t kind_offset);
  // Releases one reference of the record at position (mapped in page); drops the
  // page when all its records are deleted. True when dropped.
  bool ReleaseRefAt(CDB_TabPage& page, const TDB_TabPosition& position, int32_t counter_offset,
                    int32_t kind_offset);
  // Drops the page when every record is deleted, else notes that a pack is due.
  bool DropIfAllDeleted(CDB_TabPage& page, int32_t entry);
  // Page objects besides the write and read page (unmapped with them).
  void AddOwnPage(CDB_TabPage* page) { own_pages_.push_back(page); }

  CDB_TabPagePtr write_page_;
  CDB_TabPagePtr read_page_;
  std::atomic<bool> needs_pack_{true};

 private:
  // The pages that had records marked deleted since the last pack (page
  // numbers, in the order marked), and whether the next pack looks at every
  // page instead (after the start, or marks made outside the table's calls).
  // A pack that only walked the pages near those would find nothing to merge
  // elsewhere: the pages it skips have not changed since the last one.
  std::mutex pack_lock_;
  std::vector<int32_t> pack_pages_;
  bool pack_all_ = true;

 private:
  // Where AddRefAt found a record last (one hint per key modulo kRefHints).
  struct RefHint {
    const CDB_TabPage* Page = nullptr;
    int64_t Key = 0;
    int32_t PageNumber = -1;
    int32_t Record = 0;
  };

  void NewPage(int64_t key);
  // Keeps the write page's key mark ahead of the keys handed out.
  void KeepKeyMark(int64_t key);
  // Maps the write page on page. A page it leaves with changes not yet written
  // is kept mapped until the next flush, which writes it with the others.
  void MapWritePage(int32_t page, bool fresh = false);
  template <class Fn>
  void ForEachOwnPage(Fn&& fn);
  bool CompactOrDrop(int32_t entry, CDB_TabPage& page);
  // One pack step; returns the entry where the next step starts, -1 at the end.
  int32_t PackStep(int32_t start, CDB_TabPage& a, CDB_TabPage& b, CDB_TabPage& c);
  void UnmapOwnPagesOn(int32_t page);
  int32_t EntryOfPage(int32_t page) const;

  // Notes whether the entries around at still ascend by Lowest and by Highest.
  void CheckOrderAt(int32_t at);

  // On a cache line of its own: callers take keys while the log thread reads
  // the fields around it.
  alignas(64) std::atomic<int64_t> last_key_{0};
  // The page list ascends by Lowest, resp. by Highest (true for a healthy table):
  // Locate may then search it by halves. Changed with the page list only.
  alignas(64) bool lowest_ordered_ = true;
  bool highest_ordered_ = true;
  TDB_PagedFile& file_;
  uint8_t kind_;
  CDB_ContentsOfAllPages& map_;
  std::vector<TDB_TabPageContentsEntry> entries_;
  std::vector<CDB_TabPage*> own_pages_;
  std::vector<CDB_TabPagePtr> retired_;
  static constexpr size_t kRefHints = 16;
  RefHint ref_hints_[kRefHints];
};
