#pragma once

#include <cstdint>
#include <string>

#include "framework/base/buffer.h"
#include "framework/base/exception.h"
#include "framework/base/reference.h"
#include "framework/comm/answer_list.h"
#include "framework/comm/client_connection.h"
#include "framework/comm/packet_interfaces.h"

// One remote command: the 7-byte command id (0x66, uint32 group << 24 |
// command, CRC-16 of the id bytes) and the payload in a pooled request buffer,
// sent on a client connection. Answers begin with a status byte: 0 carries
// the server's error record (raised as ServerException), anything else the
// command's answer.

namespace Zantor::Client {

using PendingAnswer = ReferencePointer<BufferAnswer>;

class ClientAsyncAnswerException : public ZantorException {
 public:
  explicit ClientAsyncAnswerException(const char* message) : ZantorException(message, 0, 0) {}
};

// The connection's request interface; "ConnectionInterface invalid" without one.
IPacketSendOnly& GetConnectionInterface(const ClientConnection& connection);

class CommandRequest {
 public:
  static constexpr uint32_t kCommandMask = 0xFFFFFF;
  static constexpr uint32_t kDefaultCapacity = 4000;

  // Only the low 24 bits of the command count; the id's top byte is the group.
  CommandRequest(const ReferencePointer<ClientConnection>& connection, uint8_t group, uint32_t command,
                 uint32_t capacity = kDefaultCapacity);

  // The payload goes here, after the command id.
  Buffer& Request() { return *buffer_; }
  const Buffer::PtrType& RequestBuffer() const { return buffer_; }
  uint8_t Group() const { return group_; }

  // Starts a further frame of the same group in a fresh buffer.
  void SetCommand(uint32_t command);

  // Sends in the standard form or, with second_form, the compressing form, and
  // waits without a time-out; returns the answer after its status byte.
  Buffer::PtrType Send(bool second_form = false);
  PendingAnswer SendAsync(bool second_form = false);
  // No answer: payload type -1, flag clear.
  void SendOneWay(bool second_form = false);

  // The answer after its status byte once it arrived.
  static Buffer::PtrType ReadAnswer(const PendingAnswer& answer);
  // A request whose payload is the int32 value, while the answer has not
  // arrived; null once it has.
  static Buffer::PtrType FollowUp(const PendingAnswer& answer, int32_t value);
  // Sends the follow-up on the pending answer; returns the renewed one.
  static PendingAnswer ContinuePending(const ClientConnection& connection, const PendingAnswer& answer,
                                       const Buffer::PtrType& follow_up);

 private:
  void StartFrame(uint32_t command);
  PendingAnswer Submit(bool second_form);

  ReferencePointer<ClientConnection> connection_;
  uint8_t group_;
  uint32_t capacity_;
  Buffer::PtrType buffer_;
};

}  // namespace Zantor::Client
