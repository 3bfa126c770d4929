// serve <port>: a framework server whose connections each run a test communication object.

#include <iostream>
#include <string>
#include <thread>

#include "framework/base/buffer_pool.h"
#include "framework/base/command_id.h"
#include "framework/base/login_exchange.h"
#include "framework/comm/command_result.h"
#include "framework/comm/communication.h"
#include "framework/comm/communication_thread.h"
#include "framework/comm/communication_thread_list.h"
#include "framework/comm/tcp_listener.h"
#include "framework/probe/probe.h"

namespace zantor_probe {
namespace {

using Zantor::Buffer;
using Zantor::ReferencePointer;

// Command group 1: 1 answers the bytes after the command id, 2 is refused
// with code 7, class 3. One-way packets are sent back with their payload type,
// channel info requests are answered with a copy of the request list, HTTP
// requests get the default page.
class ServeCommunication : public Zantor::Communication {
 public:
  static constexpr uint8_t kGroup = 1;
  static constexpr uint32_t kEcho = 1;
  static constexpr uint32_t kRefuse = 2;

  void ServerRequest(Buffer::PtrType& answer, int32_t, const Buffer::PtrType& request) override {
    try {
      answer = Execute(*request);
    } catch (const Zantor::ZantorException& e) {
      answer = Zantor::CreateFailureResult(Zantor::ServerExceptionInfo::FromException(e));
    } catch (...) {
      answer = Zantor::CreateFailureResult(Zantor::ServerExceptionInfo::Unknown());
    }
  }

  void OnMessage(const Buffer::PtrType& buffer) override {
    ReferencePointer<Zantor::IPacketSendOnly> channel = GetChannel(buffer->Communication().logical_channel);
    if (!channel) return;
    Buffer::PtrType echo = Zantor::BufferPool::Instance()->Allocate(buffer->DataSize());
    echo->Append(buffer->Data(), buffer->DataSize());
    channel->Send(echo, buffer->Communication().payload_type, false);
  }

  void LogicalChannelInfoRequest(Zantor::IPacketSendOnly*, int32_t, int32_t, const std::string&,
                                 Zantor::ValueList& request, Zantor::ValueList& answer) override {
    answer = request;
  }

 private:
  static Buffer::PtrType Execute(Buffer& request) {
    uint8_t group = 0;
    uint32_t command = 0;
    if (!Zantor::Client::ReadCommandHeader(request, group, command) || group != kGroup) {
      throw Zantor::CommandResultException("Unknown command");
    }
    if (command == kRefuse) throw Zantor::ZantorException("Command refused", 7, 3);
    if (command != kEcho) throw Zantor::CommandResultException("Unknown command");
    Buffer::PtrType result = Zantor::CreateSuccessResult();
    result->Append(request.Data() + request.ReadOffset(), request.Remaining());
    return result;
  }
};

// Prints "listening <port>" (port 0: the one bound), serves until the end of
// input, then closes every connection and prints "stopped".
void Serve(const Args& args) {
  NeedArgs(args, 1);
  Zantor::TCPListener listener;
  listener.AddPort(static_cast<int32_t>(ToInt(args[0])));
  std::cout << "listening " << *listener.Ports().begin() << std::endl;
  std::thread input([&listener] {
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    listener.Stop();
  });
  for (;;) {
    Zantor::TCPListenerResult result;
    try {
      result = listener.WaitForConnection();
    } catch (const Zantor::TCPListener::TCPListenerAbandonedException&) {
      break;
    }
    if (result.kind == Zantor::TCPListenerResult::kStop) break;
    if (result.kind != Zantor::TCPListenerResult::kConnection || !result.request) continue;
    ReferencePointer<Zantor::CommunicationThread> thread(
        new Zantor::CommunicationThread(*result.request, new ServeCommunication));
    thread->Start();
  }
  input.join();
  Zantor::CommunicationThreadList::Instance()->CloseByPort(0);
  std::cout << "stopped" << std::endl;
}

const Command kCommands[] = {
    {"serve", "<port> (0: any free port; until end of input)", Serve},
};
const ProbeCommands kRegistered(kCommands);

}  // namespace
}  // namespace zantor_probe
