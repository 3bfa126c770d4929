#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/base/critical_section.h"

// Every spelling that an item of any configuration tree uses, stored once per
// process with the number of items that use it. Spellings are told apart byte
// for byte (Camera and CAMERA are two entries). Trees on different threads
// intern and release concurrently.

namespace Zantor {

class TPlxRegNamePool {
 public:
  // The process's pool, built at load and kept until the process ends.
  static TPlxRegNamePool& Instance();

  // The pool's copy of the spelling, with its count raised by one.
  const char* Intern(const char* name);
  // Lowers the count of a spelling; at 0 its copy is freed.
  void Release(const char* name);

  size_t EntryCount();
  // The count of a spelling, 0 when it is not in the pool.
  int32_t UseCount(const char* name);

 private:
  struct Entry {
    int32_t count;
    std::unique_ptr<char[]> text;
  };

  // The first entry not below the name, and whether it is the name.
  bool Locate(const char* name, size_t& index) const;

  CriticalSection lock_{1000};
  std::vector<Entry> entries_;  // in byte order
};

}  // namespace Zantor
