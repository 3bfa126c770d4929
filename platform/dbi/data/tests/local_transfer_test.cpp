// Local transfers on the work-item pool with a stub engine: the queue, the
// work item's result and error forms, aborts, the stop handle, the local data
// set, and the abort handler's rule.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "compat/event.h"
#include "framework/base/exception.h"
#include "platform/dbi/data/dbi_errors.h"
#include "platform/dbi/data/local_data_packet.h"
#include "platform/dbi/data/local_data_set.h"
#include "platform/dbi/data/tests/raised.h"
#include "platform/dbi/data/tests/result_builder.h"
#include "platform/dbi/data/tests/wait_limit.h"
#include "platform/dbi/include/PlxDBI.h"
#include "platform/dbi/support/work_item_pool.h"

namespace {

using namespace raised_test;
using namespace result_test;
using Zantor::ReferencePointer;


// Polls on the calling thread, so the condition must be one that may be read while pool threads
// work. It is tested before the clock, so a condition that already holds returns at once, and
// false means that at least kWaitMs passed.
bool Eventually(const std::function<bool()>& condition) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::yield();
  }
  return true;
}

// One row per call of the default runner: field 0 = the number in the
// statement or, for a fetch, the cursor.
void WriteRow(Zantor::Buffer& result, int32_t value) {
  // Status word first, then the record count; the hard abort below overwrites the same two words.
  result.AppendInt32(0);
  result.AppendInt32(1);
  // Bookmark header of the row. Its first word is a table count of 0, so no record entries follow
  // and the field list starts right after the six words.
  for (int32_t word : {0, 1, 0, 0, -1, -1}) result.AppendInt32(word);
  result.AppendUInt16(0);
  result.AppendInt32(value);
  // Closes the row's field list, standing where the next field index would be.
  result.AppendUInt16(0xFFFF);
}

// Stands in for the connection. Its methods run on pool threads as well as on the test's thread,
// so the three recorded lists are guarded by `lock`. `runner` is not guarded: the tests replace it
// only while no transfer is running.
class StubAccess : public Zantor::ReferenceBaseClass<>, public TCustomSqlAccess {
 public:
  using Runner = std::function<void(const TLocalFetchCommand&, CSQLAbortHandler&, Zantor::Buffer&)>;

  int GetStopHandle() override { return stop.fd(); }
  int32_t OpenLocalStatement(const std::string& text, TPlxSQLFieldDefs& fields) override {
    // Raised before anything is recorded, so a refused statement uses up no cursor number and
    // leaves no cursor to close.
    if (text == "REFUSED") RaiseSqlError(22, "Syntax error");
    fields.Add(6, 0, 0, "T", "N");
    std::lock_guard<std::mutex> guard(lock);
    opened.push_back(text);
    // The text is already in the list when it is counted: the first open gives 101, and the text
    // of cursor c stands at opened[c - 101].
    return 100 + static_cast<int32_t>(opened.size());
  }
  void CloseLocalCursor(int32_t cursor) override {
    std::lock_guard<std::mutex> guard(lock);
    closed.push_back(cursor);
    // The close is recorded before it is refused, so `closed` counts attempts. The default 0
    // matches no cursor, as cursors start at 101.
    if (cursor == refuse_close) RaiseSqlError(30, "Invalid cursor handle");
  }
  void RunLocalFetch(const TLocalFetchCommand& command, CSQLAbortHandler& abort, Zantor::Buffer& result,
                     TSqlBlobTransferList*) override {
    {
      // Held in a scope of its own: a runner may block until it is aborted, and Commands() must
      // stay callable on the test's thread meanwhile.
      std::lock_guard<std::mutex> guard(lock);
      commands.push_back(command);
    }
    if (runner) {
      runner(command, abort, result);
    } else {
      WriteRow(result, command.Params.CursorId);
    }
  }

  // Returns a copy taken under the lock, so the caller can read it while further transfers are
  // being recorded.
  std::vector<TLocalFetchCommand> Commands() {
    std::lock_guard<std::mutex> guard(lock);
    return commands;
  }

  // Manual reset: once set it stays set, so the waiting thread and the abort check of the running
  // query can both see it.
  compat::Event stop{compat::EventReset::kManual, false};
  Runner runner;
  int32_t refuse_close = 0;
  std::mutex lock;
  std::vector<std::string> opened;
  std::vector<int32_t> closed;
  std::vector<TLocalFetchCommand> commands;
};

