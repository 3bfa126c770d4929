// The connection handler of `zantor-probe serve` (and of the framework's wire
// fuzz target).
#pragma once

#include <string>

#include "framework/base/buffer_pool.h"
#include "framework/base/command_id.h"
#include "framework/base/login_exchange.h"
#include "framework/comm/command_result.h"
#include "framework/comm/communication.h"

namespace zantor_probe {

// Command group 1: 1 answers the bytes after the command id, 2 is refused
// with code 7, class 3. One-way packets are sent back with their payload type,
// channel info requests are answered with a copy of the request list, HTTP
// requests get the default page.
class ServeCommunication : public Zantor::Communication {
 public:
  static constexpr uint8_t kGroup = 1;
  static constexpr uint32_t kEcho = 1;
  static constexpr uint32_t kRefuse = 2;

  void ServerRequest(Zantor::Buffer::PtrType& answer, int32_t, const Zantor::Buffer::PtrType& request) override {
    try {
      answer = Execute(*request);
    } catch (const Zantor::ZantorException& e) {
      answer = Zantor::CreateFailureResult(Zantor::ServerExceptionInfo::FromException(e));
    } catch (...) {
      answer = Zantor::CreateFailureResult(Zantor::ServerExceptionInfo::Unknown());
    }
  }

  void OnMessage(const Zantor::Buffer::PtrType& buffer) override {
    Zantor::ReferencePointer<Zantor::IPacketSendOnly> channel = GetChannel(buffer->Communication().logical_channel);
    if (!channel) return;
    Zantor::Buffer::PtrType echo = Zantor::BufferPool::Instance()->Allocate(buffer->DataSize());
    echo->Append(buffer->Data(), buffer->DataSize());
    channel->Send(echo, buffer->Communication().payload_type, false);
  }

  void LogicalChannelInfoRequest(Zantor::IPacketSendOnly*, int32_t, int32_t, const std::string&,
                                 Zantor::ValueList& request, Zantor::ValueList& answer) override {
    answer = request;
  }

 private:
  static Zantor::Buffer::PtrType Execute(Zantor::Buffer& request) {
    uint8_t group = 0;
    uint32_t command = 0;
    if (!Zantor::Client::ReadCommandHeader(request, group, command) || group != kGroup) {
      throw Zantor::CommandResultException("Unknown command");
    }
    if (command == kRefuse) throw Zantor::ZantorException("Command refused", 7, 3);
    if (command != kEcho) throw Zantor::CommandResultException("Unknown command");
    Zantor::Buffer::PtrType result = Zantor::CreateSuccessResult();
    result->Append(request.Data() + request.ReadOffset(), request.Remaining());
    return result;
  }
};

}  // namespace zantor_probe
