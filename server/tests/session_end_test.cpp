// A session whose back channel ends tells the database, which frees the
// session's open queries, while the dispatch sub-object exists.
#include <gtest/gtest.h>

#include "fake_sub_objects.h"
#include "server/dispatch/dispatch_object.h"
#include "server/dispatch/mq_list.h"

namespace server_test {
namespace {

TEST(SessionEnd, TheDatabaseHearsOfEachEndedSession) {
  TaviServerGlobalVars globals;
  CallLog calls;
  auto* dispatch = new CServerDispatchObject(globals, [] { return static_cast<CDispatchSetup*>(nullptr); });
  CBlockMessageQueue first("first");
  CBlockMessageQueue second("second");

  const TSessionID without_db = GetMQList().Register(first);
  ASSERT_NE(without_db, 0u);
  EXPECT_TRUE(GetMQList().Unregister(without_db)) << "no database object: nothing to tell";

  auto* database = new FakeDatabaseObject(globals, "db", calls);
  globals.m_databaseObject = database;
  const TSessionID a = GetMQList().Register(first);
  const TSessionID b = GetMQList().Register(second);
  EXPECT_TRUE(GetMQList().Unregister(b));
  EXPECT_TRUE(GetMQList().Unregister(a));
  EXPECT_FALSE(GetMQList().Unregister(a)) << "an ended session ends once";
  EXPECT_EQ(calls.With("client-disconnected"),
            (std::vector<std::string>{"client-disconnected db " + std::to_string(b),
                                      "client-disconnected db " + std::to_string(a)}));

  delete dispatch;
  const TSessionID late = GetMQList().Register(first);
  EXPECT_TRUE(GetMQList().Unregister(late));
  EXPECT_EQ(calls.With("client-disconnected").size(), 2u) << "no dispatch object: nobody listens";
  globals.m_databaseObject = nullptr;
  delete database;
}

}  // namespace
}  // namespace server_test