// The packet owns this list, but the count lives in the fixture. The fixture declares blob_clears
// ahead of the packet, so the counter is destroyed after the packet that may still write to it.
class CountingBlobs : public TSqlBlobTransferList {
 public:
  explicit CountingBlobs(std::atomic<int>* clears) : clears_(clears) {}
  int32_t Add(const TZbkBlobDesc& blob, int32_t) override { return static_cast<int32_t>(blob.length); }
  uint32_t PendingBytes() const override { return 0; }
  void Transfer(Zantor::Buffer&, CSQLAbortHandler*) override {}
  void Clear() override { ++*clears_; }

 private:
  std::atomic<int>* clears_;
};

class LocalTransfer : public ::testing::Test {
 protected:
  LocalTransfer()
      : access(new StubAccess),
        data_set(new TCustomLocalDataSet(access.Get())),
        packet(new TCustomLocalDataPacket(access.Get(), std::make_unique<CountingBlobs>(&blob_clears))) {
    // Takes cursor 101, so the first statement a packet opens for itself gets 102.
    data_set->OpenStatement("SELECT N FROM T", 0);
  }

  bool Wait(TCustomLocalDataPacket& target, TPlxDataPacketState& state) {
    return target.WaitForTransfer(state, kWaitMs);
  }

  std::atomic<int> blob_clears{0};
  ReferencePointer<StubAccess> access;
  ReferencePointer<TCustomLocalDataSet> data_set;
  ReferencePointer<TCustomLocalDataPacket> packet;
};

// The pool may open the ten statements in any order, so the test never assumes a cursor number per
// packet. It goes back from the cursor in the row to the text: if "S3" is the fifth of the ten to
// open, its cursor is 106 and opened[5] must be "S3".
TEST_F(LocalTransfer, TenPacketsOnOneAccessObjectCompleteEachWithItsOwnEvent) {
  std::vector<ReferencePointer<TCustomLocalDataPacket>> packets;
  std::vector<int> handles;
  for (int i = 0; i < 10; ++i) {
    packets.emplace_back(new TCustomLocalDataPacket(access.Get(), nullptr));
    const std::string text = "S" + std::to_string(i);
    handles.push_back(packets.back()->ExecuteSql(0, text.c_str(), 2, nullptr, {}));
  }
  for (int i = 0; i < 10; ++i) {
    // All ten transfers are still to be accepted here, so two equal handles would let one
    // completion wake the wait of another packet.
    for (int j = 0; j < i; ++j) EXPECT_NE(handles[i], handles[j]);
    TPlxDataPacketState state{};
    ASSERT_TRUE(Wait(*packets[i], state)) << i;
    EXPECT_EQ(state.RecordCount, 1);
    EXPECT_EQ(state.FieldCount, 1);
    // Its own statement ran: the cursor opened for "S<i>" is in its row.
    int32_t cursor = 0;
    ASSERT_TRUE(packets[i]->AsInt(cursor, 0, 0));
    // Later packets may still be opening statements on pool threads, which can move the vector's
    // storage.
    std::lock_guard<std::mutex> guard(access->lock);
    EXPECT_EQ(access->opened[size_t(cursor - 101)], "S" + std::to_string(i));
  }
  // The data set's statement and the ten.
  std::lock_guard<std::mutex> guard(access->lock);
  EXPECT_EQ(access->opened.size(), 11u);
  // The data set's own cursor stays open. The count is already ten when the last wait returns, so
  // a cursor is closed before its transfer counts as complete.
  EXPECT_EQ(access->closed.size(), 10u);
}

