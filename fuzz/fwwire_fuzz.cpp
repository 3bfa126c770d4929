// A framework connection as a server accepts it: the input is what the peer
// writes on a real TCP connection on 127.0.0.1, read by the communication
// thread's packet reader (header, length and channel checks, decompression,
// key exchange packets, the channel layer's type 7 requests) and handled by
// the handler of `zantor-probe serve` (commands, echoed one-way packets,
// channel info requests). The peer reads whatever comes back while it
// writes, then closes its side; the connection must end by itself.
// With FUZZ_HTTP the input follows "GET " and the connection is served as
// HTTP (request heads, NTLM's Authorization header). With FUZZ_ENCRYPTED
// the connection's cipher pair is established first (byte 0 even: AES-256,
// odd: Salsa20/20), so the rest meets the packet reader's decryption as the
// bytes arrive and its refusals.
#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/comm/crypt_helper.h"
#include "framework/comm/tests/direct_exchange.h"
#include "framework/probe/serve_communication.h"
#include "fuzz/fuzz_connection.h"

namespace {

using Zantor::ReferencePointer;

fuzz_peer::Listener* g_listener = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_peer::EmptyRegistry("fwwire-fuzz");
  g_listener = new fuzz_peer::Listener;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
#ifdef FUZZ_HTTP
  bytes = "GET " + bytes;
#endif
  ReferencePointer<Zantor::CommunicationCryptHelper> cipher;
#ifdef FUZZ_ENCRYPTED
  if (bytes.empty()) return 0;
  cipher = new Zantor::CommunicationCryptHelper;
  ReferencePointer<Zantor::CommunicationCryptHelper> peer_cipher(new Zantor::CommunicationCryptHelper);
  if (!Zantor::crypt_test::EstablishPair(*peer_cipher, *cipher,
                                        bytes[0] % 2 == 0 ? Zantor::kCryptAes256 : Zantor::kCryptSalsa20)) {
    __builtin_trap();  // the exchange itself does not depend on the input
  }
  bytes.erase(0, 1);
#endif
  fuzz_peer::ServeConnection(*g_listener, new zantor_probe::ServeCommunication, bytes, cipher);
  return 0;
}
