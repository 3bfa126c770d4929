// The pieces a back channel writes with gathered sends: shared telegrams
// referenced (with the recipient patched where it differs), own bytes, their
// order through partial writes, and the messages held until written.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "messages/actions/actions.h"
#include "messages/message_telegram_codec.h"
#include "messages/outgoing_frames.h"
#include "messages/shared_frame_telegram.h"

using namespace TaviAPI_Namespace;

namespace {

using Bytes = std::vector<uint8_t>;

class OutgoingFrames : public ::testing::Test {
 protected:
  void SetUp() override { InstallMessageTelegramCodec(); }
  void TearDown() override {
    for (CTaviMessage* message : m_messages) message->Release();
  }

  // An action whose telegram for recipient is kept in it; large: one that is
  // referenced, else one that is copied.
  CTaviMessage* Shared(int32_t number, int64_t recipient, bool large = false) {
    const std::string text = "text " + std::to_string(number);
    // Texts of an action are at most 500 bytes or so: three of them make a large one.
    const std::string part = text + std::string(450, 'x');
    CTaviMessage* action = large ? static_cast<CTaviMessage*>(
                                       new CActSystemSettingsChanged(part.c_str(), part.c_str(), part.c_str()))
                                 : new CActCustomAction(number, text.c_str());
    PrepareSharedTelegram(*action, recipient);
    m_messages.push_back(action);
    return action;
  }
  // What the former copy into one buffer gave for the message and recipient.
  static Bytes Copied(const CTaviMessage& message, int64_t recipient) {
    Bytes out;
    EXPECT_TRUE(AppendSharedTelegram(message, recipient, out));
    return out;
  }

