// Query handles, routing, refusals, close and abort of the query list.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

#include "actiondb/db_error_codes.h"
#include "actiondb/query_worker_action.h"
#include "actiondb/tests/query_harness.h"
#include "messages/actions/act_system.h"
#include "messages/queries/db_queries.h"

using namespace TaviAPI_Namespace;

namespace {

TEST(QueryList, HandlesCountUpAndAnswersEchoTheRequestPrefix) {
  QueryHarness h;
  EXPECT_EQ(h.Send(new CDBQCreateAlarmQuery(), 0x1122334455667788, 42), 0);
  Answer a = h.Next();
  EXPECT_EQ(a.type, 15);
  EXPECT_EQ(a.tag, 0x1122334455667788);
  EXPECT_EQ(a.client, 42);
  EXPECT_EQ(a.Key(), 1);
  EXPECT_EQ(h.Create(new CDBQCreateActionQuery(0)), 2);
  EXPECT_EQ(h.List().Count(), 2);
  EXPECT_EQ(h.List().HighestCount(), 2);
}

// Every refused request also gets an error answer with its own prefix.
TEST(QueryList, RefusedRequestsAreAnswered) {
  QueryHarness h;
  struct Case {
    const char* name;
    std::vector<uint8_t> record;
    int32_t code;
  };
  std::vector<uint8_t> prefix(12);
  PutLeU64(prefix, 0, 77);
  PutLeU32(prefix, 8, 5);
  auto with = [&](std::vector<uint8_t> body) {
    std::vector<uint8_t> r = prefix;
    r.insert(r.end(), body.begin(), body.end());
    return r;
  };
  auto* action = new CActSystemStarted();
  auto* get = new CDBQGetFirst(12345);
  const Case cases[] = {
      {"unreadable message", with({1, 2, 3}), DBERR_QUERY_CANNOT_READ_MESSAGE},
      {"an action, not a query", with(Binary(action)), DBERR_QUERY_NOT_FOUND},
      {"unknown handle", with(Binary(get)), DBERR_QUERY_NOT_EXISTS},
  };
  action->Release();
  get->Release();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(h.SendRaw(c.record), c.code);
    Answer a = h.Next();
    EXPECT_EQ(a.type, 3);
    EXPECT_EQ(a.Code(), c.code);
    EXPECT_EQ(a.tag, 77);
    EXPECT_EQ(a.client, 5);
  }
  // Shorter than the prefix: nothing to answer to.
  EXPECT_EQ(h.SendRaw({1, 2, 3}), DBERR_QUERY_CANNOT_READ_MESSAGE);
  EXPECT_TRUE(h.Quiet(50));
  // A query that is answered afterwards is the first answer seen.
  EXPECT_EQ(h.Create(new CDBQCreateAlarmQuery()), 1);
}

TEST(QueryList, OtherClientsAreDeniedAndChangeNothing) {
  QueryHarness h;
  const int64_t handle = h.Create(new CDBQCreateActionQuery(0), 7);
  h.Send(new CDBFPK_GrtEqu(handle, 50), 1, 8);
  EXPECT_EQ(h.Next().type, 1);
  h.Send(new CDBQAbortQuery(handle), 2, 8);
  EXPECT_EQ(h.Next().type, 1);
  h.Send(new CDBQCloseQuery(handle), 3, 8);
  EXPECT_EQ(h.Next().type, 1);
  EXPECT_EQ(h.List().Count(), 1);
  // The owner's idle abort is acknowledged and has no further effect.
  h.Send(new CDBQAbortQuery(handle), 4, 7);
  EXPECT_EQ(h.Next().type, 2);
  h.Send(new CDBQGetFirst(handle), 5, 7);
  EXPECT_EQ(h.Next().type, 5);
}

TEST(QueryList, FiltersThatDoNotApplyAndDeletesThatAreNotAllowed) {
  QueryHarness h;
  const int64_t actions = h.Create(new CDBQCreateActionQuery(0));
  const int64_t alarms = h.Create(new CDBQCreateAlarmQuery());
  struct Case {
    CTaviMessage* request;
    int32_t code;
  } cases[] = {
      {new CDBFTypeDesc(actions, "x", 0), DBERR_QUERY_CANNOT_SET_FILTER},
      {new CDBFSenderID(alarms, 1, 2), DBERR_QUERY_CANNOT_SET_FILTER},
      {new CDBFActionList(alarms, "1"), DBERR_QUERY_CANNOT_SET_FILTER},
      {new CDBQDeleteAll(actions), DBERR_QUERY_DELETE_NOT_ALLOWED},
      {new CDBQDeleteAll(alarms), DBERR_QUERY_DELETE_NOT_ALLOWED},
  };
  for (auto& c : cases) {
    h.Send(c.request, 9);
    Answer a = h.Next();
    EXPECT_EQ(a.type, 3);
    EXPECT_EQ(a.Code(), c.code);
  }
}

