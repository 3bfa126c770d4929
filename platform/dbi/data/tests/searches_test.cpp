#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "framework/base/exception.h"
#include "platform/dbi/data/searches.h"
#include "platform/dbi/support/work_item_pool.h"
#include "raised.h"
#include "wait_limit.h"

namespace {


TEST(ConcurrentSearch, LimitsOfRecordsAndCompleteCount) {
  struct Case {
    int32_t max_records, complete_count, want_max, want_complete;
  };
  const Case cases[] = {
      {0, 0, 100, 100}, {9000, 0, 8000, 8000}, {8000, 8001, 8000, 8000}, {-5, 0, 1, 1},
      {1, 0, 1, 1},     {50, 7, 50, 7},        {50, 51, 50, 50},         {50, -3, 50, 1},
      {0, 250, 100, 100},
  };
  for (const Case& c : cases) {
    TConcurrentSearchItem item;
    item.MaxRecords = c.max_records;
    item.CompleteCount = c.complete_count;
    const TConcurrentSearch::TWorkerThread worker(nullptr, item, 0);
    EXPECT_EQ(worker.MaxRecords(), c.want_max) << c.max_records << " " << c.complete_count;
    EXPECT_EQ(worker.CompleteCount(), c.want_complete) << c.max_records << " " << c.complete_count;
  }
}

TEST(ConcurrentSearch, TheStatementIsBuiltWhenTheItemIsAdded) {
  const int64_t channels[] = {5, 6};
  TConcurrentSearchItem item;
  item.Channels = channels;
  item.ChannelCount = 2;
  item.MediaClassMask = 0x2;
  const TConcurrentSearch::TWorkerThread worker(nullptr, item, 3);
  EXPECT_EQ(worker.Statement(),
            "select SampleID, Time from Samples with Samples.ChannelID between[5,6] and Samples.MediaClass=1");
}

TEST(ConcurrentSearch, IndexesInOrderAndOneMoreThan65536Fit) {
  Zantor::ReferencePointer<TConcurrentSearch> search(new TConcurrentSearch);
  TConcurrentSearchItem item;
  item.Tag = 9;
  for (int32_t i = 0; i <= 65536; ++i) ASSERT_EQ(search->AddSearchItem(nullptr, item), i);
  const raised_test::Raised raised = raised_test::Catch([&] { search->AddSearchItem(nullptr, item); });
  EXPECT_EQ(raised.message, "TConcurrentSearch::AddSearchItem(): SearchItemList overflow.");
  EXPECT_EQ(search->Count(), 65537u);
  const auto results = search->Results();
  EXPECT_EQ(results.back().Index, 65536);
  EXPECT_EQ(results.back().Tag, 9);
  EXPECT_EQ(results.back().Size, 72);
  EXPECT_EQ(results.back().Status, 0x7FFFFFFF);
  search->Clear();
  EXPECT_EQ(search->Count(), 0u);
  EXPECT_EQ(search->AddSearchItem(nullptr, item), 0);
}

// Runs that fail (here: no server) end as count 0, status 0x7FFFFFFF, and the
// search still ends.
TEST(ConcurrentSearch, FailingRunsStillEndTheSearch) {
  Zantor::ReferencePointer<TConcurrentSearch> search(new TConcurrentSearch);
  TConcurrentSearchItem item;
  item.Backward = 1;
  for (int i = 0; i < 3; ++i) {
    item.Tag = 10 + i;
    search->AddSearchItem(nullptr, item);
  }
  for (int run = 0; run < 2; ++run) {
    compat::Event& done = search->Start(0);
    ASSERT_TRUE(done.Wait(kWaitMs));
    search->Abort();
    EXPECT_EQ(search->FinishedCount(), 3);
    EXPECT_EQ(search->CompletedCount(), 0);
    int32_t index = 0;
    for (const TConcurrentSearchResult& r : search->Results()) {
      EXPECT_EQ(r.Index, index);
      EXPECT_EQ(r.Tag, 10 + index);
      EXPECT_EQ(r.Count, 0);
      EXPECT_EQ(r.Status, 0x7FFFFFFF);
      EXPECT_EQ(r.Backward, 1);
      ++index;
    }
  }
}

// The results are handed out only after the done event, in index order.
TEST(ConcurrentSearch, GetResultWaitsForTheDoneEventAndHandsOutEachWorkersRecord) {
  Zantor::ReferencePointer<TConcurrentSearch> search(new TConcurrentSearch);
  TConcurrentSearchItem item;
  for (int i = 0; i < 3; ++i) {
    item.Tag = 20 + i;
    search->AddSearchItem(nullptr, item);
  }
  std::vector<TConcurrentSearchResult> handed;
  const auto collect = [&](const TConcurrentSearchResult& r) { handed.push_back(r); };
  EXPECT_FALSE(search->GetResult(collect, 0));
  EXPECT_FALSE(search->GetResult(collect, 20));
  EXPECT_TRUE(handed.empty());
  ASSERT_TRUE(search->Start(0).Wait(kWaitMs));
  EXPECT_TRUE(search->GetResult(collect, 0));
  ASSERT_EQ(handed.size(), 3u);
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(handed[size_t(i)].Size, 72);
    EXPECT_EQ(handed[size_t(i)].Index, i);
    EXPECT_EQ(handed[size_t(i)].Tag, 20 + i);
  }
  handed.clear();
  EXPECT_TRUE(search->GetResult(collect, -1));
  EXPECT_EQ(handed.size(), 3u);
  search->Abort();
}

// Items the pool refuses count as finished and failed.
TEST(ConcurrentSearch, ItemsThePoolRefusesCountAsFinished) {
  Zantor::WorkItemPool& pool = Zantor::WorkItemPool::Instance();
  pool.SetThreadLimit(0);
  // Idle threads above the limit end.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  while (pool.ThreadCount() != 0) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline);
    std::this_thread::yield();
  }
  Zantor::ReferencePointer<TConcurrentSearch> search(new TConcurrentSearch);
  TConcurrentSearchItem item;
  search->AddSearchItem(nullptr, item);
  search->AddSearchItem(nullptr, item);
  compat::Event& done = search->Start(1);
  EXPECT_TRUE(done.IsSet());
  EXPECT_EQ(search->FinishedCount(), 2);
  for (const TConcurrentSearchResult& r : search->Results()) EXPECT_EQ(r.Status, 0x7FFFFFFF);
  pool.SetThreadLimit(Zantor::WorkItemPool::kMaxThreads);
}

TEST(ConcurrentSearch, WhenAFinishedRunEndsTheSearch) {
  struct Case {
    bool complete;
    int32_t completed, finished, needed, items;
    bool over;
  };
  const Case cases[] = {
      {true, 2, 2, 2, 5, true},    // enough complete, others still running
      {true, 1, 1, 2, 5, false},   //
      {false, 0, 4, 2, 5, false},  //
      {false, 1, 5, 2, 5, true},   // the last to finish, incomplete
      {true, 1, 5, 2, 5, true},    // the last to finish, complete but too few
      {true, 5, 5, 5, 5, true},    //
      {true, 4, 4, 5, 5, false},   //
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TConcurrentSearch::SearchOver(c.complete, c.completed, c.finished, c.needed, c.items), c.over)
        << c.complete << " " << c.completed << " " << c.finished;
  }
}

TEST(ConcurrentSearch, AnEmptySearchIsDoneAtOnce) {
  Zantor::ReferencePointer<TConcurrentSearch> search(new TConcurrentSearch);
  EXPECT_TRUE(search->Start(0).IsSet());
}

}  // namespace
