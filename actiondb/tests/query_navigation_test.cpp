// Navigation, filters and key bounds of action queries on real tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "actiondb/tests/query_harness.h"
#include "messages/actions/act_contacts.h"
#include "messages/actions/act_database.h"
#include "messages/actions/act_system.h"
#include "messages/queries/db_queries.h"

using namespace TaviAPI_Namespace;

namespace {

// Holds what SetUp logged, in logging order, so that a test can work out the expected keys itself
// and compare them with what a query sends.
struct Logged {
  int64_t key;
  int32_t type;
  std::string text;
};

// 40 actions of three types; every third text mentions a door.
class ActionQueries : public ::testing::Test {
 protected:
  // The type follows i % 4 and the text i % 3, so within twelve actions each type meets both kinds
  // of text: action 9 is type 203 with "back door 9", action 5 is type 203 with "Door5".
  void SetUp() override {
    for (int i = 0; i < 40; ++i) {
      CTaviMessage* action = nullptr;
      int32_t type = 0;
      switch (i % 4) {
        case 0:
          action = new CActSystemStarted();
          type = 1;
          break;
        case 1:
          action = new CActInputContact(100 + i, true);
          type = 203;
          break;
        case 2:
          action = new CActInputContactSabotage(i);
          type = 204;
          break;
        default:
          action = new CActDataBaseReady();
          type = 3;
          break;
      }
      // Lower-case "door" occurs just in the texts of multiples of three. The others begin with
      // "Door", which a case-sensitive pattern has to leave out.
      std::string text = i % 3 == 0 ? "back door " + std::to_string(i) : "Door" + std::to_string(i);
      const int64_t key = h.LogAction(action, text.c_str());
      logged.push_back({key, type, text});
    }
    // The tests query the tables as soon as SetUp returns, so the records must have arrived there
    // first.
    h.WaitLogged();
  }

  // Walks a query with first/next (or last/prev) until Nothing; the keys sent.
  std::vector<int64_t> Walk(int64_t handle, bool backward) {
    std::vector<int64_t> keys;
    CTaviMessage* first = backward ? static_cast<CTaviMessage*>(new CDBQGetLast(handle))
                                   : static_cast<CTaviMessage*>(new CDBQGetFirst(handle));
    EXPECT_EQ(h.Send(first, 1), 0);
    for (;;) {
      Answer a = h.Next();
      // Any answer other than a record ends the walk, so an unexpected type fails the check once
      // instead of looping on.
      if (a.type != 32) {
        EXPECT_EQ(a.type, 5);
        break;
      }
      keys.push_back(a.Key());
      // Key 0 asks for the neighbour of the record sent last. The position is kept with the
      // handle, so two walks on one handle would disturb each other.
      CTaviMessage* next = backward ? static_cast<CTaviMessage*>(new CDBQGetPrev(handle, 0))
                                    : static_cast<CTaviMessage*>(new CDBQGetNext(handle, 0));
      EXPECT_EQ(h.Send(next, 1), 0);
    }
    return keys;
  }

  // Tag 99 has to come back with the answer, which ties it to this request. The answer is read
  // here because an unread one would be taken for the reply to the next request.
  void AddFilter(CTaviMessage* filter, int32_t expected_answer = 2) {
    ASSERT_EQ(h.Send(filter, 99), 0);
    Answer a = h.Next();
    EXPECT_EQ(a.type, expected_answer);
    EXPECT_EQ(a.tag, 99);
  }

