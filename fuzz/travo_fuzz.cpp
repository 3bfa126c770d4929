// A client of the text action port (7707): the input's first byte picks the
// handler's settings (replies on or off, text or binary replies and their
// byte order, the line terminator, an incoming filter), the rest is what the
// client writes on a real TCP connection on 127.0.0.1. The handler thread cuts
// lines, answers commands and hands action lines to a sink that takes every
// other one; the client reads the replies, then closes its side, and the
// handler must end by itself.
#include <cstddef>
#include <cstdint>
#include <string>

#include "compat/wait.h"
#include "framework/base/reference.h"
#include "fuzz/fuzz_peer.h"
#include "textserver/action_server_handler.h"
#include "textserver/action_server_listener.h"
#include "textserver/travo_server.h"

namespace {

fuzz_peer::Listener* g_listener = nullptr;
Zantor::ReferencePointer<travo::ActionServerTCPHandlerList> g_handlers;

bool TakeEveryOther(void*, const char*, int32_t) {
  static bool take = false;
  take = !take;
  return take;
}

travo::ActionServerSettings SettingsOf(uint8_t choice) {
  static const char* const kTerminators[] = {"{CR}{LF}", "{LF}", ";|\\|", "x+"};
  travo::ActionServerSettings settings;
  settings.TCPSendReply = (choice & 1) != 0;
  settings.TCPBinaryReplyDownwardsCompatible = (choice & 2) != 0;
  settings.TCPBinaryIntelByteOrder = (choice & 4) != 0;
  settings.CommandTerminationChars = kTerminators[(choice >> 3) & 3];
  if (choice & 0x20) settings.ActionFilterIn = "Cross.*";
  return settings;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_peer::EmptyRegistry("travo-fuzz");
  g_listener = new fuzz_peer::Listener;
  g_handlers = new travo::ActionServerTCPHandlerList;
  travo::Initialize(nullptr, TakeEveryOther);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  int accepted = -1;
  sockaddr_in from{};
  const int peer = g_listener->Connect(&accepted, &from);
  Zantor::ReferencePointer<Zantor::TCPReceivedConnectionRequest> request(new Zantor::TCPReceivedConnectionRequest(
      accepted, g_listener->Port(), reinterpret_cast<const sockaddr*>(&from), sizeof from));
  Zantor::ReferencePointer<travo::ActionServerTCPHandler> handler(
      new travo::ActionServerTCPHandler(SettingsOf(data[0]), g_handlers.Get(), *request));
  g_handlers->Add(handler.Get());
  handler->Start();
  fuzz_peer::Talk(peer, std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  handler->WaitFor(static_cast<uint32_t>(compat::kInfinite));
  return 0;
}
