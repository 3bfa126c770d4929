// RTCP as it arrives: one datagram walked from an offset within a window (the
// first two bytes choose both), then the same bytes as interleaved frames of
// the RTSP connection, whose sender reports are answered with the receiver
// report. The walk stays inside the window; a BYE always ends the stream; a
// reply is one framed receiver report.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "framework/base/buffer_pool.h"
#include "fuzz/rtsp_fuzz_client.h"

namespace {

const uint8_t kReport[] = {0x80, 0xC9, 0x00, 0x01, 0x07, 0x5B, 0xCC, 0xA6};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static Zantor::ReferencePointer<QuietRtspClient> client(new QuietRtspClient());
  const uint8_t* bytes = data + 2;
  const size_t count = size - 2;

  // The window lies in a buffer of its own, so reading past it is seen.
  Zantor::Buffer::PtrType datagram = Zantor::BufferPool::Instance()->Allocate(0);
  const uint32_t offset = count == 0 ? 0 : data[0] % count;
  const uint32_t length = data[1] == 0 ? 0 : std::min<uint32_t>(data[1], static_cast<uint32_t>(count - offset));
  datagram->Append(bytes, length == 0 ? count : offset + length);
  client->streaming = true;
  client->reconnectDirectly = false;
  client->ProcessRtcpPacket(*datagram, offset, length);
  if (client->reconnectDirectly == client->streaming) abort();

  client->tcpReceiveBuffer = Zantor::BufferPool::Instance()->Allocate(0);
  client->tcpReceiveBuffer->Append(bytes, count);
  Zantor::Buffer::PtrType reply;
  client->DemuxInterleavedFrames(reply);
  if (reply->DataSize() != 0) {
    if (reply->DataSize() != 4 + sizeof kReport || reply->Data()[0] != '$' || reply->Data()[2] != 0 ||
        reply->Data()[3] != sizeof kReport || std::memcmp(reply->Data() + 4, kReport, sizeof kReport) != 0) {
      abort();
    }
  }
  client->LimitInterleavedBacklog();
  return 0;
}
