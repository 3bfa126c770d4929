// The buffer records a listener's connection reads: the input's first byte
// picks plain records or enciphered ones (with a cipher whose key exchange has
// not run, so enciphered payloads are refused); the rest is what the peer
// writes on a real TCP connection on 127.0.0.1. Records are read until one is
// refused or the stream ends; then the connection is closed.
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>

#include "framework/base/exception.h"
#include "framework/comm/crypt_helper.h"
#include "framework/comm/tcp_listener.h"
#include "framework/comm/tcp_socket.h"
#include "fuzz/fuzz_peer.h"
#include "platform/dbi/support/stream_buffer.h"

namespace {

using Zantor::ReferencePointer;

fuzz_peer::Listener* g_listener = nullptr;

void ReadRecords(Zantor::TCPAsyncSocket* stream, Zantor::CommunicationCryptHelper* cipher) {
  try {
    while (ReadStreamBuffer(stream, cipher)) {
    }
  } catch (const Zantor::ZantorException&) {
    // The stream ended.
  }
  stream->SetConnected();
  stream->Close();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_peer::EmptyRegistry("rawbuffer-fuzz");
  g_listener = new fuzz_peer::Listener;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool enciphered = (data[0] & 1) != 0;
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  int accepted = -1;
  sockaddr_in from{};
  const int peer = g_listener->Connect(&accepted, &from);
  ReferencePointer<Zantor::TCPReceivedConnectionRequest> request(new Zantor::TCPReceivedConnectionRequest(
      accepted, g_listener->Port(), reinterpret_cast<const sockaddr*>(&from), sizeof from));
  Zantor::TCPAsyncSocket* stream = request->TakeSocketObject();
  ReferencePointer<Zantor::CommunicationCryptHelper> cipher(
      enciphered ? new Zantor::CommunicationCryptHelper : nullptr);
  std::thread reader(ReadRecords, stream, cipher.Get());
  fuzz_peer::Talk(peer, bytes);
  reader.join();
  delete stream;
  return 0;
}
