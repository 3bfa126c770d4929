// Opening and querying a database whose table pages were damaged with their
// checks intact: every start either refuses the file or serves it, and every
// query answers, without crash or hang. Seeded, so each run is the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "actiondb/tests/query_harness.h"
#include "messages/actions/act_contacts.h"
#include "messages/actions/act_system.h"
#include "messages/queries/db_queries.h"

using namespace TaviAPI_Namespace;

namespace {


struct SavedPage {
  int64_t at = 0;
  std::vector<uint8_t> bytes;
};

std::vector<int64_t> UsedPages(const std::string& path) {
  const int64_t page_area = int64_t(LeU64(ReadBytes(path, 52, 8), 0));
  std::vector<int64_t> pages;
  for (int64_t at = page_area; at + kPageSize <= FileSize(path); at += kPageSize) {
    if (LeU32(ReadBytes(path, at, 4), 0) == 0x31424154 && ReadBytes(path, at + 12, 1)[0] != 0) pages.push_back(at);
  }
  return pages;
}

// Changes one field, a few record bytes or a few blob bytes of the page at at
// and seals its header again.
void Damage(const std::string& path, int64_t at, std::mt19937& random) {
  std::vector<uint8_t> page = ReadBytes(path, at, kPageSize);
  const uint32_t values[] = {0, 1, 7, 24, 112, 4095, 4096, 0x1FFF0, 0x20000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
  auto value = [&] { return random() % 2 ? values[random() % std::size(values)] : uint32_t(random()); };
  switch (random() % 7) {
    case 0:  // record size
      PutLeU32(page, 16, value());
      break;
    case 1:  // record count
      PutLeU32(page, 20, value());
      break;
    case 2:  // blob end
      PutLeU32(page, 24, value());
      break;
    case 3:  // deleted marks
      page[96 + random() % 16] ^= uint8_t(1u << (random() % 8));
      break;
    case 4: {  // bytes of the lowest blob bodies (data pages), else of the last records
      const uint32_t blob_end = LeU32(page, 24);
      const size_t from = blob_end >= 4096 && blob_end < kPageSize - 64 ? blob_end : kPageSize - 2048;
      for (int n = 0; n < 4; ++n) page[from + random() % std::min<size_t>(2048, kPageSize - from)] = uint8_t(random());
      break;
    }
    default:  // an int32 somewhere in the first records
      PutLeU32(page, 4096 + (random() % (2 * 4096 - 4) & ~size_t(3)), value());
      break;
  }
  PutLeU32(page, 8, FileCrc(page.data() + 12, 4096 - 12));
  WriteBytesAt(path, at, page);
}

// Walks the query with first/next; every step is answered.
void Walk(QueryHarness& h, int64_t handle, int entry_type) {
  ASSERT_EQ(h.Send(new CDBQGetFirst(handle), 1), 0);
  for (int step = 0; step < 200; ++step) {
    const Answer a = h.Next();
    if (a.type != entry_type) return;
    ASSERT_EQ(h.Send(new CDBQGetNext(handle, 0), 1), 0);
  }
}

TEST(DamagedPages, AreRefusedOrServedWithoutCrash) {
  QueryHarness h(24);
  for (int i = 0; i < 40; ++i) {
    const int64_t alarm = h.LogAlarm(100 + i % 3, 7, ("alarm " + std::to_string(i)).c_str());
    h.LogAction(new CActInputContact(i, true), ("door " + std::to_string(i)).c_str());
    h.LogAction(new CActSystemStarted(), "started", alarm, uint8_t(1 + i % 4));
  }
  h.WaitLogged();

  std::mt19937 random(20261216);
  std::vector<SavedPage> saved;
  int served = 0;
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    bool started = true;
    try {
      h.Restart([&](const std::string& path) {
        for (const SavedPage& page : saved) WriteBytesAt(path, page.at, page.bytes);
        saved.clear();
        const std::vector<int64_t> pages = UsedPages(path);
        ASSERT_FALSE(pages.empty());
        for (int n = 1 + int(random() % 2); n > 0; --n) {
          const int64_t at = pages[random() % pages.size()];
          saved.push_back({at, ReadBytes(path, at, kPageSize)});
          Damage(path, at, random);
        }
      });
    } catch (const EException&) {
      started = false;  // refused: a clear error, nothing else
    }
    if (!started) continue;
    ++served;
    Walk(h, h.Create(new CDBQCreateActionQuery(0)), 32);
    Walk(h, h.Create(new CDBQCreateAlarmQuery()), 31);
    h.LogAction(new CActSystemStarted(), "after the damage");
    h.WaitLogged();
  }
  EXPECT_GT(served, 0);
}

}  // namespace
