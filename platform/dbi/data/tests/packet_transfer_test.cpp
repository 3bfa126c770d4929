// The transfers of a data packet on a packet whose transfers the test
// completes: the one-pending-transfer rule, the command each start builds,
// waiting, accepting, resetting.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "framework/base/exception.h"
#include "platform/dbi/data/tests/raised.h"
#include "platform/dbi/data/tests/result_builder.h"
#include "platform/dbi/data/tests/transfer_fixtures.h"
#include "platform/dbi/include/PlxDBI.h"

namespace {

using namespace raised_test;
using namespace result_test;
using namespace transfer_test;
using Zantor::ReferencePointer;

// A bookmark of `tables` entries whose first header word after the count is `id`.
Bytes BookmarkBytes(int32_t tables, int32_t id) {
  // Six header words make 24 bytes, and each table adds 12: a 64-bit record id 100 + k and the
  // 32-bit k. One table gives 36 bytes, two give 48.
  Bytes bytes = Join({Of(tables), Of(id), Of(0), Of(0), Of(-1), Of(-1)});
  for (int32_t k = 0; k < tables; ++k) bytes = Join({bytes, Of(int64_t(100 + k)), Of(k)});
  return bytes;
}

// Points into `bytes` without copying, so the array must live until the call that takes the
// bookmark has returned.
TPlxBookmark BookmarkOf(const Bytes& bytes) { return {static_cast<int32_t>(bytes.size()), bytes.data()}; }

// `count` rows of field 0 = 10 + row, each with a bookmark whose id is the row.
Zantor::Buffer::PtrType RowsWithBookmarks(int32_t status, int32_t count) {
  ResultBuilder builder(status, count);
  // Row 4, for example, has the value 14 and a bookmark of one table with id 4. Tests tell from
  // these numbers which row was read or used as a position.
  for (int32_t row = 0; row < count; ++row) builder.Bookmark(1, row).Entry(0, Of(int32_t(10 + row))).End();
  return builder.Take();
}

// No transfer finishes by itself here: a test stores a result, sets `done` and waits. What each
// start was asked to do stays in `starts`, so a command can be checked without anything having
// run.
class PacketTransfer : public ::testing::Test {
 protected:
  PacketTransfer() : data_set(new TestDataSet), packet(new TestPacket) { data_set->OpenStatement("SELECT", 0); }

  // Completes the pending transfer with `result` and accepts it.
  TPlxDataPacketState Accept(const Zantor::Buffer::PtrType& result) {
    // Stored before the event is set, because the wait reads the result as soon as it finds the
    // transfer done.
    packet->result = result;
    packet->done.Set();
    TPlxDataPacketState state{};
    EXPECT_TRUE(packet->WaitForTransfer(state, 1000));
    return state;
  }
  // Refers to the newest start, so at least one must have been made, and a reference kept across a
  // further start may dangle.
  const TSQLFetchCommandBaseParams& Last() const { return packet->starts.back().command; }

