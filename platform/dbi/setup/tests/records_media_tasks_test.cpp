// The media task record as the exports take it from callers.
#include <gtest/gtest.h>

#include <cstring>

#include "framework/base/exception.h"
#include "platform/dbi/setup/records_media_tasks.h"

namespace {

TEST(MediaTaskRecords, NullRecordIsRefusedNamingTheExport) {
  // Both directions must raise the same error with the export name they were given. FAIL is
  // reached only if nothing was thrown, and it ends the test at that direction.
  for (const bool output : {false, true}) {
    try {
      if (output) {
        MediaTaskOutput(nullptr, "PlxRegistry_GetLiveStreamSettings");
      } else {
        MediaTaskArgument(nullptr, "PlxRegistry_GetLiveStreamSettings");
      }
      FAIL() << "no error for output " << output;
    } catch (const Zantor::ZantorException& error) {
      EXPECT_EQ(error.ClassValue(), 1010);
      EXPECT_EQ(error.Message(),
                "Command 'PlxRegistry_GetLiveStreamSettings' called with invalid parameter 'media task'.");
    }
  }
}

TEST(MediaTaskRecords, DefaultRecordBytes) {
  const TPlxMediaTask task = DefaultMediaTaskRecord();
  // Little-endian int32 words of the 48 bytes.
  const int32_t expected[12] = {-1, 170, 80, 0, -1, 170, 80, 0, 0, 0, 0, 1};
  EXPECT_EQ(std::memcmp(&task, expected, sizeof task), 0);
}

}  // namespace
