// TDB_PagedFile: the database file seen as a reserved front area followed by
// equal pages. Each page in use is cached by exactly one TDB_FilePage, shared by
// every TDB_MappedPage on it and dropped when the last one lets go.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "actiondb/file_page.h"
#include "actiondb/flat_file.h"

class TDB_PagedFile {
 public:
  explicit TDB_PagedFile(TDB_Env* env = TDB_Env::Default());
  ~TDB_PagedFile();
  TDB_PagedFile(const TDB_PagedFile&) = delete;
  TDB_PagedFile& operator=(const TDB_PagedFile&) = delete;

  void Open(const char* path, int options);
  void Create(const char* path, int options, bool overwrite);
  // Writes back and drops every cached page, then closes the file; the layout becomes 0.
  void Close();

  // page_size and reserved must be multiples of 4096 (else 133, 132); the page
  // count follows from the file's size.
  void SetLayout(int32_t page_size, int64_t reserved);
  // Whole pages behind the reserved area in a file of size bytes; 0 when the file
  // is shorter. Raises 131 without an open file and a layout, 121 when the count
  // does not fit the format's int32 page count.
  int32_t PageCountForSize(int64_t size) const;
  // Sets the file's length to count pages behind the reserved area (121 for a
  // negative count, 131 as above).
  void SetPageCount(int32_t count);

  // The shared file page of page, created on first use; user joins its users.
  // A page outside the file raises the collection error.
  TDB_FilePage* GetFilePage(int32_t page, TDB_MappedPage* user);
  // False when file_page is not the one cached for page. The last user's
  // release writes the page back and drops it.
  bool ReleaseFilePage(TDB_MappedPage* user, TDB_FilePage* file_page, int32_t page);
  // Takes one pin off file_page; without users and pins it is dropped.
  void Unpin(TDB_FilePage* file_page);

  TDB_FlatFile& FlatFile() { return flat_; }
  bool IsOpen() const { return flat_.IsOpen(); }
  int32_t PageSize() const { return page_size_; }
  int32_t PageCount() const { return page_count_; }
  int64_t ReservedSize() const { return reserved_; }
  int64_t PageOffset(int32_t page) const { return reserved_ + int64_t(page) * page_size_; }
  // Read without the lock (status reports).
  int32_t PagesInMemory() const { return pages_in_memory_.load(); }
  int32_t PagesInMemoryMax() const { return pages_in_memory_max_.load(); }

 private:
  void CheckLayout() const;
  void ResizePageList(int32_t count);

  TDB_PageMutex& lock_;
  std::vector<std::unique_ptr<TDB_FilePage>> pages_;
  std::atomic<int32_t> pages_in_memory_{0};
  std::atomic<int32_t> pages_in_memory_max_{0};
  TDB_FlatFile flat_;
  int32_t page_size_ = 0;
  int32_t page_count_ = 0;
  int64_t reserved_ = 0;
};
