// The shape of every catalogue enumeration: the count, an array of that many
// zeroed records, the enumeration call, and only the records it says it filled.
#pragma once

#include <cstdint>
#include <vector>

namespace MrvPLC {

// enumerate(records, capacity) -> the number filled.
template <class Record, class Enumerate>
std::vector<Record> EnumeratedRecords(int32_t count, Enumerate enumerate) {
  std::vector<Record> records(count > 0 ? static_cast<size_t>(count) : 0);
  const int32_t filled = enumerate(records.data(), static_cast<uint32_t>(records.size()));
  if (filled < 0) {
    records.clear();
  } else if (static_cast<size_t>(filled) < records.size()) {
    records.resize(static_cast<size_t>(filled));
  }
  return records;
}

}  // namespace MrvPLC