  // GoogleTest builds a new fixture for each test, so filters, positions and deletions of one test
  // do not reach the next.
  QueryHarness h;
  std::vector<Logged> logged;
};

// Both filters must hold together. Types 203 and 204 are the actions with i % 4 of 1 or 2, and
// "door" needs i % 3 of 0, which leaves actions 6, 9, 18, 21, 30 and 33.
TEST_F(ActionQueries, FiltersPassExactlyTheMatchingRecordsInBothDirections) {
  const int64_t handle = h.Create(new CDBQCreateActionQuery(0));
  AddFilter(new CDBFTypeID(handle, 200, 210));
  AddFilter(new CDBFText(handle, "*door*", 0));
  std::vector<int64_t> expected;
  for (const Logged& l : logged) {
    if (l.type >= 200 && l.type <= 210 && l.text.find("door") != std::string::npos) expected.push_back(l.key);
  }
  // Without this check an empty expectation would agree with a query that finds nothing.
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(Walk(handle, false), expected);
  std::reverse(expected.begin(), expected.end());
  EXPECT_EQ(Walk(handle, true), expected);
}

// Bounds at the ends of the key range (a client may send any key) leave every record in.
TEST_F(ActionQueries, BoundsAtTheEndsOfTheKeyRangeKeepEveryRecord) {
  const int64_t handle = h.Create(new CDBQCreateActionQuery(0));
  // The extreme values catch arithmetic on a bound: stepping one below INT64_MIN or one above
  // INT64_MAX would overflow.
  AddFilter(new CDBFPK_GrtEqu(handle, INT64_MIN));
  AddFilter(new CDBFPK_LowEqu(handle, INT64_MAX));
  std::vector<int64_t> expected;
  for (const Logged& l : logged) expected.push_back(l.key);
  EXPECT_EQ(Walk(handle, false), expected);
  std::reverse(expected.begin(), expected.end());
  EXPECT_EQ(Walk(handle, true), expected);
}

// The status report reads the page counters beside queries that map pages.
TEST_F(ActionQueries, StatusReadsBesideRunningQueries) {
  // After a restart no table holds the page: every scan maps and drops it.
  h.Restart([](const std::string&) {});
  std::atomic<bool> done{false};
  // Up to the join the test uses EXPECT checks, not ASSERT: an early return would destroy a
  // joinable std::thread, which ends the process.
  std::thread status([&] {
    TDB_PoolInfo info;
    while (!done) {
      h.Engine().Pool().GetInfo(info);
      // The maximum may never be seen below the current count, even when the reading falls between
      // two updates by the scanning query.
      EXPECT_GE(info.PagesInMemoryMax, info.PagesInMemory);
    }
  });
  const int64_t handle = h.Create(new CDBQCreateActionQuery(0));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Walk(handle, false).size(), logged.size());
    EXPECT_EQ(Walk(handle, true).size(), logged.size());
  }
  done = true;
  status.join();
}

// The bounds enclose actions 10 to 20, and the list keeps types 203 and 3, so the walk gives
// actions 11, 13, 15, 17 and 19.
TEST_F(ActionQueries, KeyBoundsLimitBothEndsAndGetIgnoresFilters) {
  const int64_t handle = h.Create(new CDBQCreateActionQuery(0));
  const int64_t low = logged[10].key, high = logged[20].key;
  AddFilter(new CDBFPK_GrtEqu(handle, low));
  AddFilter(new CDBFPK_LowEqu(handle, high));
  AddFilter(new CDBFActionList(handle, "203, 3"));
  std::vector<int64_t> expected;
  for (const Logged& l : logged) {
    if (l.key >= low && l.key <= high && (l.type == 203 || l.type == 3)) expected.push_back(l.key);
  }
  EXPECT_EQ(Walk(handle, false), expected);

  // Get sends the record of the key even when it fails the filters.
  const Logged& failing = logged[12];  // type 1
  // Action 12 lies within the key bounds, so it is the type list that it fails.
  ASSERT_EQ(failing.type, 1);
  h.Send(new CDBQGet(handle, failing.key), 5);
  EXPECT_EQ(h.Next().Key(), failing.key);
  // A missing key and a next beyond the upper bound give Nothing.
  h.Send(new CDBQGet(handle, 1000000), 6);
  EXPECT_EQ(h.Next().type, 5);
  // Records with higher keys do exist, up to action 39, so the Nothing here comes from the upper
  // bound and not from the end of the table.
  h.Send(new CDBQGetNext(handle, high + 5), 7);
  EXPECT_EQ(h.Next().type, 5);
}

