/*
 * Drives the queue between logging callers and the log thread, mostly from a single thread so that
 * each step can be checked. Requests enter through Push and leave either singly through Pop or
 * through Next, which takes the whole incoming list and hands it out one by one. What Next handed
 * out keeps counting until Done reports it, and Done also releases recycled requests for reuse.
 * The event, the busy marker and the count are checked along the way.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "actiondb/log_queue.h"

namespace {
std::unique_ptr<CDB_LogQueueRec_0> Alarm(int64_t key) {
  return std::make_unique<CDB_LogQueueRec_Alarm>(TQsmNativeDateTime{}, key, 0, 0, nullptr);
}
// Only for a request that exists and is an alarm: the cast is unchecked, and the null of an empty
// queue would be dereferenced.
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
  // The peak stays after the queue has been emptied.
  EXPECT_EQ(queue.HighestCount(), 3);
  queue.Push(Alarm(4));
  EXPECT_EQ(queue.Clear(), 1);
  EXPECT_FALSE(queue.Event().IsSet());
  auto* text = static_cast<CDB_LogQueueRec_Alarm*>(Alarm(5).release());
  // A null text is stored as an empty string.
  EXPECT_EQ(text->Text, "");
  delete text;
}

TEST(LogQueue, TheBusyMarkerHasHysteresis) {
  CDB_LogQueue queue;
  // Neither of the marker's two states, so the 0 read after the first push must have been written
  // by the queue.
  int32_t busy = 7;
  queue.SetBusyMarker(&busy);
  queue.Push(Alarm(0));
  EXPECT_EQ(busy, 0);
  while (queue.Count() < 5000) queue.Push(Alarm(0));
  // Exactly 5000 is not yet busy; the marker is set by the 5001st request.
  EXPECT_EQ(busy, 0);
  queue.Push(Alarm(0));  // 5001
  EXPECT_EQ(busy, 1);
  while (queue.Count() > 4999) queue.Pop();
  EXPECT_EQ(busy, 1);
  while (queue.Count() > 500) queue.Pop();
  // Exactly 500 is still busy. Between the two limits the marker keeps its state, so it does not
  // flicker around a single threshold.
  EXPECT_EQ(busy, 1);
  queue.Pop();  // 499
  EXPECT_EQ(busy, 0);
  queue.Push(Alarm(0));
  // Detached before the variable goes out of scope, which happens before the queue is destroyed.
  queue.SetBusyMarker(nullptr);
  EXPECT_EQ(queue.Clear(), 500);
}

// The log thread takes everything queued in one step; what it took counts as
// waiting until it reports it done, and the event is set only when requests
// arrive on an empty list.
TEST(LogQueue, TheLogThreadTakesTheWholeListAndReportsWhatItWrote) {
  CDB_LogQueue queue;
  int32_t busy = 0;
  queue.SetBusyMarker(&busy);
  for (int64_t k = 1; k <= 5001; ++k) queue.Push(Alarm(k));
  EXPECT_EQ(busy, 1);
  EXPECT_TRUE(queue.Event().IsSet());
  EXPECT_EQ(KeyOf(queue.Next()), 1);
  EXPECT_FALSE(queue.Event().IsSet()) << "the incoming list was taken as a whole";
  queue.Push(Alarm(5002));
  // Set again although 5000 taken requests are still to be handed out: only the incoming list
  // decides.
  EXPECT_TRUE(queue.Event().IsSet());
  for (int64_t k = 2; k <= 4600; ++k) ASSERT_EQ(KeyOf(queue.Next()), k);
  EXPECT_EQ(queue.Count(), 5002) << "taken requests wait until they are done";
  EXPECT_EQ(busy, 1);
  queue.Done(4600);
  // 5002 less 4600 leaves 402, which is below 500, so the marker clears in the same step.
  EXPECT_EQ(queue.Count(), 402);
  EXPECT_EQ(busy, 0);
  EXPECT_EQ(KeyOf(queue.Pop()), 4601) << "the taken list comes before the incoming one";
  // Pop lowers the count itself, unlike Next, so this request must not be reported through Done
  // again.
  EXPECT_EQ(queue.Count(), 401);
  for (int64_t k = 4602; k <= 5001; ++k) ASSERT_EQ(KeyOf(queue.Next()), k);
  EXPECT_EQ(KeyOf(queue.Next()), 5002);
  EXPECT_EQ(queue.Next(), nullptr);
  // Requests 4602 to 5002, which makes 401.
  queue.Done(401);
  EXPECT_EQ(queue.Count(), 0);

  // Clear drops both lists but not what the log thread holds in its hands.
  queue.Push(Alarm(1));
  queue.Push(Alarm(2));
  auto held = queue.Next();
  queue.Push(Alarm(3));
  // Request 2 from the taken list and 3 from the incoming one. Request 1 is in held and counts
  // until it is reported.
  EXPECT_EQ(queue.Clear(), 2);
  EXPECT_EQ(queue.Count(), 1);
  queue.Done(1);
  EXPECT_EQ(queue.Count(), 0);
  EXPECT_EQ(queue.HighestCount(), 5002);
}

// TryDone never waits: while a caller holds the queue's lock (here inside its
// key hand-out) nothing is reported; afterwards the count and marker follow.
TEST(LogQueue, TryDoneReportsOnlyWhenTheLockIsFree) {
  CDB_LogQueue queue;
  int32_t busy = 0;
  queue.SetBusyMarker(&busy);
  for (int64_t k = 1; k <= 5001; ++k) queue.Push(Alarm(k));
  for (int64_t k = 1; k <= 4600; ++k) ASSERT_EQ(KeyOf(queue.Next()), k);
  std::mutex lock;
  std::condition_variable changed;
  bool inside = false, go_on = false;
  std::thread caller([&] {
    auto record = Alarm(0);
    // Taken before the record is moved. It stays valid because the move passes on only the
    // pointer, not the object.
    int64_t& key = static_cast<CDB_LogQueueRec_Alarm&>(*record).AlarmKey;
    // The key function runs under the queue's lock, so parking it here keeps that lock held for as
    // long as the test wants.
    queue.Push(std::move(record), key, [&] {
      std::unique_lock<std::mutex> guard(lock);
      inside = true;
      changed.notify_all();
      changed.wait(guard, [&] { return go_on; });
      return int64_t(5002);
    });
  });
  {
    std::unique_lock<std::mutex> guard(lock);
    // Without this wait TryDone could run before the caller holds the lock and would then succeed.
    changed.wait(guard, [&] { return inside; });
  }
  EXPECT_FALSE(queue.TryDone(4600));
  EXPECT_EQ(busy, 1);
  {
    std::lock_guard<std::mutex> guard(lock);
    go_on = true;
  }
  changed.notify_all();
  caller.join();
  // The refused report changed nothing: 5001 requests and the caller's one. The same report then
  // goes through in full.
  EXPECT_EQ(queue.Count(), 5002);
  EXPECT_TRUE(queue.TryDone(4600));
  EXPECT_EQ(queue.Count(), 402);
  EXPECT_EQ(busy, 0);
}

// A written action request comes back from NewAction once Done has handed it
// on; Assign leaves nothing of its last use. Requests with large buffers and
// alarm requests are not kept.
TEST(LogQueue, WrittenActionRequestsAreReusedWithEveryFieldSetAnew) {
  CDB_LogQueue queue;
  const uint8_t bytes[] = {1, 2, 3};
  auto first = std::make_unique<CDB_LogQueueRec_Action>(bytes, 3, 7, TQsmNativeDateTime{5, 6}, "abc", 5, 1, 9);
  first->FactsKnown = true;
  first->Facts.Sender = 4;
  // Kept only to compare addresses; the queue owns the request from the next line on.
  CDB_LogQueueRec_Action* written = first.get();
  queue.Push(std::move(first));
  queue.Push(Alarm(1));
  queue.Recycle(queue.Next());
  queue.Recycle(queue.Next());
  EXPECT_NE(queue.NewAction().get(), written) << "handed on only by Done";
  queue.Done(2);
  EXPECT_EQ(queue.Count(), 0);
  std::unique_ptr<CDB_LogQueueRec_Action> again = queue.NewAction();
  ASSERT_EQ(again.get(), written);
  // Every argument differs from the first use, and the facts set by hand above must be gone as
  // well.
  again->Assign(nullptr, 0, 8, TQsmNativeDateTime{1, 2}, nullptr, 0, 0, 0);
  EXPECT_TRUE(again->Bytes.empty());
  EXPECT_EQ(again->Text, "");
  EXPECT_EQ(again->ActionKey, 8);
  EXPECT_EQ(again->Time.Time, 1);
  EXPECT_EQ(again->AlarmKey, 0);
  EXPECT_EQ(again->AlarmKind, 0);
  EXPECT_EQ(again->ReferenceKey, 0);
  EXPECT_FALSE(again->FactsKnown);
  EXPECT_EQ(again->Facts.Sender, 0);
  EXPECT_NE(queue.NewAction().get(), nullptr) << "none left: a new one";

  // One byte above the limit for requests that are kept.
  std::vector<uint8_t> large(CDB_LogQueue::kMaxSpareBytes + 1, 1);
  auto big = std::make_unique<CDB_LogQueueRec_Action>(large.data(), int32_t(large.size()), 9, TQsmNativeDateTime{},
                                                      nullptr, 0, 0, 0);
  queue.Push(std::move(big));
  queue.Recycle(queue.Next());
  queue.Done(1);
  // Clearing a vector keeps its capacity, so a reused large request would give itself away here.
  EXPECT_EQ(queue.NewAction()->Bytes.capacity(), 0u) << "a new request, not the large one";
}

// A caller may take a written request for its next call along with its key:
// only into an empty slot, only one handed on by Done, and the key is still
// taken in queue order.
TEST(LogQueue, PushHandsAWrittenRequestToAnEmptySlot) {
  CDB_LogQueue queue;
  int64_t next = 0;
  auto next_key = [&] { return ++next; };
  auto push = [&](std::unique_ptr<CDB_LogQueueRec_Action>* slot) {
    auto record = std::make_unique<CDB_LogQueueRec_Action>(nullptr, 0, 0, TQsmNativeDateTime{}, "t", 0, 0, 0);
    // Refers to the field inside the record, so the key handed out during the push lands in the
    // request itself.
    int64_t& key = record->ActionKey;
    return queue.Push(std::move(record), key, next_key, slot);
  };
  std::unique_ptr<CDB_LogQueueRec_Action> slot;
  EXPECT_EQ(push(&slot), 1);
  EXPECT_EQ(slot, nullptr) << "nothing written yet";
  EXPECT_EQ(push(&slot), 2);
  std::unique_ptr<CDB_LogQueueRec_0> first = queue.Next();
  CDB_LogQueueRec_0* written = first.get();
  queue.Recycle(std::move(first));
  // Recycled but not yet done, so the slot must stay empty.
  EXPECT_EQ(push(&slot), 3);
  EXPECT_EQ(slot, nullptr) << "handed on only by Done";
  queue.Done(1);
  EXPECT_EQ(push(&slot), 4);
  ASSERT_EQ(slot.get(), written);
  auto kept = std::make_unique<CDB_LogQueueRec_Action>(nullptr, 0, 0, TQsmNativeDateTime{}, nullptr, 0, 0, 0);
  CDB_LogQueueRec_Action* own = kept.get();
  std::unique_ptr<CDB_LogQueueRec_0> second = queue.Next();
  // Noted to show below that this request was passed over for the filled slot and stayed with the
  // queue.
  CDB_LogQueueRec_0* written_second = second.get();
  queue.Recycle(std::move(second));
  queue.Done(1);
  slot = std::move(kept);
  EXPECT_EQ(push(&slot), 5);
  EXPECT_EQ(slot.get(), own) << "a filled slot is left as it is";
  EXPECT_EQ(queue.NewAction().get(), written_second) << "left for the next caller";
  // Keys 1 and 2 were taken above. The rest come out in push order, whatever happened to the
  // slots.
  for (int64_t k = 3; k <= 5; ++k)
    EXPECT_EQ(static_cast<CDB_LogQueueRec_Action&>(*queue.Next()).ActionKey, k);
}
