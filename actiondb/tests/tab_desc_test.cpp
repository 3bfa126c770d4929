#include <gtest/gtest.h>

#include <set>
#include <string>

#include "actiondb/db_bytes.h"
#include "actiondb/tab_desc.h"
#include "pool_fixture.h"

using namespace tavidb;

namespace {

class DescTest : public PoolTest {
 protected:
  CDB_Tab_Desc& desc() { return pool->Desc(); }
  int32_t CountOf(int64_t key) {
    CDB_TabPagePtr page(desc().NewPageObject(false));
    const uint8_t* r = desc().GetDescription(key, *page);
    return r ? GetI32(r + kDescRefCount) : 0;
  }
  bool Texts(int64_t key, std::string* name, std::string* description) {
    CDB_TabPagePtr page(desc().NewPageObject(false));
    return desc().GetTexts(key, *page, name, description);
  }
};

}  // namespace

TEST_F(DescTest, AThingIsDescribedOnceAndCounted) {
  Open();
  int64_t a = desc().LogResource(kResourceMonitorGroup, 4, DBID_Actions);
  int64_t b = desc().LogResource(kResourceMonitorGroup, 4, DBID_Actions);
  int64_t c = desc().LogResource(kResourceAlarmType, 4, DBID_Alarm);
  int64_t d = desc().LogClient(4, DBID_Actions);
  int64_t e = desc().LogEventType(4, DBID_Actions);
  EXPECT_EQ(a, b);
  EXPECT_EQ(CountOf(a), 2);
  EXPECT_NE(c, a);
  EXPECT_EQ(std::set<int64_t>({a, c, d, e}).size(), 4u);
  EXPECT_EQ(names.calls, 4);
  std::string name, description;
  ASSERT_TRUE(Texts(d, &name, &description));
  EXPECT_EQ(name, "client 4");
  EXPECT_EQ(description, "about client 4");
  // The indexes come back from the file: no resolver call for known things.
  Reopen();
  EXPECT_EQ(desc().LogClient(4, DBID_Actions), d);
  EXPECT_EQ(desc().LogEventType(4, DBID_Actions), e);
  EXPECT_EQ(desc().LogResource(kResourceAlarmType, 4, DBID_Alarm), c);
  EXPECT_EQ(names.calls, 4);
  EXPECT_EQ(CountOf(d), 2);
}

TEST_F(DescTest, ThingsWithoutTextsAreStillDescribed) {
  Open();
  names.refuse = {7};
  int64_t refused = desc().LogClient(7, DBID_Actions);
  std::string name, description;
  EXPECT_NE(refused, 0);
  EXPECT_FALSE(Texts(refused, &name, &description));
  Close();
  CDB_LogQueue other;
  CDB_TabPool no_resolvers(nullptr, nullptr, TDB_Resolvers(), path.c_str(), other);
  int64_t key = no_resolvers.Desc().LogEventType(3, DBID_Actions);
  CDB_TabPagePtr page(no_resolvers.Desc().NewPageObject(false));
  EXPECT_NE(key, 0);
  EXPECT_FALSE(no_resolvers.Desc().GetTexts(key, *page, &name, &description));
}

TEST_F(DescTest, TextsAreCutToTwoHundredBytes) {
  Open();
  names.long_name = std::string(300, 'n');
  int64_t key = desc().LogResource(kResourceMonitorGroup, 999, DBID_Actions);
  std::string name, description;
  ASSERT_TRUE(Texts(key, &name, &description));
  EXPECT_EQ(name, std::string(198, 'n'));
  EXPECT_EQ(description, "");
  names.long_name = "short";
  key = desc().LogResource(kResourceAlarmType, 999, DBID_Alarm);
  ASSERT_TRUE(Texts(key, &name, &description));
  EXPECT_EQ(name, "short");
  EXPECT_EQ(description, "about resource 999");
}

TEST_F(DescTest, TheLastReleaseForgetsTheThing) {
  Open();
  int64_t key = desc().LogClient(11, DBID_Actions);
  desc().LogClient(11, DBID_Actions);
  ASSERT_EQ(names.calls, 1);
  ASSERT_TRUE(desc().Release(key));
  EXPECT_EQ(CountOf(key), 1);
  EXPECT_EQ(desc().LogClient(11, DBID_Actions), key);
  ASSERT_TRUE(desc().Release(key));
  ASSERT_TRUE(desc().Release(key));
  EXPECT_EQ(CountOf(key), 0);
  EXPECT_EQ(pool->Data().PageCount(), 0);  // its texts went with it
  int64_t again = desc().LogClient(11, DBID_Actions);
  EXPECT_NE(again, key);
  EXPECT_EQ(names.calls, 2);
}

// A record referred to again is counted where it lies now, also after a pack
// moved it and another record took its old place.
TEST_F(DescTest, ReferencesFollowARecordThatAPackMoved) {
  Open();
  int64_t first = desc().LogClient(1, DBID_Actions);
  int64_t second = desc().LogClient(2, DBID_Actions);
  int64_t third = desc().LogClient(3, DBID_Actions);
  desc().LogClient(3, DBID_Actions);  // counted at record 2
  ASSERT_TRUE(desc().Release(first));
  desc().Pack(0, true, nullptr, &pool->MultiLock(), true);  // the other two move down
  int64_t fourth = desc().LogClient(4, DBID_Actions);      // at record 2 now
  desc().LogClient(2, DBID_Actions);  // the page is looked at again
  desc().LogClient(3, DBID_Actions);
  EXPECT_EQ(CountOf(second), 2);
  EXPECT_EQ(CountOf(third), 3);
  EXPECT_EQ(CountOf(fourth), 1);
  EXPECT_EQ(CountOf(first), 0);
}