// Only EDBISqlError keeps its class, code and text on the way from the pool thread to the waiter.
// Whatever else is thrown, a std::exception included, arrives as the unknown exception with code
// -1.
TEST_F(LocalTransfer, TheRunnersErrorsAreRaisedByTheWait) {
  struct Case {
    std::function<void()> fail;
    int32_t error_class;
    int32_t code;
    const char* message;
    const char* class_text;
  };
  const Case cases[] = {
      {[] { throw EDBISqlError("Table not found", 23); }, 1006, 23, "Table not found", "EDBISqlError"},
      {[] { throw 7; }, -1, -1, "catch(...)", "Zantor::UnknownException"},
      {[] { throw std::runtime_error("std"); }, -1, -1, "catch(...)", "Zantor::UnknownException"},
  };
  for (const Case& c : cases) {
    // A whole row is written before the throw, so the record count of 0 checked below shows that
    // output of a failed runner is dropped. Capturing the loop's case by reference works because
    // the wait ends before the iteration does.
    access->runner = [&](const TLocalFetchCommand&, CSQLAbortHandler&, Zantor::Buffer& result) {
      WriteRow(result, 1);
      c.fail();
    };
    packet->Fetch(*data_set, 0, nullptr, 2, nullptr, {});
    TPlxDataPacketState state{};
    const Raised raised = Catch([&] { Wait(*packet, state); });
    EXPECT_EQ(raised.error_class, c.error_class);
    EXPECT_EQ(raised.code, c.code);
    EXPECT_EQ(raised.message, c.message);
    EXPECT_EQ(raised.class_text, c.class_text);
    // The raised error also ends the transfer; otherwise the Fetch of the next round would be
    // refused as a second pending one.
    EXPECT_EQ(packet->PendingTransfer(), -1);
    EXPECT_EQ(packet->RecordCount(), 0u);
  }
}

// ExecuteSql makes the work item open a cursor, fetch on it and close it. The close also happens
// when the fetch throws; only a refused open leaves nothing to close.
TEST_F(LocalTransfer, AStatementOfItsOwnRunsOnACursorThatIsClosedInEveryCase) {
  packet->ExecuteSql(0, "SELECT N FROM T", 2, nullptr, {});
  TPlxDataPacketState state{};
  ASSERT_TRUE(Wait(*packet, state));
  EXPECT_EQ(state.FieldCount, 1);
  TSQLFieldDef field;
  // The default runner writes no descriptions into the result, so this field can only come from
  // what OpenLocalStatement added.
  EXPECT_TRUE(packet->Find(field, "T", "N"));
  std::vector<TLocalFetchCommand> commands = access->Commands();
  // The data set's open was cursor 101.
  EXPECT_EQ(commands.back().Params.CursorId, 102);
  // Empty because the text was already used to open the cursor; the fetch command names that
  // cursor instead.
  EXPECT_EQ(commands.back().Params.Statement, "");
  EXPECT_TRUE(commands.back().WithDescriptions);
  EXPECT_EQ(access->closed, std::vector<int32_t>{102});

  access->runner = [](const TLocalFetchCommand&, CSQLAbortHandler&, Zantor::Buffer&) {
    throw EDBISqlError("Lost", 9);
  };
  packet->ExecuteSql(0, "SELECT N FROM T", 2, nullptr, {});
  EXPECT_EQ(Catch([&] { Wait(*packet, state); }).message, "Lost");
  EXPECT_EQ(access->closed, (std::vector<int32_t>{102, 103}));

  packet->ExecuteSql(0, "REFUSED", 2, nullptr, {});
  const Raised refused = Catch([&] { Wait(*packet, state); });
  EXPECT_EQ(refused.error_class, 1006);
  EXPECT_EQ(refused.code, 22);
  // Still the two closes from before: the refused open added none.
  EXPECT_EQ(access->closed.size(), 2u);
}

