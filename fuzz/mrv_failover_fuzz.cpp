// An answer to the IP camera failover query as the setup program reads it:
// any bytes give a row or none, and a row read is what the answer carries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "setup/connections/mrv_failover.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  TMrvFailoverRow row;
  const bool read = ReadMrvFailoverAnswer(data, static_cast<int32_t>(size), row);
  if (!read && (!row.PrimaryIp.empty() || !row.PrimaryDvr.empty() || !row.SecondaryDvr.empty())) abort();
  // The rows end at the first answer that is not a failover answer.
  int calls = 0;
  const auto rows = QueryMrvFailoverPairs([&](const uint8_t*, int32_t, std::vector<uint8_t>& answer) {
    answer.assign(data, data + size);
    return ++calls <= 3;
  });
  if (rows.size() != (read ? 3u : 0u)) abort();
  return 0;
}
