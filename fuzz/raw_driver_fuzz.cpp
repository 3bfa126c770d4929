// The raw text device of TaviIO as the server's messages reach it: a driver
// on a TCP port redirector (the harness's listener on 127.0.0.1) gets one
// server message, builds the frame (escapes of preamble, text and postamble
// decoded, the Arabic transcoding of its port's settings, the checksum) and
// writes it; the harness reads what arrives and compares it with the frame.
//
// Input: [settings][preamble length][postamble length][preamble][postamble]
// [message]. Settings: bits 0-2 the port (0 to 4; ports 1 to 4 transcode in
// modes 1 to 4 with lines of 0, 10, 40 and 500 characters), bit 3 the
// checksum, bit 4 the message in its binary form (else the rest is the text
// of a SendRawData action), bit 5 the activity in place of the action.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>

#include "base/registry_values.h"
#include "fuzz/fuzz_peer.h"
#include "fuzz/io_link.h"
#include "io/driver_support.h"
#include "io/io_settings.h"
#include "io/tavi_raw.h"
#include "messages/actions/actions.h"
#include "messages/tavi_message.h"
#include "setupmodel/device_interfaces.h"

namespace {

using TaviAPI_Namespace::CTaviMessage;

fuzz_peer::Listener* g_listener = nullptr;

// Everything the peer's socket delivers until the driver closes it.
std::string ReadAll(int fd) {
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n > 0) {
      bytes.append(buffer, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  close(fd);
  return bytes;
}

CTaviMessage* MessageOf(uint8_t settings, const std::string& rest) {
  if (settings & 0x10) {
    int32_t error = 0;
    int32_t used = 0;
    return CTaviMessage::CreateFromBinary(reinterpret_cast<const uint8_t*>(rest.data()),
                                          static_cast<int32_t>(rest.size()), error, used);
  }
  if (settings & 0x20) return new TaviAPI_Namespace::CAtySendRawData(1, "Raw", rest.c_str());
  return new TaviAPI_Namespace::CActSendRawData(1, "Raw", rest.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_peer::EmptyRegistry("raw-driver-fuzz");
  const int32_t lengths[] = {0, 10, 40, 500};
  for (int port = 1; port <= 4; ++port) {
    const std::string prefix = "TaviRAW" + std::to_string(port);
    if (!WriteRegistryDWord(SettingsRegistryKey().c_str(), (prefix + "Arabic").c_str(), port) ||
        !WriteRegistryDWord(SettingsRegistryKey().c_str(), (prefix + "ArabicLength").c_str(), lengths[port - 1]))
      abort();
  }
  g_listener = new fuzz_peer::Listener;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const uint8_t settings = data[0];
  const size_t pre = data[1] % 32;
  const size_t post = data[2] % 32;
  if (size < 3 + pre + post) return 0;
  const char* text = reinterpret_cast<const char*>(data) + 3;
  auto* setup = new CRAWDeviceInterface(nullptr, 7, "Raw", "", "");
  setup->Preamble.assign(text, pre);
  setup->Postamble.assign(text + pre, post);
  setup->Checksum = (settings & 0x08) != 0;
  setup->Port().PortNr = static_cast<uint8_t>((settings & 7) % 5);
  setup->Port().ConnectionType = 1;
  setup->Port().IpHost = "127.0.0.1";
  setup->Port().IpPort = g_listener->Port();
  CTaviMessage* message = MessageOf(settings, std::string(text + pre + post, size - 3 - pre - post));

  static fuzz_io::Link link;
  // The redirector's side: the port's open drains five reads of what waits
  // (each a 100 ms wait when nothing comes), then the driver writes.
  std::string received;
  std::thread peer([&] {
    const int fd = g_listener->Accept(10000);
    if (fd < 0) abort();
    static const std::string drained(5 * 1024, '\0');
    if (send(fd, drained.data(), drained.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(drained.size())) abort();
    received = ReadAll(fd);
  });
  TInterfaceThread* driver = CTaviRaw::Create(setup, &link);
  auto* raw = dynamic_cast<CTaviRaw*>(driver);
  std::string expected;
  if (message != nullptr) {
    driver->HandleServerMessage(message);
    if (const std::string* raw_text = RawDataOf(message)) expected = raw->BuildFrame(*raw_text);
    message->Release();
  }
  // The two references of a driver that was made but not started; the port closes with it.
  raw->Release();
  raw->Release();
  peer.join();
  setup->Release();
  if (received != expected) __builtin_trap();
  return 0;
}