TEST_F(LocalTransfer, AFetchRunsOnTheDataSetsCursorWithTheValidatedBookmark) {
  // One table: the count, the session handle 3, two more header words, a 64-bit word, then one
  // entry of a 64-bit record id 77 and a 32-bit 2. That makes 24 header bytes and 12 for the
  // entry, 36 in all.
  const Bytes mark = Join({Of(1), Of(3), Of(4), Of(5), Of(int64_t(0)), Of(int64_t(77)), Of(2)});
  packet->Fetch(*data_set, 0, "X > 1", 0, nullptr, {static_cast<int32_t>(mark.size()), mark.data()});
  TPlxDataPacketState state{};
  ASSERT_TRUE(Wait(*packet, state));
  const TLocalFetchCommand command = access->Commands().back();
  EXPECT_EQ(command.Params.CursorId, 101);
  // For a fetch, the text travels in the command's statement, while the cursor id selects the
  // statement that is already open.
  EXPECT_EQ(command.Params.Statement, "X > 1");
  EXPECT_FALSE(command.WithDescriptions);
  EXPECT_EQ(command.Position.table_count, 1);
  EXPECT_EQ(command.Position.session_handle, 3);
  EXPECT_EQ(command.Position.entries[0].record_id, 77);
  // One fetch, from its start to its acceptance, clears the blob list once.
  EXPECT_EQ(blob_clears.load(), 1);
  // Descriptions come from the data set.
  EXPECT_EQ(state.FieldCount, 1);

  // The count says two tables, which takes 24 + 2 * 12 = 48 bytes, but only 36 are given. The size
  // check raises in Fetch itself, on the caller's thread, so no transfer is pending and the runner
  // is not reached.
  const Bytes bad = Join({Of(2), Of(3), Of(4), Of(5), Of(int64_t(0)), Of(int64_t(77)), Of(2)});
  const Raised raised =
      Catch([&] { packet->Fetch(*data_set, 0, nullptr, 0, nullptr, {static_cast<int32_t>(bad.size()), bad.data()}); });
  EXPECT_EQ(raised.code, 11);
  EXPECT_EQ(packet->PendingTransfer(), -1);
  EXPECT_EQ(access->Commands().size(), 1u);
}

// A runner that writes `rows` rows, then stays until an abort of at least level 0.
StubAccess::Runner RowsUntilAborted(int32_t rows, compat::Event* entered) {
  // `entered` is kept as a plain pointer, so the event has to outlive the work item that runs
  // this.
  return [rows, entered](const TLocalFetchCommand&, CSQLAbortHandler& abort, Zantor::Buffer& result) {
    result.AppendInt32(0);
    result.AppendInt32(rows);
    for (int32_t row = 0; row < rows; ++row) {
      for (int32_t word : {0, 1, 0, 0, -1, -1}) result.AppendInt32(word);
      result.AppendUInt16(0);
      result.AppendInt32(row);
      result.AppendUInt16(0xFFFF);
    }
    // Set only after the last row is written, so an abort sent by the test meets a complete result
    // and the soft case can count on every row.
    entered->Set();
    EXPECT_TRUE(Eventually([&] { return abort.Aborted(0); }));
    // A hard abort discards the rows.
    if (abort.Aborted(1)) {
      // The status word starts at offset 1 of the buffer. Writing from there replaces status and
      // count, and the count of 0 leaves the old rows unread.
      result.SetWriteOffset(1);
      result.AppendInt32(0x7FFFFFFF);
      result.AppendInt32(0);
    }
  };
}

// A soft abort sets level 0 and keeps the three rows; a hard one sets level 1 and yields the
// status and count that the runner writes in their place.
TEST_F(LocalTransfer, SoftAndHardAbortsOfARunningTransfer) {
  for (bool soft : {true, false}) {
    compat::Event entered(compat::EventReset::kManual, false);
    access->runner = RowsUntilAborted(3, &entered);
    packet->Fetch(*data_set, 0, nullptr, 2, nullptr, {});
    ASSERT_TRUE(entered.Wait(kWaitMs));
    {
      Zantor::ScopedLock guard(packet->Lock());
      packet->Abort(soft, kWaitMs);
      EXPECT_EQ(packet->AbortHandler().AbortLevel(), soft ? 0 : 1);
    }
    TPlxDataPacketState state{};
    // A wait of zero is enough because Abort was given time to see the transfer end.
    ASSERT_TRUE(packet->WaitForTransfer(state, 0));
    EXPECT_EQ(state.Status, soft ? 0 : 0x7FFFFFFF);
    EXPECT_EQ(state.RecordCount, soft ? 3 : 0);
    // After the completion an abort changes nothing.
    packet->Abort(!soft, 0);
    // In the soft round the late abort is a hard one and would show up here as level 1.
    EXPECT_EQ(packet->AbortHandler().AbortLevel(), soft ? 0 : 1);
  }
}