TEST_F(ActionQueries, EntryCarriesTheLoggedActionAndTexts) {
  const int64_t handle = h.Create(new CDBQCreateActionQuery(0));
  h.Send(new CDBQGet(handle, logged[1].key), 3);
  Answer a = h.Next();
  ASSERT_EQ(a.type, 32);
  // key, local time, UTC time, then the action data (length + binary message).
  EXPECT_EQ(a.Key(), logged[1].key);
  EXPECT_EQ(a.I32(8), 1000);
  EXPECT_EQ(a.I32(12), 739000);
  // The key takes bytes 0 to 7 and the two times bytes 8 to 23, so the length stands at 24 and the
  // message begins at 28.
  const int32_t length = a.I32(24);
  ASSERT_GT(length, 20);
  EXPECT_EQ(a.I32(28), 1);         // kind: action
  EXPECT_EQ(a.I32(28 + 20), 203);  // type id behind the header
  size_t at = 28 + size_t(length);
  // Each string is a 32-bit length followed by its bytes without a terminator. An empty one still
  // takes 4 bytes, so these three move the offset by 4 + 4 + 9.
  for (const char* expected : {"", "", "Door1"}) {  // sender name, sender description, text
    const int32_t n = a.I32(at);
    EXPECT_EQ(std::string(a.body.begin() + long(at) + 4, a.body.begin() + long(at) + 4 + n), expected);
    at += 4 + size_t(n);
  }
  EXPECT_EQ(a.I32(at), 0);      // alarm action kind
  EXPECT_EQ(a.I64(at + 4), 0);  // alarm key
  // The last two fields take 4 + 8 bytes, and nothing may follow them.
  EXPECT_EQ(at + 12, a.body.size());
}

TEST_F(ActionQueries, NextAndPrevOnAFreshQueryStartAtTheEnds) {
  const int64_t handle = h.Create(new CDBQCreateActionQuery(0));
  h.Send(new CDBQGetNext(handle, 0), 1);
  EXPECT_EQ(h.Next().Key(), logged.front().key);
  // A second handle is needed because the first one has already moved to a record and is no longer
  // fresh.
  const int64_t other = h.Create(new CDBQCreateActionQuery(0));
  h.Send(new CDBQGetPrev(other, 0), 1);
  EXPECT_EQ(h.Next().Key(), logged.back().key);
  h.Send(new CDBQGetNext(other, 0), 1);
  EXPECT_EQ(h.Next().type, 5);
}

// Type 204 belongs to the actions with i % 4 == 2, ten of the 40, so 30 must remain.
TEST_F(ActionQueries, DeleteHandleDeletesThePassingRecordsOnly) {
  const int64_t handle = h.Create(new CDBQCreateDeleteActionsHandle());
  AddFilter(new CDBFTypeID(handle, 204, 204));
  h.Send(new CDBQDeleteAll(handle), 4);
  Answer a = h.Next();
  ASSERT_EQ(a.type, 33);
  EXPECT_EQ(a.I32(0), 10);
  EXPECT_EQ(a.I32(4), 0);
  h.Send(new CDBQGetFirst(handle), 4);
  EXPECT_EQ(h.Next().type, 5);
  // The rest is still there.
  const int64_t all = h.Create(new CDBQCreateActionQuery(0));
  EXPECT_EQ(Walk(all, false).size(), 30u);
}

}  // namespace

