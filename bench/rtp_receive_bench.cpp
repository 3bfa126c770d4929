// The RTP receive side over 60 s of 1080p H.264 in FU-A packets (1400-byte
// MTU), against a plain loop that appends the same payload bytes to a growing
// buffer. RTP_BENCH_PACKETS names a packet file of zantor-probe rtp-feed
// (16-bit big-endian length, packet) to use instead of the synthetic stream.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include <benchmark/benchmark.h>

#include "framework/base/buffer_pool.h"
#include "framework/rtsp/rtsp_client.h"

namespace {

using Packet = std::vector<uint8_t>;

class BenchClient : public Zantor::RtspClient {
 public:
  void OnStep(const Zantor::Buffer::PtrType& /*buffer*/, Zantor::RtspStep /*step*/, int32_t /*timestamp*/) override {
    ++frames;
  }
  uint64_t frames = 0;
};

Packet Rtp(uint16_t sequence, uint32_t timestamp, bool marker, const uint8_t* payload, size_t length) {
  Packet packet(12 + length);
  packet[0] = 0x80;
  packet[1] = static_cast<uint8_t>((marker ? 0x80 : 0) | 96);
  packet[2] = static_cast<uint8_t>(sequence >> 8);
  packet[3] = static_cast<uint8_t>(sequence);
  for (int i = 0; i < 4; ++i) packet[4 + i] = static_cast<uint8_t>(timestamp >> (24 - 8 * i));
  std::memcpy(packet.data() + 12, payload, length);
  return packet;
}

// 1500 pictures at 25 fps, an IDR of 120 kB every 25, P pictures of 30 kB.
std::vector<Packet> Synthetic() {
  std::vector<Packet> packets;
  uint16_t sequence = 0;
  // SPS and PPS in a STAP-A before every IDR.
  const uint8_t stap[] = {0x18, 0, 5, 0x67, 0x64, 0x00, 0x28, 0xAC, 0, 4, 0x68, 0xEE, 0x3C, 0x80};
  std::vector<uint8_t> fragment(1400);
  for (size_t i = 0; i < fragment.size(); ++i) fragment[i] = static_cast<uint8_t>(i * 7 + 1);
  for (uint32_t picture = 0; picture < 1500; ++picture) {
    const uint32_t timestamp = picture * 3600;
    const bool intra = picture % 25 == 0;
    if (intra) packets.push_back(Rtp(sequence++, timestamp, false, stap, sizeof stap));
    const uint8_t type = intra ? 5 : 1;
    const size_t size = intra ? 120000 : 30000;
    const size_t count = (size + 1397) / 1398;
    for (size_t n = 0; n < count; ++n) {
      fragment[0] = 0x60 | 28;
      fragment[1] = static_cast<uint8_t>((n == 0 ? 0x80 : 0) | (n + 1 == count ? 0x40 : 0) | type);
      packets.push_back(Rtp(sequence++, timestamp, n + 1 == count, fragment.data(), fragment.size()));
    }
  }
  return packets;
}

std::vector<Packet> FromFile(const char* path) {
  std::ifstream file(path, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<Packet> packets;
  size_t at = 0;
  while (at + 2 <= bytes.size()) {
    const size_t length = static_cast<size_t>(bytes[at]) << 8 | bytes[at + 1];
    at += 2;
    if (length > bytes.size() - at) break;
    packets.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                         bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
    at += length;
  }
  return packets;
}

const std::vector<Packet>& Packets() {
  static const std::vector<Packet> packets = [] {
    const char* path = std::getenv("RTP_BENCH_PACKETS");
    return path ? FromFile(path) : Synthetic();
  }();
  return packets;
}

void Count(benchmark::State& state, const std::vector<Packet>& packets) {
  uint64_t bytes = 0;
  for (const Packet& packet : packets) bytes += packet.size();
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * packets.size()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void ProcessRtpPacketWithDelivery(benchmark::State& state) {
  const auto& packets = Packets();
  Zantor::Buffer::PtrType buffer = Zantor::BufferPool::Instance()->Allocate(0);
  for (auto _ : state) {
    Zantor::ReferencePointer<BenchClient> client(new BenchClient());
    client->media.videoPayloadType = 96;
    client->media.videoCodec = "H264";
    client->media.audioPayloadType = 97;
    for (const Packet& packet : packets) {
      buffer->Clear();
      buffer->Append(packet.data(), packet.size());
      client->ProcessRtpPacket(*buffer, 0, 0);
    }
    benchmark::DoNotOptimize(client->frames);
  }
  Count(state, packets);
}

void PlainAppendLoop(benchmark::State& state) {
  const auto& packets = Packets();
  std::vector<uint8_t> frame;
  for (auto _ : state) {
    for (const Packet& packet : packets) {
      frame.insert(frame.end(), packet.begin() + 12, packet.end());
      if ((packet[1] & 0x80) != 0) {
        benchmark::DoNotOptimize(frame.data());
        frame = std::vector<uint8_t>();
      }
    }
  }
  Count(state, packets);
}

BENCHMARK(ProcessRtpPacketWithDelivery)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainAppendLoop)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
