#include "platform/dbi/server/command_request.h"

#include "compat/event.h"
#include "framework/base/buffer_pool.h"
#include "framework/base/command_id.h"
#include "framework/base/login_exchange.h"
#include "framework/comm/command_result.h"

namespace Zantor::Client {

namespace {
constexpr int32_t kAnswerReceived = BufferHolder::kAnswered;
constexpr int32_t kNoPayloadType = -1;
}  // namespace

IPacketSendOnly& GetConnectionInterface(const ClientConnection& connection) {
  IPacketSendOnly* interface = connection.Connection();
  if (interface == nullptr) throw ClientConnectionException("ConnectionInterface invalid");
  return *interface;
}

CommandRequest::CommandRequest(const ReferencePointer<ClientConnection>& connection, uint8_t group,
                               uint32_t command, uint32_t capacity)
    : connection_(connection), group_(group), capacity_(capacity) {
  StartFrame(command);
}

void CommandRequest::SetCommand(uint32_t command) { StartFrame(command); }

void CommandRequest::StartFrame(uint32_t command) {
  command &= kCommandMask;
  buffer_ = BufferPool::Instance()->Allocate(capacity_);
  WriteCommandId(*buffer_, group_, command);
  buffer_->Communication().command_group = group_;
  buffer_->Communication().command = command;
}

PendingAnswer CommandRequest::Submit(bool second_form) {
  IPacketSendOnly& interface = GetConnectionInterface(*connection_);
  PendingAnswer answer;
  if (second_form) {
    interface.SendRequestCompressed(answer, buffer_);
  } else {
    interface.SendRequest(answer, buffer_);
  }
  return answer;
}

Buffer::PtrType CommandRequest::Send(bool second_form) {
  const PendingAnswer answer = Submit(second_form);
  answer->Wait(compat::kInfinite);
  if (answer->State() != kAnswerReceived) {
    throw CommandResultException("timeout in receiving (prepared) command: timeout = -1", 3);
  }
  return ReadAnswer(answer);
}

PendingAnswer CommandRequest::SendAsync(bool second_form) { return Submit(second_form); }

void CommandRequest::SendOneWay(bool second_form) {
  IPacketSendOnly& interface = GetConnectionInterface(*connection_);
  if (second_form) {
    interface.SendCompressed(buffer_, kNoPayloadType, false);
  } else {
    interface.Send(buffer_, kNoPayloadType, false);
  }
}

Buffer::PtrType CommandRequest::ReadAnswer(const PendingAnswer& answer) {
  if (!answer) throw ClientAsyncAnswerException("No answer receiver");
  if (answer->State() != kAnswerReceived) throw ClientAsyncAnswerException("ReadAnswer without valid reply");
  Buffer::PtrType buffer = answer->GetAnswerBuffer();
  if (!buffer) throw ClientAsyncAnswerException("ReadAnswer without valid reply");
  CheckCommandResult(*buffer);
  return buffer;
}

Buffer::PtrType CommandRequest::FollowUp(const PendingAnswer& answer, int32_t value) {
  if (!answer || answer->State() == kAnswerReceived) return {};
  Buffer::PtrType buffer = BufferPool::Instance()->Allocate(sizeof value);
  buffer->AppendInt32(value);
  return buffer;
}

PendingAnswer CommandRequest::ContinuePending(const ClientConnection& connection, const PendingAnswer& answer,
                                              const Buffer::PtrType& follow_up) {
  PendingAnswer renewed;
  GetConnectionInterface(connection).SendAsyncRequest(renewed, answer, follow_up);
  return renewed;
}

}  // namespace Zantor::Client
