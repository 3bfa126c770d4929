// The RTP receive side: header, sequence test, loss counting, ONVIF header
// extensions and the hand-over to the payload handlers.
#include <cstring>
#include <string>

#include "framework/base/critical_section.h"
#include "framework/rtsp/rtsp_client.h"

namespace Zantor {

namespace {

constexpr int64_t kTicksPerMs = 10000;

uint16_t Word(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

uint32_t Long(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
         p[3];
}

// The first position in [from, to) where the two bytes a b begin; -1 for none.
int64_t FindPair(const uint8_t* data, uint32_t from, uint32_t to, uint32_t end, uint8_t a, uint8_t b) {
  for (uint32_t i = from; i < to && i + 1 < end; ++i) {
    if (data[i] == a && data[i + 1] == b) return i;
  }
  return -1;
}

bool IsH264(const std::string& codec) {
  return codec == "H264" || codec == "h264";
}

bool IsH265(const std::string& codec) {
  return codec == "H265" || codec == "h265";
}

}  // namespace

bool RtspClient::LogIntervalPassed(int64_t& last, int32_t interval_ms) {
  const int64_t now = clock_();
  if (interval_ms != 0 && (now - last) / kTicksPerMs <= interval_ms) return false;
  last = now;
  return true;
}

void RtspClient::DropMalformedPacket(const char* reason) {
  ++malformedPacketsTotal;
  if (LogIntervalPassed(lastMalformedLogTime, logIntervalSequenceError)) {
    rtspLog.WriteLine(std::string("RTP packet dropped, ") + reason + ". Dropped/Total: " +
                          std::to_string(malformedPacketsTotal),
                      false);
  }
}

bool RtspClient::CheckSequence(uint32_t payload_type, uint16_t sequence, uint32_t timestamp, bool& lost) {
  const auto entry = lastSequenceByPayloadType.find(payload_type);
  if (entry == lastSequenceByPayloadType.end() || !dataLine.empty()) return true;
  const int32_t last = entry->second;
  const int32_t d = static_cast<int32_t>(sequence) - last;
  const int32_t allowed_double = allowedDoublePacketDifference;
  const int32_t allowed_difference = allowedDifferenceBeforeDisconnect;
  const std::string log_address = hostText.empty() ? media.videoAddress : hostText;
  const std::string type_text = std::to_string(payload_type);

  const bool first_skip = -allowed_double < d && d <= 0;
  if (first_skip || (65535 - allowed_double < d && d <= 65535)) {
    if (LogIntervalPassed(lastDoublePacketLogTime, logIntervalDoublePacket)) {
      rtspLog.WriteLine("Following packet was out of range or was seen twice. This packet will be skiped: " +
                            std::to_string(sequence) + (first_skip ? ", (FirstSkipStep), IP: " : ", (SecondSkipStep), IP: ") +
                            log_address + " Payload: " + type_text,
                        false);
    }
    return false;
  }

  const bool video = payload_type == media.videoPayloadType;
  const std::string& address = video ? media.videoAddress : media.audioAddress;
  const std::string port = std::to_string(video ? media.videoRtpPort : media.audioRtpPort);
  if (last == 65535 && !media.videoAddress.empty()) {
    rtspLog.WriteLine("Last Sequencenumber (65535) reached: " + hostText + "\\" + address + ":" + port +
                          " Payload: " + type_text,
                      true);
  }
  if (d == 1 || d == -65535) return true;

  lost = true;
  const std::string range = std::to_string(last) + "-" + std::to_string(sequence);
  if (disconnectAtBigSequenceDifference &&
      ((allowed_difference - 65535 < d && d < -allowed_double) || d > allowed_difference)) {
    rtspLog.WriteLine(log_address + " got much lost packets. Disconnect will be initialized. " + range +
                          " Payload: " + type_text,
                      false);
    streaming = false;
    reconnectDirectly = true;
  }
  lostPacketsTotal = static_cast<int32_t>(static_cast<uint32_t>(lostPacketsTotal) + static_cast<uint32_t>(d - 1));
  if (LogIntervalPassed(lastSequenceErrorLogTime, logIntervalSequenceError)) {
    std::string kind;
    const auto step = static_cast<int32_t>(frameStep);
    auto frame_kind = [&](int32_t intra, int32_t predicted) {
      if (step == intra) return std::string(", I-Frame");
      if (step == predicted) return std::string(", P-Frame");
      return ", MediaTyp: " + std::to_string(step);
    };
    if (IsH264(media.videoCodec)) kind = frame_kind(13, 14);
    if (IsH265(media.videoCodec)) kind = frame_kind(51, 52);
    std::string line = hostText;
    if (!media.videoAddress.empty()) line += "\\" + address + ":" + port;
    line += " got missing sequencenumber: " + range + ", Payload: " + type_text + kind + ", Timestamp: " +
            std::to_string(video ? timestamp / 90 : timestamp / 8) + ", LostPackets/Total: " + std::to_string(d - 1) +
            "/" + std::to_string(lostPacketsTotal);
    rtspLog.WriteLine(line, false);
  }
  return true;
}

void RtspClient::ReadHeaderExtension(RtpPacket& packet) {
  const uint8_t* data = packet.data;
  const uint32_t e = packet.extensionStart;
  const uint16_t profile = Word(data + e);
  const uint32_t start = e + 4;
  const uint32_t window = start + packet.extensionSize;
  if (profile == 0xFFD8) {
    const int64_t sof = FindPair(data, start, window, packet.length, 0xFF, 0xC0);
    if (sof >= 0 && sof + 9 <= packet.length) {
      packet.hasSof = true;
      packet.sofHeight = Word(data + sof + 5);
      packet.sofWidth = Word(data + sof + 7);
    }
    const int64_t app1 = FindPair(data, start, window, packet.length, 0xFF, 0xE1);
    if (app1 >= 0 && app1 + 4 <= packet.length) {
      const uint32_t length = Word(data + app1 + 2) + 2u;
      if (app1 + length <= packet.length) {
        packet.app1 = data + app1;
        packet.app1Length = length;
      }
    }
  } else if (profile == 0xABAC && start + 8 <= packet.length) {
    const uint64_t seconds = Long(data + start);
    const uint64_t fraction = Long(data + start + 4);
    const uint64_t era = (seconds & 0x80000000u) == 0 ? (uint64_t{1} << 32) : 0;
    const uint64_t position = (seconds + 9435484800ull + era) * 10000000ull + (fraction * 10000000ull >> 32);
    ScopedLock guard(lock);
    replayPosition = position;
  }
}

bool RtspClient::ProcessRtpPacket(Buffer& buffer, uint32_t offset, uint32_t length) {
  const uint8_t* data = buffer.CheckedPointer(offset);
  const uint32_t available = buffer.DataSize() - offset;
  if (length == 0) length = available;
  if (length > available) {
    DropMalformedPacket("length beyond the received data");
    return streaming;
  }
  // Only version 2 is read.
  if (length == 0 || (data[0] & 0xC0) != 0x80) return streaming;
  if (length < 12) {
    DropMalformedPacket("shorter than its header");
    return streaming;
  }

  RtpPacket packet;
  packet.data = data;
  packet.length = length;
  packet.padding = (data[0] & 0x20) != 0 ? data[length - 1] : 0;
  const bool has_extension = (data[0] & 0x10) != 0;
  const uint32_t csrc_count = data[0] & 0x0F;
  bool marker = (data[1] & 0x80) != 0;
  const uint32_t payload_type = data[1] & 0x7F;

  if (settings.transport >= RtspTransport::ParametersMulticast &&
      settings.transport <= RtspTransport::ParametersWithoutSockets) {
    if (payload_type == 0 || payload_type == 8) {
      media.audioPayloadType = payload_type;
    } else if (payload_type == 26) {
      media.videoPayloadType = payload_type;
      media.videoClockRate = 90000;
    } else if (payload_type >= 96) {
      media.videoPayloadType = payload_type;
      media.videoClockRate = 90000;
      media.videoCodec = "H264";
    }
  }

  const uint16_t sequence = Word(data + 2);
  packet.timestamp = Long(data + 4);

  // Sizes taken from the packet must lie inside it before anything is used.
  packet.extensionStart = 12 + 4 * csrc_count;
  packet.headerSize = packet.extensionStart;
  if (packet.headerSize > length) {
    DropMalformedPacket("CSRC list beyond the packet");
    return streaming;
  }
  if (has_extension) {
    if (packet.extensionStart + 4 > length) {
      DropMalformedPacket("header extension beyond the packet");
      return streaming;
    }
    packet.extensionSize = 4u * Word(data + packet.extensionStart + 2) + 4;
    packet.headerSize += packet.extensionSize;
    if (packet.headerSize > length) {
      DropMalformedPacket("header extension beyond the packet");
      return streaming;
    }
  }
  if (packet.padding > length - packet.headerSize) {
    DropMalformedPacket("padding beyond the packet");
    return streaming;
  }

  if (!CheckSequence(payload_type, sequence, packet.timestamp, packet.lost)) return streaming;
  lastSequenceByPayloadType[payload_type] = sequence;
  if (has_extension) ReadHeaderExtension(packet);

  if (payload_type == media.audioPayloadType) {
    HandleAudioPayload(packet);
    return streaming;
  }
  if (payload_type != media.videoPayloadType) return streaming;

  int32_t timestamp = static_cast<int32_t>(packet.timestamp);
  if (payload_type == 26) {
    timestamp = HandleJpegPayload(packet);
  } else if (payload_type == 32) {
    timestamp = HandleMpegVideoPayload(packet);
  } else if (IsH264(media.videoCodec)) {
    timestamp = HandleH264Payload(packet);
  } else if (IsH265(media.videoCodec)) {
    timestamp = HandleH265Payload(packet);
  } else if (media.videoCodec == "vnd.onvif.metadata" || settings.firstMediaLine != "m=video") {
    timestamp = HandleMetadataPayload(packet);
  } else {
    rtspLog.WriteLine("Payload is not supported by Quandrel-RTSP-Client", false);
    streaming = false;
    Teardown();
  }

  if ((frameStep == RtspStep::PictureH265I || frameStep == RtspStep::PictureH265P) &&
      media.pictureCounter < media.tileCount) {
    marker = false;
  }
  FlushFrame(marker, timestamp);
  return streaming;
}

}  // namespace Zantor
