// The PLC errors, the notification objects and the reader of pushed messages
// as bytes; the channel against a platform server is in
// tests/acceptance/test_plxdbi_plc_client.py.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "framework/base/buffer_pool.h"
#include "framework/base/handle_list.h"
#include "platform/dbi/plc/plc_exception.h"
#include "platform/dbi/plc/plc_notification.h"
#include "platform/dbi/server/tests/test_bytes.h"

namespace {

using Zantor::ReferencePointer;

// 0x66, the id of group 6 and that command, two check bytes (not compared).
Bytes Frame(uint32_t command, uint8_t group = 6) {
  return {0x66, uint8_t(command), uint8_t(command >> 8), uint8_t(command >> 16), group, 0xC1, 0xC2};
}

// Tag 11, the count with the zero, the bytes and the zero.
Bytes AnsiText(const std::string& text) {
  const uint32_t count = static_cast<uint32_t>(text.size() + 1);
  Bytes out = {11, uint8_t(count), uint8_t(count >> 8), uint8_t(count >> 16), uint8_t(count >> 24)};
  out.insert(out.end(), text.begin(), text.end());
  out.push_back(0);
  return out;
}

TEST(PlxPLCException, CodesTextsAndClass) {
  const std::pair<int32_t, const char16_t*> cases[] = {
      {1, u"Not implemented yet"},
      {2, u"Wrong parameter"},
      {3, u"Wrong action"},
      {4, u"Unknown action"},
      {5, u"Callback already installed"},
      {6, u"Callback not installed"},
      {7, u"Buffer too small"},
      {8, u"Wrong structure size"},
      {9, u"Wrong notification type"},
      {10, u"Wrong data transfered"},
      {0, u"Unknown exception from server"},
      {11, u"Unknown exception from server"},
      {-1, u"Unknown exception from server"},
      {0x7FFFFFFF, u"Unknown exception from server"},
  };
  for (const auto& [code, text] : cases) {
    EXPECT_EQ(PlxPLC::ErrorText(code), text) << code;
    const PlxPLC::PlxPLCException e(code);
    EXPECT_EQ(e.WideMessage(), text) << code;
    EXPECT_EQ(e.ErrorCode(), code);
    EXPECT_EQ(e.ClassValue(), 1008);
    EXPECT_EQ(e.Description(), "");
    EXPECT_EQ(e.ClassText(), "PlxPLC::PlxPLCException");
  }
  const PlxPLC::PlxPLCException own(PlxPLC::kTextPullCallbackRequired, PlxPLC::kCallbackNotInstalled);
  EXPECT_EQ(own.Message(), "pull callback required");
  EXPECT_EQ(own.ErrorCode(), 6);
}

TEST(PLCNotification, CountedRegisteredOnceAndFreedWithTheList) {
  const int64_t before = TPlxPlcClientNotification::LiveCount();
  PLCNotificationList list;
  Zantor::Buffer::PtrType buffer = BufferOf(Join(Frame(10), {1, 2, 3}));
  buffer->Skip(7);
  uint32_t first = 0;
  uint32_t lost = 0;
  {
    const ReferencePointer<TPlxPlcClientNotification> action(new TPlxPlcClientNotification(1, buffer));
    const ReferencePointer<TPlxPlcClientNotification> gone(new TPlxPlcClientNotification);
    EXPECT_EQ(TPlxPlcClientNotification::LiveCount(), before + 2);
    EXPECT_EQ(action->Offset(), 7);
    EXPECT_EQ(gone->Type(), kPLCNotifyConnectionLost);
    EXPECT_EQ(gone->Offset(), -1);
    EXPECT_FALSE(gone->RecordData());
    first = RegisterNotification(list, action);
    lost = RegisterNotification(list, gone);
    EXPECT_THROW(RegisterNotification(list, action), Zantor::ZantorInvalidHandleException);
    EXPECT_NE(first, 0u);
    EXPECT_NE(first, lost);
  }
  // The list's references keep both alive; the first handle survived the refused registration.
  EXPECT_EQ(TPlxPlcClientNotification::LiveCount(), before + 2);
  EXPECT_EQ(list.FindAs<TPlxPlcClientNotification>(first)->Type(), 1);
  list.Remove(first);
  EXPECT_THROW(list.Remove(first), Zantor::ZantorInvalidHandleException);
  EXPECT_EQ(TPlxPlcClientNotification::LiveCount(), before + 1);
  list.Clear();
  EXPECT_EQ(TPlxPlcClientNotification::LiveCount(), before);
}

TEST(PLCNotification, RecordsAreReadAtTheirOffsetInTheSharedBuffer) {
  Zantor::Buffer::PtrType buffer = BufferOf({9, 8, 7, 6, 5, 4});
  buffer->Skip(2);
  const ReferencePointer<TPlxPlcClientNotification> a(new TPlxPlcClientNotification(2, buffer));
  buffer->Skip(2);
  const ReferencePointer<TPlxPlcClientNotification> b(new TPlxPlcClientNotification(2, buffer));
  EXPECT_EQ(b->SeekRecord().ReadRawUInt8(), 5);
  EXPECT_EQ(a->SeekRecord().ReadRawUInt8(), 7);
  EXPECT_EQ(&a->SeekRecord(), buffer.Get());
  buffer->SetWriteOffset(3);
  try {
    b->SeekRecord();
    ADD_FAILURE();
  } catch (const Zantor::BufferException& e) {
    EXPECT_EQ(e.Message(), "set read offset failed - position beyond valid data");
  }
  const ReferencePointer<TPlxPlcClientNotification> lost(new TPlxPlcClientNotification);
  try {
    lost->SeekRecord();
    ADD_FAILURE();
  } catch (const PlxPLC::PlxPLCException& e) {
    EXPECT_EQ(e.ErrorCode(), PlxPLC::kWrongNotificationType);
  }
}

// The debug lines of the messages without notification are checked in
// test_plxdbi_plc_client.py, where the registry lets DEBUG lines through.
TEST(PLCPushedMessage, CommandsGiveTypes) {
  const Bytes action = Frame(10);
  // bytes, type (0: none)
  const struct {
    const char* what;
    Bytes bytes;
    int32_t type;
  } cases[] = {
      {"action", Join(Frame(10), {5, 0, 0, 0, 1, 2, 3, 4, 5}), 1},
      {"event", Frame(11), 2},
      {"blocking filter", Join(Frame(12), {0}), 3},
      {"tour", Frame(78), 4},
      {"cycle", Frame(79), 5},
      {"timer", Frame(80), 6},
      {"another group", Frame(10, 9), 1},
      {"test text", Join(Frame(1), AnsiText("hi")), 0},
      {"unknown", Frame(13), 0},
      {"unknown of group 200", Frame(0x123456, 200), 0},
      {"command 0", Frame(0), 0},
      {"another marker", Join({0x65}, Bytes(action.begin() + 1, action.end())), 0},
  };
  for (const auto& c : cases) {
    ReferencePointer<TPlxPlcClientNotification> notification;
    const Zantor::Buffer::PtrType buffer = BufferOf(c.bytes);
    notification = ReadPushedMessage(buffer);
    if (c.type == 0) {
      EXPECT_FALSE(notification) << c.what;
      continue;
    }
    ASSERT_TRUE(notification) << c.what;
    EXPECT_EQ(notification->Type(), c.type) << c.what;
    EXPECT_EQ(notification->RecordData().Get(), buffer.Get()) << c.what;
    EXPECT_EQ(notification->Offset(), 7) << c.what;
  }
}

TEST(PLCPushedMessage, CutMessagesAndUnknownTagsRaise) {
  for (const Bytes& bytes :
       {Bytes{0x66, 0x0A, 0x00}, Bytes{0x66}, Bytes{}, Join(Frame(1), {11, 3, 0, 0, 0, 'h'}), Frame(1)}) {
    EXPECT_THROW(ReadPushedMessage(BufferOf(bytes)), Zantor::BufferException) << bytes.size();
  }
  EXPECT_THROW(ReadPushedMessage(BufferOf(Join(Frame(1), {99, 1, 0, 0, 0}))), Zantor::ZantorException);
  // Another known tag is read as text.
  EXPECT_FALSE(ReadPushedMessage(BufferOf(Join(Frame(1), {7, 42, 0, 0, 0}))));
}

}  // namespace
