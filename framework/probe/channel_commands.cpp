// Commands for payload compression and the continuous-multicast setting.
// Bytes go in and out as hexadecimal text.
#include <iostream>
#include <string>
#include <vector>

#include "framework/comm/buffer_queue.h"
#include "framework/comm/payload_compression.h"
#include "framework/comm/socket_settings.h"
#include "framework/probe/probe.h"

namespace zantor_probe {

namespace {

// "1" or "0", TAB, the payload the reference holds afterwards.
void PrintPayload(bool changed, const Zantor::Buffer& buffer) {
  std::cout << (changed ? 1 : 0) << '\t' << ToHex(buffer.Data(), buffer.DataSize()) << "\n";
}

void Compress(const Args& args) {
  NeedArgs(args, 1);
  Zantor::Buffer::PtrType buffer = BufferFromHex(args[0]);
  const bool changed = Zantor::CompressPayload(buffer);
  PrintPayload(changed, *buffer);
}

void Decompress(const Args& args) {
  NeedArgs(args, 1);
  Zantor::Buffer::PtrType buffer = BufferFromHex(args[0]);
  const bool changed = Zantor::DecompressPayload(buffer);
  PrintPayload(changed, *buffer);
}

void PayloadLimit(const Args&) {
  std::cout << Zantor::MaxPayloadBytes() << "\n";
}

void ContinuousMulticast(const Args&) {
  std::cout << (Zantor::ContinuousMulticastActive() ? 1 : 0) << "\n";
}

const Command kCommands[] = {
    {"compress", "<hex>", Compress},
    {"decompress", "<hex>", Decompress},
    {"payload-limit", "", PayloadLimit},
    {"continuous-multicast", "", ContinuousMulticast},
};

ProbeCommands registered(kCommands);

}  // namespace

}  // namespace zantor_probe