TEST_F(LocalTransfer, TheStopHandleEndsTheWaitAndTheQuery) {
  compat::Event entered(compat::EventReset::kManual, false);
  std::atomic<bool> ended{false};
  // Refers to locals of the test. That holds because the wait below does not return before the
  // work item has ended.
  access->runner = [&](const TLocalFetchCommand&, CSQLAbortHandler& abort, Zantor::Buffer&) {
    entered.Set();
    EXPECT_TRUE(Eventually([&] { return abort.Aborted(1); }));
    ended = true;
  };
  packet->Fetch(*data_set, 0, nullptr, 2, nullptr, {});
  ASSERT_TRUE(entered.Wait(kWaitMs));
  // The packet passes on the access object's stop handle, so one event reaches both the waiting
  // thread and the query.
  EXPECT_EQ(packet->CancelHandle(), access->stop.fd());
  access->stop.Set();
  TPlxDataPacketState state{};
  EXPECT_FALSE(packet->WaitForTransfer(state, kWaitMs));
  EXPECT_EQ(packet->PendingTransfer(), -1);
  // The clear waited for the work item.
  EXPECT_TRUE(ended.load());
}

// The first runner writes its row after it was aborted, so a late result does exist. The second
// transfer must neither be signalled by it nor read it.
TEST_F(LocalTransfer, AResetTransferNeverCompletesTheNextOne) {
  compat::Event entered(compat::EventReset::kManual, false);
  std::atomic<bool> ended{false};
  access->runner = [&](const TLocalFetchCommand& command, CSQLAbortHandler& abort, Zantor::Buffer& result) {
    entered.Set();
    EXPECT_TRUE(Eventually([&] { return abort.Aborted(1); }));
    // Marks the late row with 5, the first fetch's record limit. The default runner writes the
    // cursor, 101, so the value read at the end tells whose row it is.
    WriteRow(result, command.Params.MaxRecords);
    ended = true;
  };
  const TPlxFetchParams first{32, 5, 0, 0, 0, 0, 0, 0};
  packet->Fetch(*data_set, 0, nullptr, 2, &first, {});
  ASSERT_TRUE(entered.Wait(kWaitMs));
  // Even with a wait time of 0, Reset returns only after the work item has ended. That is what
  // allows the runner to be replaced next.
  packet->Reset(0);
  EXPECT_TRUE(ended.load());

  access->runner = nullptr;
  const TPlxFetchParams second{32, 9, 0, 0, 0, 0, 0, 0};
  packet->Fetch(*data_set, 0, nullptr, 2, &second, {});
  TPlxDataPacketState state{};
  ASSERT_TRUE(Wait(*packet, state));
  int32_t cursor = 0;
  ASSERT_TRUE(packet->AsInt(cursor, 0, 0));
  EXPECT_EQ(cursor, 101);
  EXPECT_EQ(access->Commands().back().Params.MaxRecords, 9);
  EXPECT_EQ(access->Commands().back().Position.table_count, 0);
}

TEST_F(LocalTransfer, ARefusedWorkItemTakesThePacketOffTheQueueAgain) {
  Zantor::WorkItemPool& pool = Zantor::WorkItemPool::Instance();
  pool.SetThreadLimit(0);
  // An idle thread left in the pool could still take the next work item, so the refusal is certain
  // only once the count is zero.
  ASSERT_TRUE(Eventually([&] { return pool.ThreadCount() == 0; }));
  const Raised raised = Catch([&] { packet->Fetch(*data_set, 0, nullptr, 2, nullptr, {}); });
  // The pool is shared by the whole process, so the limit is restored before any check of the
  // outcome.
  pool.SetThreadLimit(Zantor::WorkItemPool::kMaxThreads);
  EXPECT_EQ(raised.error_class, 2);
  EXPECT_EQ(raised.code, 1450);
  EXPECT_NE(raised.message.find("] in TCustomSqlAccess::SendCommand"), std::string::npos) << raised.message;
  EXPECT_EQ(packet->PendingTransfer(), -1);
  // One reference each for the fixture, the data set and the packet. A fourth would belong to the
  // refused work item.
  EXPECT_EQ(access->ReferenceCount(), 3);

  // The next work item takes the next packet, not the refused one.
  const TPlxFetchParams params{32, 4, 0, 0, 0, 0, 0, 0};
  packet->Fetch(*data_set, 0, nullptr, 2, &params, {});
  TPlxDataPacketState state{};
  ASSERT_TRUE(Wait(*packet, state));
  ASSERT_EQ(access->Commands().size(), 1u);
  // The limit 4 identifies the second fetch; the refused one was given no params. With the command
  // count of 1 this shows that the refused packet never ran.
  EXPECT_EQ(access->Commands()[0].Params.MaxRecords, 4);
}

