// Clearing and aborting local transfers over the engine in bounded time: a
// transfer that waits for its cursor behind another packet's query ends as
// soon as it is cleared, aborted or stopped.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "compat/event.h"
#include "framework/base/critical_section.h"
#include "platform/dbi/data/local_data_packet.h"
#include "platform/dbi/data/local_data_set.h"
#include "platform/dbi/data/testing/generated_table.h"
#include "platform/dbi/data/testing/test_sql_access.h"
#include "platform/dbi/data/tests/wait_limit.h"
#include "platform/dbi/include/PlxDBI.h"

namespace {

using Zantor::ReferencePointer;
using Clock = std::chrono::steady_clock;

constexpr int64_t kRows = 10000000;
constexpr auto kBound = std::chrono::seconds(1);

// Ten million rows, none of them matching: a query scans them all. The
// first packet's query stops at its 100th row until the test lets it go.
class LocalClear : public ::testing::Test {
 protected:
  LocalClear()
      : access(new TTestSqlAccess(true)),
        table(*TGeneratedTable::Register(access->Catalog(), "T", kRows, 3)),
        data_set(new TCustomLocalDataSet(access.Get())),
        first(new TCustomLocalDataPacket(access.Get(), nullptr)),
        second(new TCustomLocalDataPacket(access.Get(), nullptr)) {
    data_set->OpenStatement("SELECT ID FROM T WHERE I32 = -7", 0);
    table.OnRead([this](int64_t position) {
      if (position != 100 || held.exchange(true)) return;
      reached.Set();
      release.Wait(kWaitMs);
    });
  }
  ~LocalClear() override {
    release.Set();
    first->Reset(0);
    second->Reset(0);
  }

  // The first packet's query holds the cursor; the second's transfer waits
  // for it (or is about to: the bound holds in either case).
  void StartBoth() {
    first->Fetch(*data_set, kStatementUtf8, nullptr, 2, &params, {});
    ASSERT_TRUE(reached.Wait(kWaitMs));
    second->Fetch(*data_set, kStatementUtf8, nullptr, 2, &params, {});
  }

  TPlxFetchParams params{32, 1000, 0, 0, 0, 0, 0, 1};
  ReferencePointer<TTestSqlAccess> access;
  TGeneratedTable& table;
  ReferencePointer<TCustomLocalDataSet> data_set;
  ReferencePointer<TCustomLocalDataPacket> first;
  ReferencePointer<TCustomLocalDataPacket> second;
  std::atomic<bool> held{false};
  compat::Event reached{compat::EventReset::kManual, false};
  compat::Event release{compat::EventReset::kManual, false};
};

TEST_F(LocalClear, ATransferWaitingBehindAnotherQueryIsClearedAtOnce) {
  StartBoth();
  const auto start = Clock::now();
  second->Reset(0);
  EXPECT_LT(Clock::now() - start, kBound);
  EXPECT_EQ(second->PendingTransfer(), TPlxDataPacket::kNoTransfer);
  // The other query still runs.
  EXPECT_NE(first->PendingTransfer(), TPlxDataPacket::kNoTransfer);
  EXPECT_FALSE(release.IsSet());
}

TEST_F(LocalClear, AbortsOfAWaitingTransferCompleteItWithoutRows) {
  for (const bool soft : {true, false}) {
    held = false;
    reached.Reset();
    release.Reset();
    StartBoth();
    const auto start = Clock::now();
    {
      Zantor::ScopedLock guard(second->Lock());
      second->Abort(soft, kWaitMs);
    }
    TPlxDataPacketState state{};
    ASSERT_TRUE(second->WaitForTransfer(state, 0)) << soft;
    EXPECT_LT(Clock::now() - start, kBound) << soft;
    EXPECT_EQ(state.RecordCount, 0) << soft;
    if (!soft) {
      EXPECT_EQ(state.Status, 0x7FFFFFFF);
    }
    release.Set();
    first->Reset(0);
  }
}

TEST_F(LocalClear, TheStopHandleEndsAWaitingTransfer) {
  StartBoth();
  const auto start = Clock::now();
  access->stop.Set();
  TPlxDataPacketState state{};
  EXPECT_FALSE(second->WaitForTransfer(state, kWaitMs));
  EXPECT_LT(Clock::now() - start, kBound);
  EXPECT_EQ(second->PendingTransfer(), TPlxDataPacket::kNoTransfer);
}

TEST_F(LocalClear, ARunningScanOfTenMillionRowsIsClearedWithinTheBound) {
  table.OnRead({});
  first->Fetch(*data_set, kStatementUtf8, nullptr, 2, &params, {});
  // Not one of the rows matches: the scan is under way until it is stopped.
  const auto deadline = Clock::now() + std::chrono::milliseconds(kWaitMs);
  while (table.ReadCalls() < 1000 && Clock::now() < deadline) std::this_thread::yield();
  ASSERT_GE(table.ReadCalls(), 1000);
  const auto start = Clock::now();
  first->Reset(0);
  EXPECT_LT(Clock::now() - start, kBound);
  EXPECT_LT(table.ReadCalls(), kRows);
}

}  // namespace