namespace {

// The end of a page deleted and packed away: walks in both directions still
// cross into the neighbouring pages.
TEST(ActionQueryPages, WalksCrossPagesWhoseLastRecordsWerePackedAway) {
  QueryHarness h;
  std::vector<int64_t> keys;
  // The count has to fill more than one page, which is checked below before the page border is
  // used.
  for (int i = 0; i < 1300; ++i) keys.push_back(h.LogAction(new CActSystemStarted(), nullptr));
  h.WaitLogged();
  int64_t first_page_end = 0;
  {
    // The lock covers just the look at the page entries and is released before the requests that
    // follow.
    CAutoMultiLock lock(h.Tables().MultiLock());
    ASSERT_GE(h.Engine().Pool().Actions().Entries().size(), 2u);
    first_page_end = h.Engine().Pool().Actions().Entries()[0].Highest;
  }
  const int64_t deleter = h.Create(new CDBQCreateDeleteActionsHandle());
  // Both bounds are inclusive, so end - 9 to end are ten keys, the tail of the first page.
  h.Send(new CDBFPK_GrtEqu(deleter, first_page_end - 9), 1);
  EXPECT_EQ(h.Next().type, 2);
  h.Send(new CDBFPK_LowEqu(deleter, first_page_end), 1);
  EXPECT_EQ(h.Next().type, 2);
  h.Send(new CDBQDeleteAll(deleter), 2);
  EXPECT_EQ(h.Next().I32(0), 10);
  h.Engine().Pool().Pack(nullptr);

  std::vector<int64_t> expected;
  for (int64_t key : keys) {
    if (key < first_page_end - 9 || key > first_page_end) expected.push_back(key);
  }
  const int64_t handle = h.Create(new CDBQCreateActionQuery(0));
  std::vector<int64_t> forward, backward;
  // A given key is itself left out: from end - 12 the walk gives end - 11 and end - 10, then jumps
  // the ten deleted keys to end + 1 on the next page.
  h.Send(new CDBQGetNext(handle, first_page_end - 12), 3);
  // The loop step reads the answer to the last request before the size check stops the loop, so no
  // stale answer is left for the backward walk.
  for (Answer a = h.Next(); a.type == 32 && forward.size() < 5; a = h.Next()) {
    forward.push_back(a.Key());
    h.Send(new CDBQGetNext(handle, 0), 3);
  }
  EXPECT_EQ(forward, (std::vector<int64_t>{first_page_end - 11, first_page_end - 10, first_page_end + 1,
                                           first_page_end + 2, first_page_end + 3}));
  h.Send(new CDBQGetPrev(handle, first_page_end + 2), 4);
  for (Answer a = h.Next(); a.type == 32 && backward.size() < 3; a = h.Next()) {
    backward.push_back(a.Key());
    h.Send(new CDBQGetPrev(handle, 0), 4);
  }
  EXPECT_EQ(backward, (std::vector<int64_t>{first_page_end + 1, first_page_end - 10, first_page_end - 11}));
}

}  // namespace

namespace {

TEST(ActionSenders, EntriesNameTheSenderAndSenderFiltersUseTheDescriptions) {
  QueryHarness h;
  std::vector<int64_t> keys;
  // Senders repeat, and one action has sender 0, so a filter may pass several records or one
  // without a description.
  for (int64_t sender : {4, 5, 4, 0}) {
    auto* action = new CActSystemStarted();
    action->SetSender(sender);
    keys.push_back(h.LogAction(action, "x"));
  }
  h.WaitLogged();
  const int64_t handle = h.Create(new CDBQCreateActionQuery(0));
  h.Send(new CDBQGet(handle, keys[1]), 1);
  Answer a = h.Next();
  ASSERT_EQ(a.type, 32);
  EXPECT_EQ(a.Strings(28 + size_t(a.I32(24)), 3), (std::vector<std::string>{"Client 5", "operator 5", "x"}));

  const struct {
    const char* name;
    // A filter message needs the handle of its query, which exists only once the loop has created
    // it, so the table holds functions that build the message.
    CTaviMessage* (*make)(int64_t handle);
    std::vector<size_t> actions;
  } cases[] = {
      {"name", [](int64_t q) -> CTaviMessage* { return new CDBFSenderName(q, "Client 4", 0); }, {0, 2}},
      {"description up to",
       [](int64_t q) -> CTaviMessage* { return new CDBFSenderDesc(q, "operator 4", -1); },
       {0, 2, 3}},
      {"id range", [](int64_t q) -> CTaviMessage* { return new CDBFSenderID(q, 5, 0); }, {1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new query for each case keeps the filters from adding up.
    const int64_t q = h.Create(new CDBQCreateActionQuery(0));
    h.Send(c.make(q), 2);
    EXPECT_EQ(h.Next().type, 2);
    std::vector<int64_t> got, expected;
    for (size_t i : c.actions) expected.push_back(keys[i]);
    h.Send(new CDBQGetFirst(q), 3);
    for (Answer e = h.Next(); e.type == 32; e = h.Next()) {
      got.push_back(e.Key());
      h.Send(new CDBQGetNext(q, 0), 3);
    }
    EXPECT_EQ(got, expected);
  }
}

}  // namespace
