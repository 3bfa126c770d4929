// RTCP of the receive side: the walk of a compound packet and the receiver
// report that answers a sender report.
//
// Each packet: byte 0 version 2 (0x80 to 0xBF), byte 1 the type (200 sender
// report, 203 BYE), bytes 2-3 the length in 32-bit words minus one.
#include <algorithm>

#include "framework/rtsp/pooled_buffer.h"
#include "framework/rtsp/rtsp_client.h"

namespace Zantor {

namespace {

constexpr uint8_t kSenderReport = 200;
constexpr uint8_t kReceiverReport = 201;
constexpr uint8_t kBye = 203;
constexpr uint32_t kReportSsrc = 123456678;

}  // namespace

bool RtspClient::ProcessRtcpPacket(Buffer& buffer, uint32_t offset, uint32_t length) {
  const uint64_t size = buffer.DataSize();
  if (offset >= size) return false;
  const uint64_t end = length == 0 ? size : std::min<uint64_t>(size, uint64_t{offset} + length);
  bool sender_report = false;
  for (uint64_t position = offset; position + 4 <= end;) {
    const uint8_t* packet = buffer.Data() + position;
    if (packet[0] < 0x80 || packet[0] > 0xBF) break;
    const uint8_t type = packet[1];
    const uint32_t words = static_cast<uint32_t>(packet[2]) << 8 | packet[3];
    if (type == kSenderReport) {
      sender_report = true;
    } else if (type == kBye) {
      streaming = false;
      reconnectDirectly = true;
      rtspLog.WriteLine("BYE command from camera was received!", false);
      Teardown();
    }
    position += (uint64_t{words} + 1) * 4;
  }
  return sender_report;
}

Buffer::PtrType RtspClient::BuildReceiverReport() {
  const uint8_t report[] = {0x80,
                            kReceiverReport,
                            0x00,
                            0x01,
                            static_cast<uint8_t>(kReportSsrc >> 24),
                            static_cast<uint8_t>(kReportSsrc >> 16),
                            static_cast<uint8_t>(kReportSsrc >> 8),
                            static_cast<uint8_t>(kReportSsrc)};
  Buffer::PtrType buffer = NewPooledBuffer(sizeof report);
  buffer->Append(report, sizeof report);
  return buffer;
}

}  // namespace Zantor
