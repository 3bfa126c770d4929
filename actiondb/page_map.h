// CDB_ContentsOfAllPages: the table kind of every page of the file, and how many
// pages the tables own.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "actiondb/db_format.h"

class CDB_TabFile;

class CDB_ContentsOfAllPages {
 public:
  // count pages, all free (a negative count counts as 0).
  void Init(int32_t count);
  // Fills the map from the page headers of an open file: a valid header gives its
  // kind, an all-zero one a free page. A header that fails its checks is logged
  // and counted free but damaged: nothing is written to it here, and ClaimFree
  // hands it out only when no undamaged page is left.
  void LoadFromFile(CDB_TabFile& file);

  // A page outside the map raises the collection error.
  uint8_t Get(int32_t page) const;
  void Set(int32_t page, uint8_t kind);
  void Clear(int32_t page);
  // Gives the lowest free page to kind; DB_Exception 320 when none is free.
  int32_t ClaimFree(uint8_t kind);

  int32_t Size() const { return int32_t(kinds_.size()); }
  // Used and Free may be read from any thread.
  int32_t Used() const { return used_.load(); }
  int32_t Free() const { return size_.load() - used_.load(); }
  bool IsDamaged(int32_t page) const;
  // Frees a page whose content cannot be used, leaving its bytes as they are:
  // ClaimFree hands it out only when no undamaged page is left.
  void SetDamaged(int32_t page);
  int32_t DamagedCount() const;

 private:
  int32_t Checked(int32_t page) const;

  std::vector<uint8_t> kinds_;
  std::vector<bool> damaged_;
  std::atomic<int32_t> used_{0};
  std::atomic<int32_t> size_{0};
};