// Requests queued behind a close are answered with 505; later ones get 503.
TEST(QueryList, CloseAnswersWhatIsStillQueued) {
  QueryHarness h;
  const int64_t handle = h.Create(new CDBQCreateActionQuery(0));
  {
    // Hold the tables so that the queue fills up behind the first request.
    CAutoExclusiveLock lock(h.Tables().MultiLock());
    h.Send(new CDBQGetFirst(handle), 1);
    h.Send(new CDBQCloseQuery(handle), 2);
    h.Send(new CDBQGetFirst(handle), 3);
    h.Send(new CDBQGetLast(handle), 4);
  }
  std::map<int64_t, Answer> by_tag;
  for (int i = 0; i < 4; ++i) {
    Answer a = h.Next();
    by_tag[a.tag] = a;
  }
  EXPECT_EQ(by_tag[1].type, 5);
  EXPECT_EQ(by_tag[2].type, 2);
  for (int64_t tag : {3, 4}) {
    EXPECT_EQ(by_tag[tag].type, 3);
    EXPECT_EQ(by_tag[tag].Code(), DBERR_QUERY_TERMINATED);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (h.List().Count() > 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  EXPECT_EQ(h.Send(new CDBQGetFirst(handle), 5), DBERR_QUERY_NOT_EXISTS);
  EXPECT_EQ(h.Next().Code(), DBERR_QUERY_NOT_EXISTS);
}

TEST(QueryList, FreeClientQueriesEndsOnlyThatClientsQueries) {
  QueryHarness h;
  h.Create(new CDBQCreateActionQuery(0), 1);
  h.Create(new CDBQCreateAlarmQuery(), 1);
  const int64_t kept = h.Create(new CDBQCreateAlarmQuery(), 2);
  h.List().FreeClientQueries(3);
  EXPECT_EQ(h.List().Count(), 3);
  h.List().FreeClientQueries(1);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (h.List().Count() > 1 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  EXPECT_EQ(h.List().Count(), 1);
  h.Send(new CDBQGetFirst(kept), 1, 2);
  EXPECT_EQ(h.Next().type, 5);
}

// A client that never closes its queries cannot use up the process's threads
// and descriptors: past its share, creates are refused (and answered) until
// its queries end; other clients go on.
TEST(QueryList, OpenQueriesPerClientAreBounded) {
  QueryHarness h;
  for (int32_t i = 0; i < CDB_QueryList::kMaxQueriesPerClient; ++i) h.Create(new CDBQCreateAlarmQuery(), 1);
  EXPECT_EQ(h.Send(new CDBQCreateActionQuery(0), 99, 1), DBERR_QUERY_NOT_CREATED);
  Answer refused = h.Next();
  EXPECT_EQ(refused.type, 3);
  EXPECT_EQ(refused.Code(), DBERR_QUERY_NOT_CREATED);
  EXPECT_EQ(refused.tag, 99);
  EXPECT_GT(h.Create(new CDBQCreateAlarmQuery(), 2), 0);
  h.List().FreeClientQueries(1);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (h.List().ClientCount(1) > 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  EXPECT_EQ(h.List().ClientCount(2), 1);
  EXPECT_GT(h.Create(new CDBQCreateAlarmQuery(), 1), 0);
}

// An abort from another thread ends a running scan with Terminated.
TEST(QueryWorker, AbortEndsARunningScan) {
  QueryHarness h;
  for (int i = 0; i < 50; ++i) h.LogAction(new CActSystemStarted(), "x");
  h.WaitLogged();
  CDB_QueryPages pages(h.Engine().Pool());
  int32_t answer_type = 0;
  CDB_QueryAnswerChannel recorder(
      &answer_type,
      [](void* context, bool, const TDB_DataBlock* block) {
        std::vector<uint8_t> bytes(block->Data, block->Data + block->Size);
        *static_cast<int32_t*>(context) = int32_t(LeU32(bytes, 12));
      },
      1);
  CDB_QueryWorkerAction worker(recorder, &h.Tables(), &pages, false, 0);
  CDB_Request filter(new CDBFText(1, "nothing matches this", 0), 1, 7);
  worker.HandleRequest(nullptr, filter);
  EXPECT_EQ(answer_type, 2);

  CDB_Request get(new CDBQGetFirst(1), 2, 7);
  std::thread scan;
  {
    CAutoExclusiveLock lock(h.Tables().MultiLock());
    scan = std::thread([&] { worker.HandleRequest(nullptr, get); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!worker.IsScanning() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    ASSERT_TRUE(worker.IsScanning());
    worker.Abort();
  }
  scan.join();
  EXPECT_EQ(answer_type, 4);
  // The next request clears the flag.
  CDB_Request again(new CDBQGetFirst(1), 3, 7);
  worker.HandleRequest(nullptr, again);
  EXPECT_EQ(answer_type, 5);
}

}  // namespace

namespace {

// Aborts that reach a query while it closes itself: the thread leaves the list
// before it gives up its worker, so an abort either finds the worker or gets 503.
TEST(QueryList, AbortsRacingACloseFindTheWorkerOrNothing) {
  QueryHarness h;
  for (int round = 0; round < 20; ++round) {
    const int64_t handle = h.Create(new CDBQCreateActionQuery(0));
    ASSERT_EQ(h.Send(new CDBQCloseQuery(handle), 1), 0);
    int32_t code = 0;
    int acknowledged = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((code = h.Send(new CDBQAbortQuery(handle), 2)) == 0 && std::chrono::steady_clock::now() < deadline)
      ++acknowledged;
    EXPECT_EQ(code, DBERR_QUERY_NOT_EXISTS);
    // The close and every acknowledged abort were answered, and the refused
    // abort with its error, nothing more.
    for (int i = 0; i < acknowledged + 1; ++i) EXPECT_EQ(h.Next().type, 2);
    EXPECT_EQ(h.Next().Code(), DBERR_QUERY_NOT_EXISTS);
    EXPECT_TRUE(h.Quiet(0));
  }
}

// Stopping the list right after a create waits for the new thread even when it
// has not listed itself yet.
TEST(QueryList, StopRightAfterACreate) {
  for (int i = 0; i < 10; ++i) {
    QueryHarness h;
    h.Send(new CDBQCreateAlarmQuery(), 1);
    h.Send(new CDBQCreateActionQuery(0), 2);
  }
}

}  // namespace