  ReferencePointer<TestDataSet> data_set;
  ReferencePointer<TestPacket> packet;
};

// The first transfer is accepted, so just the second is pending. Each of the four ways to start
// must be refused before it clears the packet or records a command.
TEST_F(PacketTransfer, ASecondStartBeforeTheFirstWasAcceptedRaisesCode8AndChangesNothing) {
  packet->Fetch(*data_set, 0, nullptr, 2, nullptr, {});
  Accept(RowsWithBookmarks(0, 3));
  const Bytes mark = BookmarkBytes(1, 0);
  const int handle = packet->Fetch(*data_set, 0, "X", 0, nullptr, BookmarkOf(mark));
  const std::function<void()> starts[] = {
      [&] { packet->Fetch(*data_set, 0, nullptr, 2, nullptr, {}); },
      [&] { packet->ExecuteSql(0, "SELECT", 2, nullptr, {}); },
      [&] { packet->LocateWhere(*data_set, 0, "A=1", 0, nullptr, {}); },
      [&] { packet->LocateBookmark(*data_set, BookmarkOf(mark), 0, nullptr); },
  };
  for (const auto& start : starts) {
    const Raised raised = Catch(start);
    EXPECT_EQ(raised.error_class, 1007);
    EXPECT_EQ(raised.code, 8);
    EXPECT_EQ(raised.message, "The record buffer has a pending transfer.");
    EXPECT_EQ(packet->starts.size(), 2u);
    EXPECT_EQ(packet->PendingTransfer(), handle);
    // One clear for each of the two accepted fetches; a refused start adds none, so it leaves the
    // packet's contents alone.
    EXPECT_EQ(packet->clears, 2);
  }
}

TEST_F(PacketTransfer, AWaitOfZeroOnARunningTransferReturnsFalseAndKeepsItPending) {
  const int handle = packet->Fetch(*data_set, 0, nullptr, 2, nullptr, {});
  TPlxDataPacketState state{};
  EXPECT_FALSE(packet->WaitForTransfer(state, 0));
  // The state was zeroed before the call, so the 3 is written by the wait that found the transfer
  // still running.
  EXPECT_EQ(state.Status, 3);
  EXPECT_EQ(packet->PendingTransfer(), handle);
  EXPECT_EQ(packet->completes, 0);
  // The transfer is still there to be accepted.
  EXPECT_EQ(Accept(RowsWithBookmarks(2, 1)).RecordCount, 1);
}

// An idle packet raises instead of returning false, so false keeps meaning that a wait ended
// without a result.
TEST_F(PacketTransfer, WaitingOnAnIdlePacketRaisesCode9) {
  TPlxDataPacketState state{};
  const Raised raised = Catch([&] { packet->WaitForTransfer(state, 0); });
  EXPECT_EQ(raised.error_class, 1007);
  EXPECT_EQ(raised.code, 9);
  EXPECT_EQ(raised.message, "The record buffer has no pending transfer.");
}

TEST_F(PacketTransfer, ResetFromAnotherThreadEndsAWaitWithFalse) {
  packet->Fetch(*data_set, 0, nullptr, 3, nullptr, {});
  bool accepted = true;
  std::thread waiter([&] {
    TPlxDataPacketState state{};
    accepted = packet->WaitForTransfer(state, -1);
  });
  // Reset must not get ahead of the waiter. With nothing pending the wait would raise code 9 in
  // the other thread, and an exception that leaves a std::thread function ends the process.
  packet->asked.Wait(compat::kInfinite);
  packet->Reset(250);
  // `accepted` is a plain bool; the join is what makes reading it here defined.
  waiter.join();
  EXPECT_FALSE(accepted);
  ASSERT_EQ(packet->aborts.size(), 1u);
  // Reset uses the hard abort and hands its own argument on as the time to wait.
  EXPECT_FALSE(packet->aborts[0].soft);
  EXPECT_EQ(packet->aborts[0].wait_ms, 250);
  TPlxDataPacketState state{};
  packet->State(state);
  EXPECT_EQ(state.PendingTransfer, -1);
  // Back to 0 although the fetch was of kind 3, which runs backward.
  EXPECT_EQ(state.Backward, 0);
  // Nothing pending: Reset aborts nothing.
  packet->Reset(0);
  EXPECT_EQ(packet->aborts.size(), 1u);
}

// The cancel event ends only the wait and leaves the transfer pending. The cancel handle ends the
// transfer as well, and nothing is accepted in either case.
TEST_F(PacketTransfer, TheCancelEventEndsAWaitAndTheCancelHandleEndsTheTransfer) {
  packet->Fetch(*data_set, 0, nullptr, 2, nullptr, {});
  TPlxDataPacketState state{};
  // The wait resets the cancel event when it starts: the canceller sets it
  // until the wait has returned.
  std::atomic<bool> returned{false};
  std::thread canceller([&] {
    while (!returned.load()) {
      packet->CancelEvent().Set();
      std::this_thread::yield();
    }
  });
  EXPECT_FALSE(packet->WaitForTransfer(state, -1));
  returned = true;
  canceller.join();
  EXPECT_NE(packet->PendingTransfer(), -1);

  packet->stop.Set();
  EXPECT_FALSE(packet->WaitForTransfer(state, 1000));
  EXPECT_EQ(packet->PendingTransfer(), -1);
  EXPECT_EQ(packet->completes, 0);

  // Cleared so that the last part tests only the missing cancel handle; that too makes the wait
  // end the transfer.
  packet->stop.Reset();
  packet->Fetch(*data_set, 0, nullptr, 2, nullptr, {});
  packet->no_cancel_handle = true;
  EXPECT_FALSE(packet->WaitForTransfer(state, 1000));
  EXPECT_EQ(packet->PendingTransfer(), -1);
}

// The open check comes before the clear, so a refused fetch leaves the packet's earlier rows in
// place.
TEST_F(PacketTransfer, AFetchOnAClosedDataSetRaisesCode1) {
  data_set->DoClose();
  const Raised raised = Catch([&] { packet->Fetch(*data_set, 0, nullptr, 2, nullptr, {}); });
  EXPECT_EQ(raised.error_class, 1007);
  EXPECT_EQ(raised.code, 1);
  EXPECT_EQ(raised.message, "DataSet must be open for this operation.");
  EXPECT_TRUE(packet->starts.empty());
  EXPECT_EQ(packet->clears, 0);
}

// Modes 2 and 3 of LocateWhere, and every LocateBookmark, need a position. An empty bookmark and a
// size without data both count as missing, code 5; a negative size with data is malformed, code
// 11.
TEST_F(PacketTransfer, LocatesFromAPositionNeedTheBookmark) {
  const Bytes mark = BookmarkBytes(2, 5);
  for (int32_t type : {2, 3}) {
    const Raised raised = Catch([&] { packet->LocateWhere(*data_set, 0, "A=1", type, nullptr, {}); });
    EXPECT_EQ(raised.code, 5) << type;
    EXPECT_EQ(raised.message, "PositionBookmark required.");
  }
  EXPECT_EQ(Catch([&] { packet->LocateBookmark(*data_set, {}, 0, nullptr); }).code, 5);
  EXPECT_EQ(Catch([&] { packet->LocateBookmark(*data_set, {36, nullptr}, 0, nullptr); }).code, 5);
  // A negative size is no bookmark to copy.
  EXPECT_EQ(Catch([&] { packet->LocateBookmark(*data_set, {-36, mark.data()}, 0, nullptr); }).code, 11);
  EXPECT_TRUE(packet->starts.empty());

  // Mode 0 needs no position, so the bookmark passed along is dropped instead of being sent.
  packet->LocateWhere(*data_set, 0, "A=1", 0, nullptr, BookmarkOf(mark));
  EXPECT_TRUE(Last().Position.empty());
  EXPECT_EQ(Last().Mode, 0);
  EXPECT_EQ(Last().Statement, "A=1");
}

// Encodings 0 to 2 are known, so 3 is the first one refused. The error comes from building the
// command, before a start is recorded.
TEST_F(PacketTransfer, AnUnknownEncodingIsTheParameterError) {
  const Raised raised = Catch([&] { packet->ExecuteSql(3, "SELECT", 2, nullptr, {}); });
  EXPECT_EQ(raised.error_class, 1);
  EXPECT_EQ(raised.message, "Parameter Encoding invalid in function TSQLFetchCommandBaseParams::AssignStatement");
  EXPECT_TRUE(packet->starts.empty());
}

TEST_F(PacketTransfer, StatementsInEveryEncodingBecomeUtf8) {
  // The bytes C3 A4 are the UTF-8 form of U+00E4, so the UTF-16 text below must convert to exactly
  // this array. A null text becomes the empty statement in either form.
  const char utf8[] = "Z\xC3\xA4hler";
  const char16_t utf16[] = u"Z\u00E4hler";
  struct Case {
    int32_t encoding;
    const void* text;
    std::string statement;
  };
  const Case cases[] = {{0, utf8, utf8}, {1, utf8, utf8}, {2, utf16, utf8}, {0, nullptr, ""}, {2, nullptr, ""}};
  for (const Case& c : cases) {
    // The previous round's transfer is never accepted; without this the next start would raise
    // code 8.
    packet->Reset(0);
    packet->ExecuteSql(c.encoding, c.text, 2, nullptr, {});
    EXPECT_EQ(Last().Statement, c.statement) << c.encoding;
    EXPECT_TRUE(packet->starts.back().execute);
    EXPECT_EQ(Last().CursorId, 0);
  }
}

TEST_F(PacketTransfer, TheStateAfterATransferOfFiveRows) {
  // The last value is the step. Kind 3 runs backward, so the 4 goes out as -4, while the state
  // reports the size 4 and the direction separately in Backward.
  const TPlxFetchParams params{32, 0, 0, 0, 0, 0, 0, 4};
  const int handle = packet->Fetch(*data_set, 0, nullptr, 3, &params, {});
  TPlxDataPacketState pending{};
  packet->State(pending);
  EXPECT_EQ(pending.PendingTransfer, handle);
  EXPECT_EQ(Last().Step, -4);

  const TPlxDataPacketState state = Accept(RowsWithBookmarks(1, 5));
  EXPECT_EQ(state.Status, 1);
  EXPECT_EQ(state.RecordCount, 5);
  // The count comes from the data set's two descriptions; the rows themselves carry only field 0.
  EXPECT_EQ(state.FieldCount, 2);
  EXPECT_EQ(state.Step, 4);
  EXPECT_EQ(state.PendingTransfer, -1);
  EXPECT_EQ(state.Backward, 1);
  EXPECT_EQ(std::memcmp(state.Reserved, "\0\0\0", 3), 0);
  int32_t value = 0;
  // Row -1 means the last row: of five rows that is row 4, with the value 10 + 4.
  EXPECT_TRUE(packet->AsInt(value, -1, 0));
  EXPECT_EQ(value, 14);
}

// Kinds 0 and 1 go to mode 2 when a bookmark is given, with step 1 or -1. Kinds 2 and 3 ignore a
// bookmark, and kind 4 is mode 3 backward. Kinds 7 and -1 start from the given bookmark or else
// from the packet's last record, which after three rows has id 2.
TEST_F(PacketTransfer, KindsBecomeModesDirectionsAndPositions) {
  const Bytes mark = BookmarkBytes(1, 42);
  struct Case {
    int32_t kind;
    bool bookmark;
    int32_t mode;
    int32_t step;
    int32_t position_id;  // -1: none sent; 2: the packet's last record
  };
  const Case cases[] = {{0, false, 0, 1, -1}, {0, true, 2, 1, 42}, {1, false, 1, -1, -1}, {1, true, 2, -1, 42},
                        {2, true, 0, 1, -1},  {3, true, 1, -1, -1}, {4, false, 3, -1, -1}, {7, false, 2, 1, 2},
                        {7, true, 2, 1, 42},  {-1, false, 2, 1, 2}};
  for (const Case& c : cases) {
    packet->Reset(0);
    packet->Fetch(*data_set, 0, nullptr, 2, nullptr, {});
    // Gives the packet rows of its own, so that kinds 7 and -1 have a last record to start from.
    Accept(RowsWithBookmarks(0, 3));
    packet->Fetch(*data_set, 0, nullptr, c.kind, nullptr, c.bookmark ? BookmarkOf(mark) : TPlxBookmark{});
    const TSQLFetchCommandBaseParams& command = Last();
    EXPECT_EQ(command.FetchKind, kFetchKindFetch);
    EXPECT_EQ(command.Mode, c.mode) << c.kind << " " << c.bookmark;
    EXPECT_EQ(command.Step, c.step) << c.kind << " " << c.bookmark;
    EXPECT_EQ(command.CursorId, 17);
    if (c.position_id == -1) {
      EXPECT_TRUE(command.Position.empty()) << c.kind;
    } else {
      // A copy: the packet's own rows went with the Clear before the start.
      EXPECT_EQ(command.Position, BookmarkBytes(1, c.position_id)) << c.kind;
      EXPECT_EQ(packet->RecordCount(), 0u);
    }
  }
  // Without records of its own and without a bookmark nothing is sent.
  packet->Reset(0);
  packet->Fetch(*data_set, 0, nullptr, 7, nullptr, {});
  EXPECT_TRUE(Last().Position.empty());
}

// LocateWhere sends the position only for modes 2 and 3 and goes backward for 1 and 3.
// LocateBookmark sends it in every case and goes backward for 1 and 4. There the bit 0x80 is
// stripped before sending: 0x84 goes out as 4 with step -1, and 0x83 as 3 with step 1.
TEST_F(PacketTransfer, LocatesBecomeKindsModesAndDirections) {
  const Bytes mark = BookmarkBytes(1, 42);
  struct Case {
    bool where;
    int32_t mode;
    int32_t sent_mode;
    int32_t step;
    bool position;
  };
  const Case cases[] = {{true, 0, 0, 1, false},   {true, 1, 1, -1, false},   {true, 2, 2, 1, true},
                        {true, 3, 3, -1, true},   {false, 0, 0, 1, true},    {false, 1, 1, -1, true},
                        {false, 4, 4, -1, true},  {false, 0x81, 1, -1, true}, {false, 0x84, 4, -1, true},
                        {false, 0x83, 3, 1, true}};
  for (const Case& c : cases) {
    packet->Reset(0);
    if (c.where) {
      packet->LocateWhere(*data_set, 0, "A=1", c.mode, nullptr, BookmarkOf(mark));
    } else {
      packet->LocateBookmark(*data_set, BookmarkOf(mark), c.mode, nullptr);
    }
    const TSQLFetchCommandBaseParams& command = Last();
    EXPECT_EQ(command.FetchKind, c.where ? kFetchKindLocateWhere : kFetchKindLocateBookmark);
    EXPECT_EQ(command.Mode, c.sent_mode) << c.mode;
    EXPECT_EQ(command.Step, c.step) << c.mode;
    EXPECT_EQ(command.Position, c.position ? mark : Bytes{}) << c.mode;
    EXPECT_EQ(command.Statement, c.where ? "A=1" : "");
  }
}

// Zero limits act like no params at all: 32 records, and -1 for the largest size and time. A
// negative step is not passed on: -3 becomes 1, since the direction comes from the kind. The first
// member is not sent as a limit; in the last case it is the 5 after it that becomes MaxRecords.
TEST_F(PacketTransfer, LimitsTakeTheirDefaults) {
  struct Case {
    bool null;
    TPlxFetchParams given;
    int32_t expected[7];  // MaxRecords .. MinTime, Step
  };
  const Case cases[] = {{true, {}, {32, -1, -1, 0, 0, 0, 1}},
                        {false, {32, 0, 0, 0, 0, 0, 0, -3}, {32, -1, -1, 0, 0, 0, 1}},
                        {false, {32, 5, 1000, 200, 1, 2, 3, 6}, {5, 1000, 200, 1, 2, 3, 6}}};
  for (const Case& c : cases) {
    packet->Reset(0);
    packet->Fetch(*data_set, 0, nullptr, 2, c.null ? nullptr : &c.given, {});
    const TSQLFetchCommandBaseParams& command = Last();
    const int32_t sent[7] = {command.MaxRecords, command.MaxBytes, command.MaxTime,
                             command.MinRecords, command.MinBytes, command.MinTime, command.Step};
    for (int k = 0; k < 7; ++k) EXPECT_EQ(sent[k], c.expected[k]) << k;
    EXPECT_EQ(command.Flags, 0);
  }
}

// A fetch knows its fields from the data set as soon as it starts. An execute starts with none,
// since its fields are known only once the statement has been opened.
TEST_F(PacketTransfer, FetchesCopyTheDataSetsDescriptionsAndExecutesTakeThemWithTheResult) {
  packet->Fetch(*data_set, 0, nullptr, 2, nullptr, {});
  EXPECT_EQ(packet->Count(), 2u);
  EXPECT_FALSE(packet->starts.back().execute);
  Accept(RowsWithBookmarks(2, 0));
  packet->ExecuteSql(0, "SELECT", 2, nullptr, {});
  EXPECT_EQ(packet->Count(), 0u);
  EXPECT_TRUE(packet->starts.back().execute);
  EXPECT_EQ(packet->starts.back().flags, 0);
}

TEST_F(PacketTransfer, AnErrorOfTheTransferIsRaisedByTheWaitAndTheTransferIsOver) {
  packet->Fetch(*data_set, 0, nullptr, 2, nullptr, {});
  ResultBuilder builder(0, 2);
  // The second row names field 9 while the data set describes two fields, so decoding stops there
  // with code 7.
  builder.Bookmark(0).Entry(0, Of(int32_t(1))).End().Bookmark(0).Entry(9, Of(int32_t(1)));
  packet->result = builder.Take();
  packet->done.Set();
  TPlxDataPacketState state{};
  EXPECT_EQ(Catch([&] { packet->WaitForTransfer(state, 1000); }).code, 7);
  EXPECT_EQ(packet->PendingTransfer(), -1);
  // The row decoded before the error stays readable.
  EXPECT_EQ(packet->RecordCount(), 1u);
}

// Whatever the cursor's close does, DoClose must end with no handle and no descriptions. An error
// shows up only as a line on stderr.
TEST(DataSet, CloseClearsTheDescriptionsAndNeverRaises) {
  struct Case {
    int close_error;
    const char* line;
  };
  const Case cases[] = {{0, nullptr},
                        {1, "TPlxDataSet::DoClose: cursor is gone\n"},
                        {2, "TPlxDataSet::DoClose: Unknown exception.\n"}};
  for (const Case& c : cases) {
    ReferencePointer<TestDataSet> data_set(new TestDataSet);
    data_set->OpenStatement("SELECT A", 3);
    EXPECT_EQ(data_set->opened, std::vector<std::string>{"SELECT A mode 3"});
    EXPECT_EQ(data_set->Count(), 2u);
    data_set->close_error = c.close_error;
    ::testing::internal::CaptureStderr();
    data_set->DoClose();
    const std::string written = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(written, c.line != nullptr ? c.line : "");
    EXPECT_EQ(data_set->OpenHandle(), 0);
    EXPECT_EQ(data_set->Count(), 0u);
    EXPECT_EQ(data_set->closes, 1);
    // Closed: no cursor to close, and the descriptions may not be looked up.
    data_set->DoClose();
    // Still 1 after the second DoClose: with no handle, the cursor is not closed twice, which
    // would write another error line.
    EXPECT_EQ(data_set->closes, 1);
    TSQLFieldDef out;
    EXPECT_EQ(Catch([&] { data_set->Find(out, "T", "A"); }).code, 1);
  }
}

TEST(DataSet, TheLastReleaseClosesAnOpenDataSet) {
  ReferencePointer<TestDataSet> data_set(new TestDataSet);
  data_set->OpenStatement("SELECT A", 0);
  // This extra reference is held through `raw` and keeps the data set alive, and open, after the
  // smart pointer lets go.
  data_set->AddReference();
  TestDataSet* raw = data_set.Get();
  data_set.Release();
  EXPECT_EQ(raw->closes, 0);
  // Makes the final close fail. The object is gone after the last release, so `closes` can no
  // longer be read and the stderr line is the evidence that the close ran, without an exception
  // escaping.
  raw->close_error = 1;
  ::testing::internal::CaptureStderr();
  raw->ReleaseReference();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "TPlxDataSet::DoClose: cursor is gone\n");
}

// Opening over an open cursor closes the old one first. The count stays 2 rather than growing to
// 4, so the old descriptions went with it. SetStatement closes as well, but only stores the new
// text.
TEST(DataSet, AStatementChangeClosesFirst) {
  ReferencePointer<TestDataSet> data_set(new TestDataSet);
  data_set->OpenStatement("SELECT A", 0);
  data_set->OpenStatement("SELECT B", 1);
  EXPECT_EQ(data_set->closes, 1);
  EXPECT_EQ(data_set->Count(), 2u);
  data_set->SetStatement("SELECT C");
  EXPECT_EQ(data_set->closes, 2);
  EXPECT_EQ(data_set->OpenHandle(), 0);
  EXPECT_EQ(data_set->Statement(), "SELECT C");
}

}  // namespace
