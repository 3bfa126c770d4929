/*
 * Exercises the connection state, the per-channel send and receive queues, the answer lists, the
 * payload lists and the packet handler thread, mostly by direct calls without a socket. In the
 * queue tests the send operations fill the send queue and TakeNextToSend empties it in the
 * transport's place. DeliverReceived and OfferReceived stand for the receiving side: answers go to
 * the holder registered under their identifier, one-way packets and requests to the receive queue.
 * The overflow numbers share one rule: with a limit of 256 a queue still takes its 257th entry, so
 * the 258th is the first to overflow. Tests that free a blocked writer first poll until it counts
 * as waiting.
 */
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "framework/comm/answer_list.h"
#include "framework/comm/buffer_queue.h"
#include "framework/comm/comm_exceptions.h"
#include "framework/comm/connection_state.h"
#include "framework/comm/packet_handler_thread.h"
#include "framework/comm/payload_compression.h"
#include "framework/comm/tcp_socket.h"
#include "framework/comm/tests/channel_support.h"
#include "framework/comm/tests/socket_pair.h"

namespace Zantor {
namespace {

using channel_test::Eventually;
using channel_test::NewBuffer;
using channel_test::NewQueue;
using channel_test::NewState;

// The attribute's value in an XML text, or "" without it.
std::string Attribute(const std::string& text, const std::string& name) {
  // The leading space makes the name match as a whole: "size" finds size="4" but not the end of
  // answerlistsize="1". The first match in the text wins, so nested elements with the same
  // attribute are not told apart.
  const std::string key = " " + name + "=\"";
  const size_t at = text.find(key);
  if (at == std::string::npos) return {};
  const size_t start = at + key.size();
  // The length runs up to the closing quote. Without one, find returns npos, the difference is
  // larger than the rest of the text, and substr cuts it to what is left.
  return text.substr(start, text.find('"', start) - start);
}

// ---- Connection state ----

TEST(ConnectionStateTest, TextsEventAndNotifications) {
  // The state starts at 0, which reads as BeforeConnection, and its cipher state starts without an
  // algorithm.
  ReferencePointer<ConnectionState> state(new ConnectionState(nullptr, nullptr));
  EXPECT_EQ(state->State(), 0);
  EXPECT_EQ(state->GetStateText(), "<connectionstate currentstate=\"BeforeConnection\"/>");
  EXPECT_EQ(state->GetCipherState()->Algorithm(), kCryptNone);
  // A manual-reset event stays set until Reset, so each IsSet below tells whether a notification
  // came since the last Reset.
  compat::Event notified(compat::EventReset::kManual);
  state->GetNotificationList()->Add(&notified);

  state->SetState(ConnectionState::kConnected);
  EXPECT_TRUE(notified.IsSet());
  EXPECT_FALSE(state->ConnectionEvent().IsSet());
  notified.Reset();
  // Set by hand so that the next call can show its effect: SetState(kConnected) resets the event
  // even when the value does not change, while listeners hear of real changes.
  state->ConnectionEvent().Set();
  state->SetState(ConnectionState::kConnected);  // the same value: no notification, event reset again
  EXPECT_FALSE(notified.IsSet());
  EXPECT_FALSE(state->ConnectionEvent().IsSet());

  // Disconnecting sets the connection event, the reverse of connecting, so whoever waits on it
  // wakes up. The shared state carries the same value, 3.
  state->SetState(ConnectionState::kDisconnected);
  EXPECT_TRUE(notified.IsSet());
  EXPECT_TRUE(state->ConnectionEvent().IsSet());
  EXPECT_EQ(state->GetSharedState()->Value().load(), 3);
  // A value without a name is stored all the same and reads as Unknown. The connection event stays
  // set, as 7 is not the connected state.
  state->SetState(7);
  EXPECT_EQ(state->GetStateText(), "<connectionstate currentstate=\"Unknown\"/>");
  EXPECT_TRUE(state->ConnectionEvent().IsSet());
}

// Ownership moves from the accepted request to the SocketReference. The request is released before
// the socket is used, so the transfer of the three bytes proves that the socket outlived it.
TEST_F(SocketPairTest, SocketReferenceTakesTheAcceptedSocketOver) {
  ReferencePointer<SocketReference> reference(new SocketReference(*result_.request));
  result_.request.Release();  // the request no longer frees the socket
  std::shared_ptr<TCPAsyncSocket> socket = reference->GetSocket();
  // One count belongs to the reference object and one to the local pointer, which shows that
  // GetSocket shares the socket and does not give it up.
  EXPECT_EQ(socket.use_count(), 2);
  socket->SendAll("abc", 3);
  char bytes[3];
  client_.ReceiveAll(bytes, 3);
  // The received bytes carry no terminating zero, so the string is built with an explicit length.
  EXPECT_EQ(std::string(bytes, 3), "abc");
}

// ---- Buffer queue: overflow ----

// Fills the send queue with one-way packets of identifier 0.
void SendPlain(BufferQueue& queue, int count) {
  // The first byte is the low byte of the send's index, so it wraps: send 256 carries 0 again. The
  // -1 is the payload type, and false leaves the packet with identifier 0, which the plain one-way
  // filter matches.
  for (int i = 0; i < count; ++i) queue.Send(NewBuffer({static_cast<uint8_t>(i)}), -1, false);
}

// One overflow mode with a drop filter, and the counters expected once 257 sends have filled the
// queue and one more has overflowed it.
struct OverflowCase {
  int32_t mode;
  int32_t filter;
  size_t size;  // after 258 sends
  // Dropped counts what the overflow cost, a rejected new entry included. Removed counts entries
  // taken out one at a time, so emptying the whole queue gives 257 dropped but 0 removed.
  uint32_t dropped;
  uint32_t removed;
};

class OverflowTest : public ::testing::TestWithParam<OverflowCase> {};

// "DropOldest_PlainOneWay": the mode and the filter of the case (also its name).
void PrintTo(const OverflowCase& c, std::ostream* out) {
  // Both tables are indexed by the numeric value of the constants, so their order has to follow
  // it: 1 is DropOldest, 5 is Refuse. A mode or filter outside the tables would read past their
  // end.
  static const char* const kModes[] = {"WaitForSpace", "DropOldest", "DropNewest", "DropAll", "Reject", "Refuse"};
  static const char* const kFilters[] = {"FlaggedOneWay", "PlainOneWay", "AnyEntry"};
  *out << kModes[c.mode] << '_' << kFilters[c.filter];
}

// Sends 257 packets that still fit and checks that nothing was lost, then sends one more. That
// split ties every changed counter to the 258th send alone.
TEST_P(OverflowTest, TheTwoHundredFiftyEighthSend) {
  const OverflowCase& c = GetParam();
  auto queue = NewQueue(NewState());
  queue->SetOverflowMode(kSendQueue, c.mode);
  queue->SetDropFilter(kSendQueue, c.filter);
  BufferQueue::Queue& send = queue->SendQueue();
  SendPlain(*queue, 257);
  EXPECT_EQ(send.Size(), 257u);
  EXPECT_EQ(send.Dropped(), 0u);
  SendPlain(*queue, 1);
  EXPECT_EQ(send.Size(), c.size);
  EXPECT_EQ(send.Dropped(), c.dropped);
  EXPECT_EQ(send.Removed(), c.removed);
  // Rejecting turns the new entry away before it is inserted, so the count stays at 257. The other
  // modes in the list make room first and then insert, which gives 258.
  EXPECT_EQ(send.Inserted(), c.mode == BufferQueue::kReject ? 257u : 258u);
  const std::string text = send.GetStatistics();
  // Overflow losses show up under dropped and leave payloaddrops at 0; that second counter belongs
  // to the payload insert callback.
  EXPECT_NE(text.find(" payloaddrops=\"0\" dropped=\"" + std::to_string(c.dropped) + "\">"), std::string::npos)
      << text;
}

// Dropping the oldest or the newest queued entry gives 257 - 1 + 1 = 257 entries, dropping all
// gives 257 - 257 + 1 = 1. Both filters agree for DropAll because every queued packet is a plain
// one-way. The modes that wait or throw have tests of their own, as the extra send would not
// simply return. The printed case becomes the test name, so each pair of mode and filter may
// appear once.
INSTANTIATE_TEST_SUITE_P(Modes, OverflowTest,
                         ::testing::Values(OverflowCase{BufferQueue::kDropOldest, BufferQueue::kPlainOneWay, 257, 1, 1},
                                           OverflowCase{BufferQueue::kDropNewest, BufferQueue::kPlainOneWay, 257, 1, 1},
                                           OverflowCase{BufferQueue::kDropAll, BufferQueue::kAnyEntry, 1, 257, 0},
                                           OverflowCase{BufferQueue::kDropAll, BufferQueue::kPlainOneWay, 1, 257, 0},
                                           OverflowCase{BufferQueue::kReject, BufferQueue::kPlainOneWay, 257, 1, 0}),
                         ::testing::PrintToStringParamName());

// Sends 1 + 400 = 401 entries into a queue that holds 257, so 401 - 257 = 144 are dropped. The
// flagged packet is the oldest, yet it survives since the filter does not match it; the plain
// packets 0 to 143 go, and 144 is the first one left.
TEST(BufferQueueTest, DefaultsDropTheOldestAndNeverHoldMoreThan257) {
  auto queue = NewQueue(NewState());
  EXPECT_EQ(queue->GetQueueLimit(kSendQueue), 256u);
  EXPECT_EQ(queue->GetOverflowMode(kSendQueue), 1);
  EXPECT_EQ(queue->GetDropFilter(kSendQueue), 1);
  queue->Send(NewBuffer({0xAA}), -1, true);  // identifier 5: never dropped by filter 1
  for (int i = 0; i < 400; ++i) {
    queue->Send(NewBuffer({static_cast<uint8_t>(i)}), -1, false);
    // Checked after each send, so that the bound holds throughout and not just at the end.
    ASSERT_LE(queue->SendQueue().Size(), 257u);
  }
  EXPECT_EQ(queue->SendQueue().Dropped(), 144u);
  QueueEntryInfo info;
  Buffer::PtrType buffer;
  ASSERT_TRUE(queue->TakeNextToSend(info, buffer));
  EXPECT_EQ(info.request_id, 5u);
  ASSERT_TRUE(queue->TakeNextToSend(info, buffer));
  EXPECT_EQ(info.request_id, 0u);
  EXPECT_EQ(buffer->Data()[0], static_cast<uint8_t>(144));  // the oldest 144 went
}

// Refusing differs from rejecting: the sender gets an exception, and no counter moves, not even
// dropped. Comparing the whole statistics text before and after covers all counters and entries at
// once.
TEST(BufferQueueTest, ModeFiveRefusesAndLeavesTheQueueUnchanged) {
  auto queue = NewQueue(NewState());
  queue->SetOverflowMode(kSendQueue, BufferQueue::kRefuse);
  SendPlain(*queue, 257);
  const std::string before = queue->GetStatistics();
  try {
    queue->Send(NewBuffer({1}), -1, false);
    FAIL() << "no exception";
  } catch (const CommunicationQueueFull& e) {
    EXPECT_STREQ(e.what(), "Queue full");
    EXPECT_EQ(e.ErrorCode(), 1);
    EXPECT_EQ(e.ClassValue(), 7);
  }
  EXPECT_EQ(queue->GetStatistics(), before);
  EXPECT_EQ(queue->SendQueue().Size(), 257u);
}

// Both ways a writer blocked on a full queue of filter 0 gets out.
class BlockedWriterTest : public ::testing::TestWithParam<bool> {};

// The overflow mode stays at its default, drop the oldest. Since filter 0 matches none of the 257
// plain packets, there is nothing to drop, and the writer has to wait for room.
TEST_P(BlockedWriterTest, IsReleased) {
  const bool by_close = GetParam();
  auto queue = NewQueue(NewState());
  queue->SetDropFilter(kSendQueue, BufferQueue::kFlaggedOneWay);
  SendPlain(*queue, 257);
  std::atomic<bool> done{false};
  std::thread writer([&] {
    try {
      // Close may end this send with an exception. It is swallowed here because an exception that
      // leaves a thread's function ends the whole process; the test cares just that the call
      // returns.
      queue->Send(NewBuffer({9}), -1, false);
    } catch (...) {
    }
    done = true;
  });
  // Without this wait the take or the close could run before the writer blocks, and the test would
  // pass without having woken anyone.
  ASSERT_TRUE(Eventually([&] { return queue->SendQueue().WaitingWriters() == 1; }));
  EXPECT_FALSE(done.load());
  if (by_close) {
    queue->Close();
  } else {
    QueueEntryInfo info;
    Buffer::PtrType buffer;
    // One take brings the queue from 257 to 256 entries, which is room enough for the waiting
    // packet.
    ASSERT_TRUE(queue->TakeNextToSend(info, buffer));
  }
  EXPECT_TRUE(Eventually([&] { return done.load(); }));
  writer.join();
  // Waiting costs no entry, whichever way the writer got out.
  EXPECT_EQ(queue->SendQueue().Dropped(), 0u);
}

// The value false releases the writer by a take, true by Close.
INSTANTIATE_TEST_SUITE_P(ByReaderOrClose, BlockedWriterTest, ::testing::Bool(), ::testing::PrintToStringParamName());

// Closes just the send queue, through Clear(true), while the connection stays connected. Sends
// therefore do not throw here: they return quietly without inserting, which is also why the writer
// thread needs no catch.
TEST(BufferQueueTest, ClosedQueueWithoutAlwaysAcceptRefusesAndReleasesWriters) {
  auto queue = NewQueue(NewState());
  queue->SetOverflowMode(kSendQueue, BufferQueue::kWaitForSpace);
  queue->SetDropFilter(kSendQueue, BufferQueue::kFlaggedOneWay);
  queue->SetAlwaysAccept(false, kBothQueues);
  SendPlain(*queue, 257);
  std::thread writer([&] { queue->Send(NewBuffer({9}), -1, false); });
  ASSERT_TRUE(Eventually([&] { return queue->SendQueue().WaitingWriters() == 1; }));
  EXPECT_EQ(queue->SendQueue().Clear(true), 0u);  // filter 0 removes nothing, the close still wakes
  writer.join();
  // The released writer did not get its packet in: 257 is the count from before it blocked.
  EXPECT_EQ(queue->SendQueue().Inserted(), 257u);
  QueueEntryInfo info;
  Buffer::PtrType buffer;
  // Clear took nothing out, yet the closed queue hands out no entry either.
  EXPECT_FALSE(queue->TakeNextToSend(info, buffer));
  queue->Send(NewBuffer({1}), -1, false);
  EXPECT_EQ(queue->SendQueue().Inserted(), 257u);
}

// What the communication thread queues never waits: its own answers go past
// the limit; a received request that finds no room is handed back and the
// thread waits as a writer for the space event.
TEST(BufferQueueTest, TheCommunicationThreadNeverWaitsForRoom) {
  auto queue = NewQueue(NewState());
  // 600 answers pass the limit of 256 with no drop and no wait, unlike the ordinary sends.
  for (uint64_t id = 1; id <= 600; ++id) queue->SendChannelAnswer(NewBuffer({1}), id);
  EXPECT_EQ(queue->SendQueue().Size(), 600u);
  EXPECT_EQ(queue->SendQueue().Dropped(), 0u);

  BufferQueue::Queue& receive = queue->ReceiveQueue();
  // Each request has its own identifier and a nonzero packet type, so the default filter finds no
  // entry to drop and the full queue can make no room by itself.
  auto request = [](uint64_t id) {
    Buffer::PtrType buffer = NewBuffer({2});
    buffer->SetContentId(id);
    return buffer;
  };
  for (uint64_t id = 1; id <= 257; ++id) ASSERT_TRUE(queue->OfferReceived(request(id), PacketType::Request, -1));
  // A refused offer returns at once but leaves the caller registered as a waiting writer. That
  // registration is what makes the next take set the space event, and the caller has to end it
  // with EndWait.
  EXPECT_FALSE(queue->OfferReceived(request(258), PacketType::Request, -1));
  EXPECT_EQ(receive.Size(), 257u);
  EXPECT_EQ(receive.WaitingWriters(), 1);
  EXPECT_FALSE(receive.SpaceEvent().IsSet());
  Buffer::PtrType taken;
  ASSERT_TRUE(queue->TakeNextReceived(taken));
  EXPECT_TRUE(receive.SpaceEvent().IsSet());
  // Ends the registration of the refused offer before the retry. The retry succeeds with 256
  // entries queued and registers nothing, so the count of writers ends at 0.
  receive.EndWait();
  EXPECT_TRUE(queue->OfferReceived(request(258), PacketType::Request, -1));
  EXPECT_EQ(receive.Size(), 257u);
  EXPECT_EQ(receive.WaitingWriters(), 0);
}

// ---- Buffer queue: sending and receiving ----

TEST(BufferQueueTest, SendsWhileNotConnectedThrowConnectionLost) {
  auto state = NewState(ConnectionState::kDisconnected);
  auto queue = NewQueue(state);
  ReferencePointer<BufferAnswer> answer;
  // Each send operation is listed, with two odd arguments: SendAnswer with identifier 0, which
  // does nothing on a live connection, and SendAsyncRequest without a parent request. Both must
  // still report the lost connection, so the state check has to come before any look at the
  // arguments.
  const std::function<void()> sends[] = {
      [&] { queue->Send(NewBuffer(), 3, false); },
      [&] { queue->SendCompressed(NewBuffer(), 3, true); },
      [&] { queue->SendRequest(answer, NewBuffer()); },
      [&] { queue->SendRequestCompressed(answer, NewBuffer()); },
      [&] { queue->SendAnswer(NewBuffer(), 7); },
      [&] { queue->SendAnswer(NewBuffer(), 0); },
      [&] { queue->SendAsyncAnswer(NewBuffer(), 7); },
      [&] { queue->SendAsyncRequest(answer, nullptr, NewBuffer()); },
  };
  for (const auto& send : sends) {
    try {
      send();
      ADD_FAILURE() << "no exception";
    } catch (const CommunicationConnectionLost& e) {
      EXPECT_STREQ(e.what(), "Connection lost");
      EXPECT_EQ(e.ErrorCode(), 0);
      EXPECT_EQ(e.ClassValue(), 7);
      EXPECT_EQ(e.Description(), "");
    }
  }
  // The check also comes before the queueing and before the registration of an answer, so a failed
  // send leaves nothing behind.
  EXPECT_EQ(queue->SendQueue().Size(), 0u);
  EXPECT_EQ(queue->Answers().Size(), 0u);
}

// Queues one packet of each kind and reads them back in the order of sending. SendAnswer with
// identifier 0 has no row in the expected list, so a stray packet from it would shift all later
// rows.
TEST(BufferQueueTest, PacketTypesAndIdentifiersOfTheSendOperations) {
  auto queue = NewQueue(NewState());
  ReferencePointer<BufferAnswer> first, second, async;
  queue->Send(NewBuffer(), 12, true);
  queue->Send(NewBuffer(), 13, false);
  queue->SendAnswer(NewBuffer(), 0);  // nothing
  queue->SendAnswer(NewBuffer(), 77);
  queue->SendAsyncAnswer(NewBuffer(), 78);
  queue->SendRequest(first, NewBuffer());
  queue->SendRequest(second, NewBuffer());
  queue->SendAsyncRequest(async, first, NewBuffer());
  const uint64_t first_id = first->Record()->ContentId();
  const uint64_t second_id = second->Record()->ContentId();
  EXPECT_LT(first_id, second_id);
  // Request identifiers stay within the low 32 bits here.
  EXPECT_EQ(second_id >> 32, 0u);
  // Columns are identifier, packet type and payload type. A one-way packet carries 5 when flagged
  // and 0 when plain; an async request reuses the identifier of its parent, so first_id appears
  // twice.
  const std::vector<std::tuple<uint64_t, int32_t, int32_t>> expected = {
      {5, PacketType::OneWay, 12},         {0, PacketType::OneWay, 13},
      {77, PacketType::Answer, -1},        {78, PacketType::AsyncAnswer, -1},
      {first_id, PacketType::Request, -1}, {second_id, PacketType::Request, -1},
      {first_id, PacketType::AsyncRequest, -1}};
  for (const auto& [id, type, payload] : expected) {
    QueueEntryInfo info;
    Buffer::PtrType buffer;
    ASSERT_TRUE(queue->TakeNextToSend(info, buffer));
    EXPECT_EQ(info.request_id, id);
    EXPECT_EQ(info.packet_type, type);
    EXPECT_EQ(info.payload_type, payload);
  }
  // Two requests are registered in one list and the async request in the other, so a shared
  // identifier causes no clash.
  EXPECT_EQ(queue->Answers().Size(), 2u);
  EXPECT_EQ(queue->AsyncAnswers().Size(), 1u);
}

// A received answer as the wire delivers it.
Buffer::PtrType Received(int32_t packet_type, uint64_t id, std::initializer_list<uint8_t> bytes = {}) {
  Buffer::PtrType buffer = NewBuffer(bytes);
  buffer->SetContentId(id);
  buffer->Communication().packet_type = packet_type;
  return buffer;
}

// Follows one request and one async request with the same identifier through delivery, a second
// answer and the end of the holder.
TEST(BufferQueueTest, ReceivedAnswersFindTheirRequests) {
  auto queue = NewQueue(NewState());
  ReferencePointer<BufferAnswer> request, async;
  queue->SendRequest(request, NewBuffer());
  const uint64_t id = request->Record()->ContentId();
  queue->SendAsyncRequest(async, request, NewBuffer());

  const std::string before = queue->Answers().GetStatistics();
  // An identifier that no one registered is turned down and leaves the counters alone; the offset
  // of 1000 keeps clear of the one in use.
  EXPECT_FALSE(queue->DeliverReceived(Received(PacketType::Answer, id + 1000), PacketType::Answer, -1));
  EXPECT_EQ(queue->Answers().GetStatistics(), before);
  EXPECT_FALSE(queue->DeliverReceived(Received(PacketType::AsyncAnswer, id + 1000), PacketType::AsyncAnswer, -1));

  EXPECT_TRUE(queue->DeliverReceived(Received(PacketType::Answer, id, {1}), PacketType::Answer, -1));
  EXPECT_EQ(request->State(), BufferHolder::kAnswered);
  EXPECT_TRUE(request->Wait(0));
  EXPECT_EQ(request->GetAnswerBuffer()->Data()[0], 1);
  // A second answer to the same request is accepted and replaces the first. The registration stays
  // in place, so the statistics show one inserted but two answered.
  EXPECT_TRUE(queue->DeliverReceived(Received(PacketType::Answer, id, {2}), PacketType::Answer, -1));
  EXPECT_EQ(request->GetAnswerBuffer()->Data()[0], 2);
  EXPECT_EQ(queue->Answers().GetStatistics(),
            "<answerlist answerlistsize=\"1\" terminationflag=\"0\" inserted=\"1\" removed=\"0\" answered=\"2\"/>");
  // Two ordinary answers with the same identifier have not touched the async holder, since the
  // packet type selects the list that is searched.
  EXPECT_EQ(async->State(), BufferHolder::kPending);
  EXPECT_TRUE(queue->DeliverReceived(Received(PacketType::AsyncAnswer, id), PacketType::AsyncAnswer, -1));
  EXPECT_EQ(async->State(), BufferHolder::kAnswered);

  request.Release();  // the registration ends with the holder
  // The async holder made from this request still exists, but it does not keep the request's
  // registration alive.
  EXPECT_FALSE(queue->DeliverReceived(Received(PacketType::Answer, id), PacketType::Answer, -1));
  EXPECT_EQ(Attribute(queue->Answers().GetStatistics(), "removed"), "1");

  EXPECT_TRUE(queue->DeliverReceived(Received(PacketType::OneWay, 5, {3}), PacketType::OneWay, 44));
  EXPECT_TRUE(queue->DeliverReceived(Received(PacketType::Request, 9), PacketType::Request, -1));
  Buffer::PtrType taken;
  ASSERT_TRUE(queue->TakeNextReceived(taken));
  EXPECT_EQ(taken->Data()[0], 3);
  EXPECT_EQ(Attribute(queue->ReceiveQueue().GetStatistics(), "inserted"), "2");
  // Two packets went in and one was taken, so the event stays set for the request that is left.
  EXPECT_TRUE(queue->GetEventHandle(0)->IsSet());
}

// Close treats the two directions differently: the unsent packet is discarded, while the three
// received ones can still be read in order although the receive queue is closed.
TEST(BufferQueueTest, WhatArrivedBeforeTheCloseStaysForTheReader) {
  auto queue = NewQueue(NewState());
  BufferQueue::Queue& receive = queue->ReceiveQueue();
  receive.SetOverflowMode(BufferQueue::kWaitForSpace);
  for (uint8_t value = 1; value <= 3; ++value) {
    ASSERT_TRUE(queue->DeliverReceived(NewBuffer({value}), PacketType::OneWay, -1));
  }
  queue->Send(NewBuffer({9}), -1, false);
  queue->Close();
  EXPECT_TRUE(receive.Closed());
  EXPECT_TRUE(receive.ClosedEvent().IsSet()) << "a writer waiting for room is released";
  EXPECT_EQ(queue->SendQueue().Size(), 0u);
  std::vector<uint8_t> taken;
  Buffer::PtrType buffer;
  while (queue->TakeNextReceived(buffer)) taken.push_back(buffer->Data()[0]);
  EXPECT_EQ(taken, (std::vector<uint8_t>{1, 2, 3}));
}

TEST(BufferQueueTest, CloseWakesEveryWaiterWithStateThree) {
  auto state = NewState();
  auto queue = NewQueue(state);
  std::vector<ReferencePointer<BufferAnswer>> answers(3);
  for (auto& answer : answers) queue->SendRequest(answer, NewBuffer());
  std::atomic<int> terminated{0};
  std::vector<std::thread> waiters;
  for (auto& answer : answers) {
    // The holder is captured by value, so each thread has a reference of its own. A thread may
    // reach Wait before or after Close; termination is lasting, so both orders end the wait.
    waiters.emplace_back([&terminated, answer] {
      answer->Wait(compat::kInfinite);
      if (answer->State() == BufferHolder::kTerminated) ++terminated;
    });
  }
  queue->Close();
  for (auto& waiter : waiters) waiter.join();
  EXPECT_EQ(terminated.load(), 3);
  EXPECT_EQ(state->State(), ConnectionState::kDisconnected);
  EXPECT_EQ(Attribute(queue->Answers().GetStatistics(), "terminationflag"), "1");
  // Close has already terminated the three holders, so a second call finds none and returns 0.
  EXPECT_EQ(queue->Answers().Terminate(), 0u);
  // A registration after the termination is still answered.
  AnswerList& list = queue->Answers();
  ReferencePointer<BufferAnswer> late;
  uint64_t id = 0;
  list.Insert(late, id, 0, 0, false);
  EXPECT_TRUE(list.Deliver(Received(PacketType::Answer, id), id));
}

// Insert fills in both the holder and the identifier. Terminate returns the number of holders it
// ended, 2 here, and a wait on such a holder returns true at once, so callers must look at the
// state to tell it from an answer.
TEST(AnswerListTest, IdentifiersIncreaseAndHolderKeepsTheCommand) {
  ReferencePointer<AnswerList> list(new AnswerList);
  ReferencePointer<BufferAnswer> plain, compressed;
  uint64_t plain_id = 0, compressed_id = 0;
  list->Insert(plain, plain_id, 3, 4, false);
  list->Insert(compressed, compressed_id, 0, 0, true);
  EXPECT_GT(compressed_id, plain_id);
  EXPECT_EQ(plain_id >> 32, 0u);
  EXPECT_EQ(plain->Record()->ContentId(), plain_id);
  EXPECT_EQ(plain->CommandGroup(), 3);
  EXPECT_EQ(plain->Command(), 4u);
  EXPECT_EQ(list->Terminate(), 2u);
  EXPECT_EQ(plain->State(), BufferHolder::kTerminated);
  EXPECT_TRUE(plain->Wait(0));
}

// ---- Settings ----

TEST(BufferQueueTest, SettingsSelectTheirQueue) {
  auto queue = NewQueue(NewState());
  // The receive queue does not take the refusing mode through this setter: the call is ignored and
  // the default, 1, stays.
  queue->SetOverflowMode(kReceiveQueue, BufferQueue::kRefuse);
  EXPECT_EQ(queue->GetOverflowMode(kReceiveQueue), 1);
  queue->SetOverflowMode(kSendQueue, BufferQueue::kRefuse);
  EXPECT_EQ(queue->GetOverflowMode(kSendQueue), 5);
  // A limit has to name one queue; for both at once the call changes nothing. SetAlwaysAccept and
  // its getter do take both.
  queue->SetQueueLimit(kBothQueues, 3);
  EXPECT_EQ(queue->GetQueueLimit(kSendQueue), 256u);
  EXPECT_EQ(queue->GetQueueLimit(kReceiveQueue), 256u);
  queue->SetQueueLimit(kReceiveQueue, 3);
  EXPECT_EQ(queue->GetQueueLimit(9), 3u);  // getters: any other value is the receive queue
  EXPECT_TRUE(queue->GetAlwaysAccept(kBothQueues));
  queue->SetAlwaysAccept(false, kReceiveQueue);
  EXPECT_TRUE(queue->GetAlwaysAccept(kSendQueue));
  // For both queues the getter says true when each of them accepts, so switching off the receive
  // queue is enough to make it false.
  EXPECT_FALSE(queue->GetAlwaysAccept(kBothQueues));
  EXPECT_FALSE(queue->IsCompressionActive());
  queue->ActivateCompression();
  queue->ActivateCompression();
  EXPECT_TRUE(queue->IsCompressionActive());
  EXPECT_EQ(queue->GetLogicalChannel(), 0);
  EXPECT_EQ(queue->GetReceiver(), -1);
  EXPECT_EQ(queue->GetOwnerKey(), 1u);
  EXPECT_EQ(queue->GetName(), u"test");

  queue->Send(NewBuffer(), -1, true);
  queue->Send(NewBuffer(), -1, false);
  queue->Send(NewBuffer(), -1, false);
  // ClearQueue goes through the drop filter of the queue and returns how many entries it took out:
  // the two plain packets go, and the flagged one stays until the filter is changed.
  EXPECT_EQ(queue->ClearQueue(kSendQueue), 2u);  // filter 1: identifier 0 only
  queue->SetDropFilter(kSendQueue, BufferQueue::kFlaggedOneWay);
  EXPECT_EQ(queue->ClearQueue(kSendQueue), 1u);
  queue->Send(NewBuffer(), -1, false);  // the queue stays open
  EXPECT_EQ(queue->SendQueue().Size(), 1u);
}

TEST(BufferQueueTest, CompressingSendsCopyLargePayloadsOnly) {
  auto queue = NewQueue(NewState());
  Buffer::PtrType big = NewBuffer();
  // 500 equal bytes are large enough to be compressed and shrink well, unlike the three bytes sent
  // further down.
  for (int i = 0; i < 500; ++i) big->AppendUInt8(0);
  queue->SendCompressed(big, -1, false);  // switch off: sent as it is
  queue->ActivateCompression();
  // The same buffer is already queued from the send before, so compressing it in place would also
  // alter that packet. A compressed send therefore works on a copy.
  queue->SendCompressed(big, -1, false);
  queue->SendCompressed(NewBuffer({1, 2, 3}), -1, false);
  ReferencePointer<BufferAnswer> answer;
  queue->SendRequestCompressed(answer, big);
  EXPECT_EQ(big->DataSize(), 500u);  // the caller's buffer is never changed
  EXPECT_EQ(big->Communication().flags, 0u);
  const bool compressed[] = {false, true, false, true};
  for (bool expected : compressed) {
    QueueEntryInfo info;
    Buffer::PtrType buffer;
    ASSERT_TRUE(queue->TakeNextToSend(info, buffer));
    EXPECT_EQ((buffer->Communication().flags & BufferCommunication::kCompressed) != 0, expected);
    // Just the first packet is the caller's own buffer: it is uncompressed and 500 bytes long. The
    // second and fourth are compressed copies, and the third is the small buffer, excluded by its
    // size.
    EXPECT_EQ(buffer.Get() == big.Get(), !expected && buffer->DataSize() == 500);
  }
}

// ---- Payload lists ----

class FixedAnswerCallback : public ReferenceBaseClass<>, public IPayloadInsertCallback {
 public:
  explicit FixedAnswerCallback(int32_t answer) : answer_(answer) {}
  int32_t OnPayloadInsert(IPayloadQueue& queue, const Buffer::PtrType&, int32_t payload_type) override {
    // Counts the payload type from inside the callback. In the test below two entries of type 8
    // are queued by then, so a result of 2 shows that the callback runs before the new entry is
    // registered.
    seen_ = queue.CountPayload(payload_type);
    return answer_;
  }
  int32_t answer_;
  uint32_t seen_ = 0;
};

// The answer decides what happens to the queue {1, 2, 3} when 4 arrives. Buffer 1 has payload type
// 7, the others 8. Answer 0 inserts; 1 drops the oldest entry of the queue; 2 turns the new one
// away; 3 does both; 4 drops the oldest entry of the new one's type, which is 2.
struct CallbackCase {
  int32_t answer;
  std::vector<uint8_t> left;  // first bytes of the queued buffers, oldest first
  // Answer 3 loses two buffers, 1 and 4, but the counter expected for it is 1.
  uint32_t payload_drops;
};

void PrintTo(const CallbackCase& c, std::ostream* out) { *out << "answer " << c.answer; }

class InsertCallbackTest : public ::testing::TestWithParam<CallbackCase> {};

TEST_P(InsertCallbackTest, AnswerSteersTheInsert) {
  const CallbackCase& c = GetParam();
  auto queue = NewQueue(NewState());
  queue->Send(NewBuffer({1}), 7, false);
  queue->Send(NewBuffer({2}), 8, false);
  queue->Send(NewBuffer({3}), 8, false);
  ReferencePointer<FixedAnswerCallback> callback(new FixedAnswerCallback(c.answer));
  queue->GetPayloadQueue(kSendQueue)->SetInsertCallback(callback.Get());
  queue->Send(NewBuffer({4}), 8, false);
  EXPECT_EQ(callback->seen_, 2u);
  EXPECT_EQ(queue->SendQueue().PayloadDrops(), c.payload_drops);
  std::vector<uint8_t> left;
  QueueEntryInfo info;
  Buffer::PtrType buffer;
  while (queue->TakeNextToSend(info, buffer)) left.push_back(buffer->Data()[0]);
  EXPECT_EQ(left, c.left);
  EXPECT_EQ(queue->GetPayloadQueue(kSendQueue)->CountPayload(8), 0u);  // taken entries leave the list
}

INSTANTIATE_TEST_SUITE_P(Answers, InsertCallbackTest,
                         ::testing::Values(CallbackCase{0, {1, 2, 3, 4}, 0}, CallbackCase{1, {2, 3, 4}, 1},
                                           CallbackCase{2, {1, 2, 3}, 1}, CallbackCase{3, {2, 3}, 1},
                                           CallbackCase{4, {1, 3, 4}, 1}),
                         [](const ::testing::TestParamInfo<CallbackCase>& info) {
                           // Test names may hold letters, digits and underscores, so the printed
                           // form with its space cannot serve as the name.
                           return "Answer" + std::to_string(info.param.answer);
                         });

// Erases the buffers whose first byte is even.
class EvenVisitor : public IPayloadVisitor {
 public:
  // Returning 1 erases the visited buffer, 0 keeps it.
  int32_t Visit(const Buffer::PtrType& buffer, int32_t) override { return buffer->Data()[0] % 2 == 0 ? 1 : 0; }
};

TEST(PayloadListTest, VisitsCountsAndErasures) {
  auto queue = NewQueue(NewState());
  // Buffers 1 to 4 share payload type 10, while 5 to 8 get 25 to 28, one type each. The numbers
  // behind the calls below name the buffers that each call erases.
  for (uint8_t i = 1; i <= 8; ++i) queue->Send(NewBuffer({i}), i <= 4 ? 10 : 20 + i, false);
  queue->Send(NewBuffer({9}), -1, false);
  ReferencePointer<IPayloadQueue> payloads = queue->GetPayloadQueue(kSendQueue);
  EXPECT_EQ(payloads->CountPayload(10), 4u);
  EvenVisitor even;
  EXPECT_EQ(payloads->VisitPayload(even, 10), 2u);           // 2, 4
  EXPECT_EQ(payloads->VisitPayloadRange(even, 26, 25), 0u);  // empty range
  EXPECT_EQ(payloads->VisitPayloadRange(even, 25, 27), 1u);  // 6
  EXPECT_TRUE(payloads->EraseFirstPayload(10));              // 1
  EXPECT_FALSE(payloads->EraseFirstPayload(99));
  EXPECT_EQ(payloads->RemovePayload(10), 1u);  // 3
  EXPECT_EQ(queue->SendQueue().Size(), 4u);    // 5, 7, 8, 9
  const std::string text = queue->SendQueue().GetStatistics();
  // The payload list has 3 entries while the queue has 4, as buffer 9 was sent with type -1 and is
  // not listed. The text is matched in pieces because the pointer value between them changes from
  // run to run.
  EXPECT_NE(text.find("<payloadqueue size=\"3\"><entry payload=\"25\" buffersize=\"1\" bufferptr=\""), std::string::npos)
      << text;
  EXPECT_NE(text.find(" index=\"5\"><bufferinfo><buffer datasize=\"1\""), std::string::npos) << text;
  payloads->ClearPayloadList();  // registrations forgotten, entries stay
  EXPECT_EQ(payloads->CountPayload(27), 0u);
  EXPECT_EQ(queue->SendQueue().Size(), 4u);
  queue->Send(NewBuffer({10}), 30, false);
  // Works from the registrations: the list was cleared before, so it knows buffer 10 alone and
  // takes just that one, bringing the queue from 5 back to 4.
  payloads->EraseAllPayloads();
  EXPECT_EQ(queue->SendQueue().Size(), 4u);
}

TEST(BufferQueueTest, StatisticsText) {
  auto queue = NewQueue(NewState(), 4);
  queue->Send(NewBuffer({1}), 6, true);
  Buffer::PtrType taken;
  EXPECT_FALSE(queue->TakeNextReceived(taken));
  const std::string text = queue->GetStatistics();
  const std::string send_queue_text =
      "<queue size=\"1\" eventsignaled=\"1\" inserted=\"1\" removed=\"0\" payloaddrops=\"0\" dropped=\"0\">"
      "<queueentries size=\"1\"><entry id=\"5\" type=\"0\" payload=\"6\"/><payloadqueue size=\"1\">";
  // With a start position of 0, rfind can match at the beginning alone, which makes this a test of
  // the prefix.
  EXPECT_EQ(text.rfind("<bufferqueue stopeventsignaled=\"0\" logicalchannel=\"4\"><send>" + send_queue_text, 0), 0u)
      << text;
  EXPECT_NE(text.find("</send><receive><queue size=\"0\" eventsignaled=\"0\" inserted=\"0\" removed=\"0\" "
                      "payloaddrops=\"0\" dropped=\"0\"><queueentries size=\"0\"></queueentries></queue></receive>"
                      "<answer><answerlist answerlistsize=\"0\" terminationflag=\"0\" inserted=\"0\" removed=\"0\" "
                      "answered=\"0\"/></answer><cancel><answerlist "),
            std::string::npos)
      << text;
  const std::string end = "answered=\"0\"/></cancel></bufferqueue>";
  // The text ends with the cancel list, so its opening is matched above and its end here, which
  // leaves the counters between them open.
  EXPECT_EQ(text.substr(text.size() - end.size()), end);
}

// ---- Packet handler thread ----

class RecordingEntry : public ReferenceBaseClass<>, public IPacketHandlerEntry {
 public:
  // Runs on the handler thread and stays there until event 1 of the connection is set, so the
  // entry returns when the thread is asked to stop and not earlier.
  void Main(IPacketHandlerList&, IPacketHandling& connection) override {
    Record("main");
    connection.GetEventHandle(1)->Wait(compat::kInfinite);
  }
  void SetHandlerState(int32_t code) override { Record("state" + std::to_string(code)); }
  void Notify(int32_t code) override { Record("notify" + std::to_string(code)); }
  // Returns a copy taken under the lock, since the handler thread may still be adding calls while
  // the test reads them.
  std::vector<std::string> Calls() {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }

