// The action gate's command server as a client meets it on its port: the
// input is what the client writes on a real TCP connection on 127.0.0.1 once
// the connection is accepted, read by the framework's communication thread
// and handed to the server connection's dispatch (command headers, the
// sessions of the registered command set 12 with its action command, error
// results, abort requests, channel notices for one set or all, and the HTTP
// pages that packets of the HTTP request type ask for); after "GET " the
// port speaks HTTP and asks for NTLM. Every action text the gate receives
// goes back to every session as the text action server would send it. The
// peer reads whatever comes back while it writes and closes its side once
// the server has handled it all; the connection must end by itself.
#include <cstddef>
#include <cstdint>
#include <string>

#include "actiongate/gate_callback.h"
#include "actiongate/gate_global_object.h"
#include "actiongate/gate_listener.h"
#include "actiongate/server/server_communication.h"
#include "actiongate/server/server_framework.h"
#include "framework/base/debug_out_streamer.h"
#include "fuzz/fuzz_connection.h"

namespace {

fuzz_peer::Listener* g_listener = nullptr;

// What the text action server does with a client's action: the text is read
// whole and distributed to every gate session.
void OnAction(BSTR text) {
  const size_t length = SysStringLen(text);
  const std::u16string copy(text, length);
  actiongate::GetGlobalObject().NotifyAllSessions(copy);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_peer::EmptyRegistry("gate-fuzz");
  // As the library does at load: its debug lines leave the console.
  Zantor::DebugOutStreamer::Instance()->SetOutputTypes(Zantor::kOutputConsole,
                                                       Zantor::DebugOutStreamer::kRemoveTypes);
  g_listener = new fuzz_peer::Listener;
  // The gate's server registrations without its listening thread: the
  // harness hands each connection to the dispatch itself.
  Zantor::Server::GetServerFramework()->RegisterCommandSet(
      new Zantor::Server::OnlySessionWithAutoCreatedSessionInstance<actiongate::HalcyraActionGateTravoListener>,
      "HalcyraActionGateTravoListener");
  actiongate::SetActionCallback(&OnAction);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  fuzz_peer::ServeConnection(*g_listener, new Zantor::Server::ServerCommunication, bytes);
  // Every session of the connection was deinitialized with its end.
  if (actiongate::GetGlobalObject().SessionCount() != 0) __builtin_trap();
  return 0;
}
