// serve <port>: a framework server whose connections each run a test communication object.

#include <iostream>
#include <string>
#include <thread>

#include "framework/comm/communication_thread.h"
#include "framework/comm/communication_thread_list.h"
#include "framework/comm/tcp_listener.h"
#include "framework/probe/probe.h"
#include "framework/probe/serve_communication.h"

namespace zantor_probe {
namespace {

using Zantor::ReferencePointer;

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
