// Internal switch notifications as bytes, and the client of a server without
// the switch; the channel against a platform server is in
// tests/acceptance/test_plxdbi_remote_server.py.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/base/buffer_pool.h"
#include "framework/base/command_id.h"
#include "framework/base/exception.h"
#include "platform/dbi/server/internal_switch.h"
#include "platform/dbi/server/tests/test_bytes.h"
#include "platform/dbi/server/tests/test_server.h"

namespace {

using Zantor::ReferencePointer;

// The frame bytes of group 9 (the CRC of 0x09000001 is 0x3338) and of group 3, kind 1.
const Bytes kKind1 = {0x66, 0x01, 0x00, 0x00, 0x09, 0x38, 0x33};
// Laid out like kKind1: marker 0x66, the kind in three bytes with the low byte first, the group,
// then the check value 0x3332, also low byte first.
const Bytes kGroup3Kind1 = {0x66, 0x01, 0x00, 0x00, 0x03, 0x32, 0x33};

// The length field as it lies in memory: Length(5) is 05 00 00 00 on a little-endian machine.
Bytes Length(int32_t n) {
  Bytes out(4);
  std::memcpy(out.data(), &n, 4);
  return out;
}

// Uses the real frame writer, so the check value fits each kind. A frame of kind 0 or 7 is
// therefore refused for its kind and not for a bad check value.
Bytes Frame(uint8_t group, uint32_t kind) {
  Zantor::Buffer::PtrType buffer = Zantor::BufferPool::Instance()->Allocate(0);
  Zantor::Client::WriteCommandId(*buffer, group, kind);
  return Bytes(buffer->Data(), buffer->Data() + buffer->DataSize());
}

// 1, 2, 3, ... so that a cut shows which bytes were kept.
Bytes Counting(size_t count) {
  Bytes bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(i + 1);
  return bytes;
}

// Kinds 1, 2 and 3 are delivered, and only kind 1 takes a record from the bytes that follow. The
// group is not compared with a fixed value. Anything refused returns false and still leaves kind
// 0, length 0 and a zeroed record.
TEST(SwitchNotification, KindsAndRecords) {
  const Bytes hello = {'h', 'e', 'l', 'l', 'o'};
  // bytes, delivered, kind, length
  const struct {
    const char* what;
    Bytes bytes;
    bool delivered;
    int32_t kind;
    Bytes data;
  } cases[] = {
      {"kind 1", Join(Join(kKind1, Length(5)), hello), true, 1, hello},
      {"another group", Join(Join(kGroup3Kind1, Length(5)), hello), true, 1, hello},
      {"kind 1 of 64", Join(Join(kKind1, Length(64)), Bytes(64, 0xAB)), true, 1, Bytes(64, 0xAB)},
      {"kind 1 empty", Join(kKind1, Length(0)), true, 1, {}},
      {"kind 2", Frame(9, 2), true, 2, {}},
      {"kind 3 with bytes after it", Join(Frame(9, 3), {1, 2, 3}), true, 3, {}},
      {"kind 7", Join(Frame(9, 7), Length(5)), false, 0, {}},
      {"kind 0", Frame(9, 0), false, 0, {}},
      {"length 65 is cut", Join(Join(kKind1, Length(65)), Counting(65)), true, 1, Counting(64)},
      {"length 100 is cut", Join(Join(kKind1, Length(100)), Counting(100)), true, 1, Counting(64)},
      {"length -1", Join(kKind1, Length(-1)), false, 0, {}},
      {"marker", Join({0x65}, Bytes(kKind1.begin() + 1, kKind1.end())), false, 0, {}},
      {"check value", Join(Bytes(kKind1.begin(), kKind1.end() - 1), {0x34}), false, 0, {}},
      {"six bytes", Bytes(kKind1.begin(), kKind1.end() - 1), false, 0, {}},
  };
  for (const auto& c : cases) {
    SwitchNotification out;
    // A value no case expects, so a refused notification must really overwrite the kind with 0.
    out.kind = 99;
    EXPECT_EQ(ReadSwitchNotification(*BufferOf(c.bytes), out), c.delivered) << c.what;
    EXPECT_EQ(out.kind, c.kind) << c.what;
    // The length is that of the bytes kept, not the one announced: 65 and 100 both come out as 64.
    EXPECT_EQ(out.length, static_cast<int32_t>(c.data.size())) << c.what;
    Bytes record(c.data);
    // Pads the expected bytes with zeros to the full record. After "hello" the remainder of the
    // record must therefore be zero, not leftover memory.
    record.resize(PLXDBI_SWITCH_RECORD_SIZE);
    EXPECT_EQ(Bytes(out.record, out.record + sizeof out.record), record) << c.what;
  }
}

// Here the frame itself is valid but its payload ends early, which raises an exception instead of
// returning false. The first case announces five bytes and has three; the second holds only two of
// the four length bytes.
TEST(SwitchNotification, ShortPayloadsRaiseTheBufferError) {
  for (const Bytes& bytes : {Join(Join(kKind1, Length(5)), {'h', 'e', 'l'}), Join(kKind1, {5, 0})}) {
    SwitchNotification out;
    EXPECT_THROW(ReadSwitchNotification(*BufferOf(bytes), out), Zantor::BufferException);
  }
}

TEST(InternalSwitchClient, WithoutTheServersSwitchEverythingSucceedsAndDoesNothing) {
  ReferencePointer<TestServer> server(new TestServer);
  // Marked as connected, so that the missing switch and not a missing connection is what the
  // client meets.
  server->connected = true;
  int calls = 0;
  // The casts give both list elements one type, which the braced list needs. The second pass runs
  // the same calls with no server at all.
  for (TPlxServer* owner : {static_cast<TPlxServer*>(server.Get()), static_cast<TPlxServer*>(nullptr)}) {
    ReferencePointer<TInternalSwitchClient> client(new TInternalSwitchClient(owner));
    EXPECT_FALSE(client->Supported());
    client->Send("abc", 3, 0x5A);
    client->OpenPushCallback([](void* user, int32_t, const void*, int32_t) { ++*static_cast<int*>(user); },
                             &calls);
    client->Send("abc", 3, 0x5A);
    client->Send(nullptr, 0, 0);
    client->CloseCallback();
    // The second close is deliberate: closing an already closed callback must do no harm.
    client->CloseCallback();
    EXPECT_EQ(client->DroppedNotifications(), 0u);
  }
  EXPECT_EQ(calls, 0);
}

// The client has no server, yet both calls throw, so the arguments are checked before the missing
// switch turns Send into a no-op. A null pointer is refused here with length 3, while the test
// above sends null with length 0.
TEST(InternalSwitchClient, SendRefusesBadLengths) {
  ReferencePointer<TInternalSwitchClient> client(new TInternalSwitchClient(nullptr));
  for (const auto& [data, length] : {std::pair<const void*, int32_t>{"x", -1}, {nullptr, 3}}) {
    try {
      client->Send(data, length, 0);
      ADD_FAILURE() << length;
    } catch (const Zantor::ZantorException& e) {
      EXPECT_EQ(e.Message(), "Parameter Length invalid in function TInternalSwitchClient::Send");
    }
  }
}

TEST(InternalSwitchClient, CallbackThreadDescribesItself) {
  ReferencePointer<TInternalSwitchClient> client(new TInternalSwitchClient(nullptr));
  // The thread is created but not started; its name and info text must be available without a run.
  ReferencePointer<InternalSwitchDBICallbackThread> thread(
      new InternalSwitchDBICallbackThread(nullptr, nullptr, *client, {}));
  EXPECT_EQ(thread->Name(), "InternalSwitchDBI callback");
  EXPECT_EQ(thread->GetInfoText(), "<DBIInternalSwitchinfo></DBIInternalSwitchinfo>");
}

}  // namespace