  std::vector<CTaviMessage*> m_messages;
};

// A send that takes at most `room` bytes per call and at most `per_call`
// pieces, recording the pieces it was given.
struct LimitedSend {
  explicit LimitedSend(size_t most) : room(most) {}
  Bytes taken;
  size_t room;
  int32_t most_pieces = 0;
  std::vector<const uint8_t*> bases;
  int64_t operator()(const iovec* pieces, int32_t count) {
    most_pieces = std::max(most_pieces, count);
    size_t took = 0;
    for (int32_t i = 0; i < count && took < room; ++i) {
      const auto* base = static_cast<const uint8_t*>(pieces[i].iov_base);
      bases.push_back(base);
      const size_t n = std::min(pieces[i].iov_len, room - took);
      taken.insert(taken.end(), base, base + n);
      took += n;
    }
    return static_cast<int64_t>(took);
  }
};

TEST_F(OutgoingFrames, LargeSharedTelegramsAreReferencedAndHeldUntilWritten) {
  CTaviMessage* action = Shared(7, 1001, true);
  const CSharedFrame::TFrame* frame = action->GetSharedFrame().Find(SharedTelegramCommand(*action));
  ASSERT_NE(frame, nullptr);
  ASSERT_GE(frame->Size, COutgoingFrames::kReferenceFrom);
  COutgoingFrames out;
  // As made, for another recipient (patched), and with the message's own (0).
  const int64_t recipients[] = {1001, 2002, 0, 1001};
  Bytes expected;
  for (int64_t recipient : recipients) {
    ASSERT_TRUE(out.AppendShared(*action, recipient));
    const Bytes copy = Copied(*action, recipient);
    expected.insert(expected.end(), copy.begin(), copy.end());
  }
  EXPECT_EQ(out.Size(), expected.size());
  EXPECT_EQ(action->RefCount(), 1 + 4);  // one held per telegram

  LimitedSend send(1 << 20);
  ASSERT_TRUE(out.WriteOut(std::ref(send)));
  EXPECT_EQ(send.taken, expected);
  EXPECT_TRUE(out.Empty());
  EXPECT_EQ(action->RefCount(), 1);
  // The telegram's bytes were sent from the frame itself.
  const uint8_t* begin = frame->Data();
  const uint8_t* end = begin + frame->Size;
  size_t from_frame = 0;
  for (const uint8_t* base : send.bases) from_frame += base >= begin && base < end ? 1 : 0;
  EXPECT_EQ(from_frame, 1 + 2 + 2 + 1);  // whole, head and tail, head and tail, whole
}

TEST_F(OutgoingFrames, SmallSharedTelegramsAreCopiedAndHoldNothing) {
  CTaviMessage* action = Shared(6, 1001);
  COutgoingFrames out;
  Bytes expected;
  for (int64_t recipient : {1001, 2002, 0}) {
    ASSERT_TRUE(out.AppendShared(*action, recipient));
    const Bytes copy = Copied(*action, recipient);
    expected.insert(expected.end(), copy.begin(), copy.end());
  }
  EXPECT_EQ(action->RefCount(), 1);
  CTaviMessage* slot = action;
  action->AddRef();
  ASSERT_TRUE(out.AppendShared(*action, 3003, &slot));
  EXPECT_EQ(slot, action);  // a copy leaves the slot's reference where it is
  slot->Release();
  const Bytes copy = Copied(*action, 3003);
  expected.insert(expected.end(), copy.begin(), copy.end());
  LimitedSend send(1 << 20);
  ASSERT_TRUE(out.WriteOut(std::ref(send)));
  EXPECT_EQ(send.taken, expected);
  EXPECT_EQ(send.most_pieces, 1);  // one piece for all of them
}

TEST_F(OutgoingFrames, AHolderGivenPassesAndAMessageWithoutTelegramIsRefused) {
  CTaviMessage* action = Shared(8, 0, true);
  COutgoingFrames out;
  action->AddRef();
  CTaviMessage* slot = action;
  ASSERT_TRUE(out.AppendShared(*action, 0, &slot));
  EXPECT_EQ(slot, nullptr);
  EXPECT_EQ(action->RefCount(), 2);
  CTaviMessage* plain = new CActCustomAction(9, "none kept");
  m_messages.push_back(plain);
  EXPECT_FALSE(out.AppendShared(*plain, 0));
  EXPECT_EQ(plain->RefCount(), 1);
  out.Clear();  // unwritten: dropped, the reference goes back
  EXPECT_EQ(action->RefCount(), 1);
  EXPECT_TRUE(out.Empty());
}

TEST_F(OutgoingFrames, OrderHoldsThroughPartialWritesAndSendsOfManyPieces) {
  COutgoingFrames out;
  Bytes expected;
  // More pieces than one send takes: 3 per patched telegram, own bytes between.
  for (int32_t i = 0; i < 600; ++i) {
    CTaviMessage* action = Shared(i, 5, i % 2 == 0);
    const int64_t recipient = 100 + i % 3;
    ASSERT_TRUE(out.AppendShared(*action, recipient));
    const Bytes copy = Copied(*action, recipient);
    expected.insert(expected.end(), copy.begin(), copy.end());
    if (i % 7 == 0) {
      const std::string own = "own " + std::to_string(i);
      out.Own().insert(out.Own().end(), own.begin(), own.end());
      out.Commit();
      expected.insert(expected.end(), own.begin(), own.end());
    }
  }
  // Room for a few bytes per call: pieces are cut anywhere, then go on.
  for (size_t room : {size_t(1), size_t(13), size_t(4096)}) {
    SCOPED_TRACE(room);
    COutgoingFrames again;
    Bytes want;
    for (int32_t i = 0; i < 40; ++i) {
      CTaviMessage* action = m_messages[static_cast<size_t>(i)];
      ASSERT_TRUE(again.AppendShared(*action, 77));
      const Bytes copy = Copied(*action, 77);
      want.insert(want.end(), copy.begin(), copy.end());
      again.Append(reinterpret_cast<const uint8_t*>("++"), 2);
      want.push_back('+');
      want.push_back('+');
    }
    LimitedSend send(room);
    size_t calls = 0;
    while (!again.WriteOut([&](const iovec* pieces, int32_t count) {
      ++calls;
      // Every other call the socket has no room.
      return calls % 2 == 0 ? int64_t(0) : send(pieces, count);
    })) {
      ASSERT_LT(calls, 100000u);
    }
    EXPECT_EQ(send.taken, want);
  }
  LimitedSend send(size_t(1) << 30);
  ASSERT_TRUE(out.WriteOut(std::ref(send)));
  EXPECT_EQ(send.taken, expected);
  EXPECT_LE(send.most_pieces, COutgoingFrames::kPiecesPerSend);
  for (CTaviMessage* message : m_messages) EXPECT_EQ(message->RefCount(), 1);
}

TEST_F(OutgoingFrames, AGatheredSendOnASocketDeliversTheBytesInOrder) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  const int small = 4096;
  setsockopt(pair[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  COutgoingFrames out;
  Bytes expected;
  for (int32_t i = 0; i < 300; ++i) {
    CTaviMessage* action = Shared(i, 9, i % 3 != 0);
    ASSERT_TRUE(out.AppendShared(*action, 9 + i % 2));
    const Bytes copy = Copied(*action, 9 + i % 2);
    expected.insert(expected.end(), copy.begin(), copy.end());
  }
  Bytes received;
  auto gathered = [&](const iovec* pieces, int32_t count) -> int64_t {
    msghdr header{};
    header.msg_iov = const_cast<iovec*>(pieces);
    header.msg_iovlen = static_cast<size_t>(count);
    const ssize_t sent = sendmsg(pair[0], &header, MSG_DONTWAIT);
    return sent < 0 ? 0 : sent;
  };
  while (!out.WriteOut(gathered)) {
    uint8_t area[65536];
    const ssize_t got = read(pair[1], area, sizeof area);
    ASSERT_GT(got, 0);
    received.insert(received.end(), area, area + got);
  }
  shutdown(pair[0], SHUT_WR);
  for (;;) {
    uint8_t area[65536];
    const ssize_t got = read(pair[1], area, sizeof area);
    if (got <= 0) break;
    received.insert(received.end(), area, area + got);
  }
  close(pair[0]);
  close(pair[1]);
  EXPECT_EQ(received, expected);
}

}  // namespace