 private:
  void Record(const std::string& call) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(call);
  }
  std::mutex mutex_;
  std::vector<std::string> calls_;
};

// A handler list without channels: the thread needs one to start, but the entry's Main ignores it.
class NoChannels : public ReferenceBaseClass<>, public IPacketHandlerList {
 public:
  ReferencePointer<BufferQueue> GetChannelQueue(int32_t) override { return {}; }
  bool SendAnswerOnChannel(const Buffer::PtrType&, int32_t, uint32_t, uint32_t) override { return false; }
  bool SendAsyncAnswerOnChannel(const Buffer::PtrType&, int32_t, uint32_t, uint32_t) override { return false; }
};

TEST(PacketHandlerThreadTest, RunsTheEntryUntilStopped) {
  auto state = NewState();
  auto queue = NewQueue(state);
  ReferencePointer<RecordingEntry> entry(new RecordingEntry);
  IPacketHandlerEntry* entry_pointer = entry.Get();
  ReferencePointer<PacketHandlerThread> thread(
      new PacketHandlerThread({new NoChannels, queue.Get()}, &entry_pointer, state));
  EXPECT_EQ(thread->Name(), "PacketHandlerThread");
  EXPECT_EQ(thread->GetInfoText(),
            "<packethandlerthreadinfo><connectionstate currentstate=\"Connected\"/></packethandlerthreadinfo>");
  ASSERT_TRUE(thread->Start());
  // Three calls mean that Main has been entered, so the stop below interrupts a running body. The
  // event checked next must still be unset, or Main would have returned by itself.
  ASSERT_TRUE(Eventually([&] { return entry->Calls().size() >= 3; }));
  EXPECT_FALSE(queue->GetEventHandle(1)->IsSet());
  // WaitFor also asks the thread to stop: event 1 is unset before the call and set after it, which
  // is what lets Main return.
  EXPECT_TRUE(thread->WaitFor(20000));
  EXPECT_TRUE(queue->GetEventHandle(1)->IsSet());
  const std::vector<std::string> calls = entry->Calls();
  ASSERT_EQ(calls.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 3),
            (std::vector<std::string>{"notify1", "state1", "main"}));
  // The stop's notification may come before or after the body noticed the event.
  EXPECT_NE(std::find(calls.begin() + 3, calls.end(), "notify0"), calls.end());
  // The order after Main is fixed in one respect: state2 comes before notify2. Searching from
  // state2 onwards checks this while leaving the place of notify0 open.
  auto state2 = std::find(calls.begin(), calls.end(), "state2");
  ASSERT_NE(state2, calls.end());
  EXPECT_NE(std::find(state2, calls.end(), "notify2"), calls.end());
}

}  // namespace
}  // namespace Zantor
