// A framework connection as a server accepts it: the input is what the peer
// writes on a real TCP connection on 127.0.0.1, read by the communication
// thread's packet reader (header, length and channel checks, decompression,
// key exchange packets, the channel layer's type 7 requests) and handled by
// the handler of `zantor-probe serve` (commands, echoed one-way packets,
// channel info requests). The peer reads whatever comes back while it
// writes and closes its side once the server has handled it all; the
// connection must end by itself.
// With FUZZ_HTTP the input follows "GET " and the connection is served as
// HTTP (request heads, NTLM's Authorization header). With FUZZ_ENCRYPTED
// the connection's cipher pair is established first (byte 0 even: AES-256,
// odd: Salsa20/20), so the rest meets the packet reader's decryption as the
// bytes arrive and its refusals. Inputs are cut after 4 KiB and a header.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "compat/registry.h"
#include "framework/comm/crypt_helper.h"
#include "framework/comm/socket_settings.h"
#include "framework/probe/serve_communication.h"
#include "fuzz/fuzz_connection.h"

namespace {

using Zantor::ReferencePointer;

fuzz_peer::Listener* g_listener = nullptr;

// Room for a payload of 4 KiB (the step in which payloads are decrypted as
// they arrive) and its header, and a little more: longer inputs only send
// more packets, or longer ones, through the same paths, each packet a turn
// between the connection's threads.
constexpr size_t kMostBytes = 4096 + 64;
// Four encrypted parts of an answer.
constexpr uint32_t kPayloadLimit = 65536;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_peer::EmptyRegistry("fwwire-fuzz");
  // A header may state up to the payload limit, and a compressed payload may
  // state up to a thousand times its length inflated: with the default limit
  // (64 MiB) such inputs take the process's runs at half the speed. A limit
  // above the input's length, and above the part size of an encrypted answer,
  // leaves the refusal, the partial payload and the inflation paths as they are.
  compat::RegistryKey key;
  if (compat::RegistryKey::Create(compat::RegistryHive::kLocalMachine,
                                  Zantor::ReadSocketConfigFromWindowsRegistry::kKeyPath, &key) != compat::RegistryStatus::kOk ||
      key.WriteDword("MaxPayloadBytes", kPayloadLimit) != compat::RegistryStatus::kOk ||
      Zantor::MaxPayloadBytes() != kPayloadLimit) {
    __builtin_trap();
  }
  g_listener = new fuzz_peer::Listener;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), std::min(size, kMostBytes));
#ifdef FUZZ_HTTP
  bytes = "GET " + bytes;
#endif
  ReferencePointer<Zantor::CommunicationCryptHelper> cipher;
#ifdef FUZZ_ENCRYPTED
  if (bytes.empty()) return 0;
  // The pair an exchange leaves, from fixed keys: the exchange's own
  // elliptic-curve work (about 40 ms) does not depend on the input, and
  // each input starts from the same cipher state.
  static constexpr uint8_t kOutKey[32] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                                          17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
  static constexpr uint8_t kInKey[32] = {32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17,
                                         16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
  static constexpr uint8_t kIv[16] = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80,
                                      0x90, 0xA0, 0xB0, 0xC0, 0xD0, 0xE0, 0xF0, 0x01};
  cipher = new Zantor::CommunicationCryptHelper;
  if (!cipher->EstablishFromKeys(bytes[0] % 2 == 0 ? Zantor::kCryptAes256 : Zantor::kCryptSalsa20, kOutKey, kInKey,
                                 kIv)) {
    __builtin_trap();  // fixed keys that every cipher takes
  }
  bytes.erase(0, 1);
#endif
  fuzz_peer::ServeConnection(*g_listener, new zantor_probe::ServeCommunication, bytes, cipher);
  return 0;
}