// Without an access object the packet can be built and asked for its cancel handle, but a start
// raises class 1003 on the caller's thread.
TEST(LocalPacketWithoutAccess, NoTransferCanStart) {
  ReferencePointer<TCustomLocalDataPacket> packet(new TCustomLocalDataPacket(nullptr, nullptr));
  EXPECT_EQ(packet->CancelHandle(), -1);
  const Raised raised = Catch([&] { packet->ExecuteSql(0, "SELECT", 2, nullptr, {}); });
  EXPECT_EQ(raised.error_class, 1003);
  EXPECT_EQ(raised.message, "Server connection required for this operation.");
}

TEST_F(LocalTransfer, TheLocalDataSetOpensAndClosesThroughTheAccessObject) {
  EXPECT_EQ(data_set->OpenHandle(), 101);
  EXPECT_EQ(data_set->Kind(), 1);
  EXPECT_EQ(data_set->Count(), 1u);
  EXPECT_EQ(access->opened, std::vector<std::string>{"SELECT N FROM T"});
  access->refuse_close = 101;
  // CloseCursor lets the error through and leaves the data set open; the DoClose below still finds
  // a cursor to close and meets the same error.
  const Raised raised = Catch([&] { data_set->CloseCursor(); });
  EXPECT_EQ(raised.error_class, 1006);
  EXPECT_EQ(raised.code, 30);
  EXPECT_EQ(raised.message, "Invalid cursor handle");
  ::testing::internal::CaptureStderr();
  // DoClose turns the error into a line on stderr and drops the handle all the same, so a failing
  // close cannot keep the data set open.
  data_set->DoClose();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "TPlxDataSet::DoClose: Invalid cursor handle\n");
  EXPECT_EQ(data_set->OpenHandle(), 0);

  EXPECT_EQ(Catch([&] { data_set->OpenStatement("REFUSED", 0); }).message, "Syntax error");
  EXPECT_EQ(data_set->OpenHandle(), 0);
}

// Aborted(asked) holds when the requested level is at least the asked one, and the state then
// becomes the asked level: requested 1, asked 0 gives state 0. Otherwise a set stop handle gives
// 0x7FFFFFFF, as with requested 0 and asked 1. With neither, the answer is false and the state
// stays -1.
TEST(AbortHandler, RequestedLevelsAndTheStopHandle) {
  struct Case {
    int32_t requested;  // -1: none
    bool stop;
    int32_t asked;
    bool aborted;
    int32_t state;
  };
  const Case cases[] = {
      {-1, false, 0, false, -1}, {0, false, 0, true, 0},   {0, false, 1, false, -1},
      {1, false, 0, true, 0},    {1, false, 1, true, 1},   {-1, true, 0, true, 0x7FFFFFFF},
      {-1, true, 1, true, 0x7FFFFFFF}, {0, true, 1, true, 0x7FFFFFFF},
      // A requested level at or above the asked one answers before the stop handle.
      {1, true, 0, true, 0},           {1, true, 1, true, 1},
  };
  for (const Case& c : cases) {
    compat::Event stop(compat::EventReset::kManual, c.stop);
    CSQLAbortHandler handler;
    handler.Start(stop.fd());
    // Returns the level before the call, which is -1 right after Start.
    EXPECT_EQ(handler.SetAbortLevel(c.requested), -1);
    EXPECT_EQ(handler.Aborted(c.asked), c.aborted) << c.requested << " " << c.stop << " " << c.asked;
    EXPECT_EQ(handler.AbortState(), c.state) << c.requested << " " << c.stop << " " << c.asked;
    EXPECT_EQ(handler.IsAborted(c.asked), c.aborted);
  }
  // The state stays; a new transfer starts over.
  CSQLAbortHandler handler;
  handler.Start(-1);
  handler.SetAbortLevel(1);
  EXPECT_TRUE(handler.Aborted(1));
  // Aborted(1) has recorded its state by now, so the answer remains true after the level is set
  // back to -1. Only the next Start clears it.
  EXPECT_EQ(handler.SetAbortLevel(-1), 1);
  EXPECT_TRUE(handler.Aborted(0));
  handler.Start(-1);
  EXPECT_FALSE(handler.Aborted(0));
  EXPECT_EQ(handler.StopHandle(), -1);
}

}  // namespace
