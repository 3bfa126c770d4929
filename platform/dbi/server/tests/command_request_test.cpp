/*
 * Checks the bytes of command frames and the error texts that callers of requests and value lists
 * see. No server takes part: the requests sit on a null connection or on one whose connect was
 * refused, so the tests reach framing, early refusals and lookups.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/base/value_list.h"
#include "framework/comm/client_connection.h"
#include "platform/dbi/server/command_request.h"

namespace {

using Zantor::ReferencePointer;
using Zantor::Client::ClientConnection;
using Zantor::Client::CommandRequest;

std::string BufferText(const Zantor::Buffer& buffer) {
  return std::string(reinterpret_cast<const char*>(buffer.Data()), buffer.DataSize());
}

TEST(CommandRequest, FrameKeepsGroupAndLow24BitsInTheBuffer) {
  // Bit 24 of 0x1000067 is dropped, leaving 0x67 (103), stored low byte first as 67 00 00 ahead of
  // the group byte 01.
  CommandRequest request(ReferencePointer<ClientConnection>(), 1, 0x1000067);
  // The explicit length 7 is needed because the frame holds zero bytes, where a plain C string
  // would end.
  EXPECT_EQ(BufferText(request.Request()), std::string("\x66\x67\x00\x00\x01\xbc\x92", 7));
  EXPECT_EQ(request.Request().Communication().command_group, 1);
  EXPECT_EQ(request.Request().Communication().command, 103u);
  request.Request().AppendInt32(7);
  request.SetCommand(901);  // a further frame of the same group in a fresh buffer
  // A reused buffer would hold 11 bytes or more here, since AppendInt32 had added four to the
  // first frame.
  EXPECT_EQ(request.Request().DataSize(), 7u);
  EXPECT_EQ(request.Request().Communication().command, 901u);
  EXPECT_EQ(request.Group(), 1);
}

TEST(CommandRequest, AnswerErrorsWithoutAnAnswer) {
  try {
    CommandRequest::ReadAnswer({});
    FAIL();
  } catch (const Zantor::Client::ClientAsyncAnswerException& e) {
    EXPECT_STREQ(e.what(), "No answer receiver");
  }
  EXPECT_FALSE(CommandRequest::FollowUp({}, 1));
}

TEST(CommandRequest, ConnectionWithoutInterface) {
  // Port 1 on the loopback refuses: the connection object has no interface.
  ReferencePointer<ClientConnection> client = ClientConnection::ConnectToServer(u"127.0.0.1:1", Zantor::kCryptNone);
  ASSERT_TRUE(client);
  try {
    Zantor::Client::GetConnectionInterface(*client);
    FAIL();
  } catch (const Zantor::Client::ClientConnectionException& e) {
    EXPECT_STREQ(e.what(), "ConnectionInterface invalid");
  }
  CommandRequest request(client, 1, 0);
  EXPECT_THROW(request.Send(), Zantor::Client::ClientConnectionException);
}

TEST(CommandRequest, ValueListReadErrors) {
  Zantor::ValueList list("answer");
  list.Add("present", int32_t(1));
  try {
    list.Get("missing");
    FAIL();
  } catch (const Zantor::ValueListException& e) {
    EXPECT_STREQ(e.what(), "ValueList.Get: value not found: value name = missing");
  }
  Zantor::Buffer::PtrType buffer;
  try {
    // "present" holds an integer, so asking for it as a buffer gives the same "not found" error as
    // a missing name.
    list.Get("present", buffer);
    FAIL();
  } catch (const Zantor::ValueListException& e) {
    EXPECT_STREQ(e.what(), "ValueList.Get(name, Buffer::PtrType): value not found: value name = present");
  }
  EXPECT_FALSE(list.TryGetBuffer("present", buffer));
}

}  // namespace
