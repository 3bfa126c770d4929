#include <gtest/gtest.h>

#include "actiondb/log_queue.h"

namespace {
std::unique_ptr<CDB_LogQueueRec_0> Alarm(int64_t key) {
  return std::make_unique<CDB_LogQueueRec_Alarm>(TQsmNativeDateTime{}, key, 0, 0, nullptr);
}
int64_t KeyOf(const std::unique_ptr<CDB_LogQueueRec_0>& r) { return static_cast<CDB_LogQueueRec_Alarm&>(*r).AlarmKey; }
}  // namespace

TEST(LogQueue, FirstInFirstOutWithTheEventSetWhileRequestsWait) {
  CDB_LogQueue queue;
  EXPECT_FALSE(queue.Event().IsSet());
  for (int64_t k = 1; k <= 3; ++k) queue.Push(Alarm(k));
  EXPECT_TRUE(queue.Event().IsSet());
  EXPECT_EQ(KeyOf(queue.Pop()), 1);
  EXPECT_EQ(KeyOf(queue.Pop()), 2);
  EXPECT_TRUE(queue.Event().IsSet());
  EXPECT_EQ(KeyOf(queue.Pop()), 3);
  EXPECT_FALSE(queue.Event().IsSet());
  EXPECT_EQ(queue.Pop(), nullptr);
  EXPECT_EQ(queue.HighestCount(), 3);
  queue.Push(Alarm(4));
  EXPECT_EQ(queue.Clear(), 1);
  EXPECT_FALSE(queue.Event().IsSet());
  auto* text = static_cast<CDB_LogQueueRec_Alarm*>(Alarm(5).release());
  EXPECT_EQ(text->Text, "");
  delete text;
}

TEST(LogQueue, TheBusyMarkerHasHysteresis) {
  CDB_LogQueue queue;
  int32_t busy = 7;
  queue.SetBusyMarker(&busy);
  queue.Push(Alarm(0));
  EXPECT_EQ(busy, 0);
  while (queue.Count() < 5000) queue.Push(Alarm(0));
  EXPECT_EQ(busy, 0);
  queue.Push(Alarm(0));  // 5001
  EXPECT_EQ(busy, 1);
  while (queue.Count() > 4999) queue.Pop();
  EXPECT_EQ(busy, 1);
  while (queue.Count() > 500) queue.Pop();
  EXPECT_EQ(busy, 1);
  queue.Pop();  // 499
  EXPECT_EQ(busy, 0);
  queue.Push(Alarm(0));
  queue.SetBusyMarker(nullptr);
  EXPECT_EQ(queue.Clear(), 500);
}
