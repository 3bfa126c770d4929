// Payload handlers of the receive side: audio (G.711, G.726, L16, AAC),
// JPEG, MPEG video, metadata and raw streams.
#include <algorithm>
#include <string>

#include "framework/rtsp/pooled_buffer.h"
#include "framework/rtsp/rtsp_client.h"

namespace Zantor {

namespace {

// Integer milliseconds of an RTP time stamp at a clock rate.
int32_t Milliseconds(uint32_t timestamp, uint32_t clock_rate) {
  // Clocks below 1 kHz would divide by zero.
  const uint32_t per_ms = std::max<uint32_t>(clock_rate / 1000, 1);
  return static_cast<int32_t>(timestamp / per_ms);
}

RtspStep AudioStep(const std::string& codec, uint32_t payload_type, uint32_t clock_rate, bool lsb_first) {
  if (payload_type == 0) return RtspStep::AudioUlaw;
  if (payload_type == 8) return RtspStep::AudioAlaw;
  static const struct {
    const char* name;
    RtspStep msb;
    RtspStep lsb;
  } kG726[] = {{"G726-16", RtspStep::AudioG726_16_msb, RtspStep::AudioG726_16_lsb},
               {"G726-24", RtspStep::AudioG726_24_msb, RtspStep::AudioG726_24_lsb},
               {"G726-32", RtspStep::AudioG726_32_msb, RtspStep::AudioG726_32_lsb},
               {"G726-40", RtspStep::AudioG726_40_msb, RtspStep::AudioG726_40_lsb}};
  for (const auto& g726 : kG726) {
    if (codec == g726.name) return lsb_first ? g726.lsb : g726.msb;
  }
  if (clock_rate == 16000) {
    if (codec == "PCMU") return RtspStep::AudioUlaw16kHz;
    if (codec == "PCMA") return RtspStep::AudioAlaw16kHz;
    if (codec == "L16") return RtspStep::AudioPCMRaw16kHz16Bit;
  }
  std::string lower = codec;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  if (lower == "mpeg4-generic") return RtspStep::AudioAac;
  return RtspStep::StepSecondTypToStream;
}

RtspStep AacStep(uint32_t clock_rate) {
  static const uint32_t kLimits[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000, 64000, 88200};
  int32_t step = static_cast<int32_t>(RtspStep::AudioAac8kHz);
  for (uint32_t limit : kLimits) {
    if (clock_rate <= limit) break;
    ++step;
  }
  return static_cast<RtspStep>(step);
}

}  // namespace

void RtspClient::AppendAudio(RtspStep step, const void* data, size_t length) {
  // The video frame in assembly keeps its step.
  const RtspStep video_step = frameStep;
  frameStep = step;
  AppendToFrame(data, length);
  frameStep = video_step;
}

void RtspClient::HandleAudioPayload(const RtpPacket& packet) {
  const RtspStep step = AudioStep(media.audioCodec, media.audioPayloadType, media.audioClockRate,
                                  settings.g726LsbFirst);
  if (step == RtspStep::AudioAac) {
    HandleAacPayload(packet);
    return;
  }
  if (packet.headerSize >= packet.length) return;
  const int32_t timestamp = Milliseconds(packet.timestamp, media.audioClockRate ? media.audioClockRate : 8000);
  audioFrame = NewPooledBuffer(kFrameCapacity);
  const uint8_t* payload = packet.Payload();
  const uint32_t length = packet.PayloadLength();
  if (step == RtspStep::AudioPCMRaw16kHz16Bit) {
    // An odd last byte holds no whole sample.
    for (uint32_t i = 0; i + 1 < length; i += 2) {
      const uint16_t sample = static_cast<uint16_t>(payload[i] << 8 | payload[i + 1]);
      AppendAudio(step, &sample, sizeof sample);
    }
  } else {
    AppendAudio(step, payload, length);
  }
  CompleteFrame(audioFrame, step, timestamp, true);
}

void RtspClient::HandleAacPayload(const RtpPacket& packet) {
  const uint32_t clock_rate = media.audioClockRate;
  if (packet.headerSize >= packet.length || clock_rate == 0) return;
  const RtspStep step = AacStep(clock_rate);
  const int32_t timestamp = Milliseconds(packet.timestamp, clock_rate);
  audioFrame = NewPooledBuffer(kFrameCapacity);
  const uint8_t* payload = packet.Payload();
  if (packet.PayloadLength() < 2) return;
  const uint32_t header_bits = static_cast<uint32_t>(payload[0] << 8 | payload[1]);
  const uint32_t header_bytes = (header_bits + 7) / 8;
  if (packet.headerSize + header_bytes + packet.padding + 2 > packet.length) return;
  if (header_bytes != 2) rtspLog.WriteLine("AUHeader-At-AAC-is-higher-2", false);
  const uint8_t* unit = payload + 2 + header_bytes;
  const uint32_t size = packet.PayloadLength() - header_bytes - 2;
  if (size < 2 || unit[0] != 0xFF || (unit[1] & 0xF0) != 0xF0) {
    const uint32_t n = size + 7;
    const auto f = static_cast<uint8_t>(AacSamplingFrequencyIndex(clock_rate));
    const uint8_t adts[7] = {0xFF,
                             0xF1,
                             static_cast<uint8_t>(0x40 | f << 2),
                             static_cast<uint8_t>(0x40 | n >> 11),
                             static_cast<uint8_t>(n >> 3),
                             static_cast<uint8_t>((n & 7) << 5 | 0x1F),
                             0xFC};
    AppendAudio(step, adts, sizeof adts);
  }
  AppendAudio(step, unit, size);
  CompleteFrame(audioFrame, step, timestamp, true);
}

int32_t RtspClient::HandleJpegPayload(const RtpPacket& packet) {
  if (packet.lost) frameDamaged = true;
  const int32_t timestamp = static_cast<int32_t>(packet.timestamp / 90);
  frameStep = RtspStep::PictureJpeg;
  const uint8_t* payload = packet.Payload();
  const uint32_t p = packet.length - packet.headerSize;
  const uint8_t* extension_data = packet.data + packet.extensionStart + 4;
  if (p < 8) {
    if (packet.extensionSize > 4) AppendToFrame(extension_data, packet.extensionSize - 4);
    return timestamp;
  }
  const uint32_t fragment_offset = static_cast<uint32_t>(payload[1] << 16 | payload[2] << 8 | payload[3]);
  const uint8_t type = payload[4];
  const uint8_t q = payload[5];
  if (fragment_offset == 0) {
    if (videoFrame->DataSize() > 0) {
      FlushFrame(true, timestamp - 20);
      rtspLog.WriteLine("DBG_ERROR: There are already information at Jpeg Picturebuf. Send old Picture with Timestamp: " +
                            std::to_string(timestamp - 20),
                        false);
      rtspLog.WriteLine("DBG_ERROR: New picture with Timestamp: " + std::to_string(timestamp) +
                            " will be received further.",
                        false);
    }
    SetFrameStart(true);
  }
  uint32_t width = packet.sofWidth;
  uint32_t height = packet.sofHeight;
  if (!packet.hasSof) {
    width = (payload[6] * 8u) & 0xFFFF;
    if (width == 0 && jpegWidth > 0) width = jpegWidth;
    height = (payload[7] * 8u) & 0xFFFF;
    if (height == 0 && jpegHeight > 0) height = jpegHeight;
    if (width == 0) width = 2048;
    if (height == 0) height = 2048;
  }
  uint32_t restart_header = 0;
  uint16_t restart_interval = 0;
  if (type >= 64 && type <= 127) {
    if (p < 12) return timestamp;
    restart_header = 4;
    restart_interval = static_cast<uint16_t>(payload[8] << 8 | payload[9]);
  }
  uint32_t quant_header = 0;
  if (fragment_offset == 0 && q != 0) {
    const uint8_t* tables = nullptr;
    uint32_t table_length = 0;
    uint8_t computed[128];
    if (q < 127) {
      MakeJpegQuantTables(computed, q);
      tables = computed;
      table_length = sizeof computed;
    } else {
      const uint32_t at = 8 + restart_header;
      if (p < at + 4) return timestamp;
      table_length = static_cast<uint32_t>(payload[at + 2] << 8 | payload[at + 3]);
      if (table_length > packet.PayloadLength() - at - 4) return timestamp;
      tables = payload + at + 4;
      quant_header = table_length + 4;
    }
    // An odd table length is written whole, so it is reserved whole.
    const uint32_t size = JpegHeaderSize(table_length, restart_interval, packet.app1Length);
    const uint32_t at = ReserveInVideoFrame(size);
    BuildJpegHeader(videoFrame->Data() + at, (type & 1) != 0, static_cast<uint16_t>(width),
                    static_cast<uint16_t>(height), tables, table_length, restart_interval, packet.app1,
                    packet.app1Length);
  }
  if (packet.extensionSize > 0 && ((width == 0 && height == 0) || p == 8)) {
    AppendToFrame(packet.data + packet.extensionStart, packet.extensionSize);
    return timestamp;
  }
  const uint32_t headers = quant_header + restart_header + 8;
  if (packet.PayloadLength() > headers) AppendToFrame(payload + headers, packet.PayloadLength() - headers);
  return timestamp;
}

int32_t RtspClient::HandleMpegVideoPayload(const RtpPacket& packet) {
  if (packet.lost) frameDamaged = true;
  const int32_t timestamp = static_cast<int32_t>(packet.timestamp / 90);
  const uint32_t p = packet.length - packet.headerSize;
  if (p < 4) return timestamp;
  const uint8_t* payload = packet.Payload();
  if ((payload[2] & 7) == 1) {
    frameStep = RtspStep::PictureMpeg4cctvI;
    if ((payload[2] & 0x20) != 0) {
      videoFrame->Clear();
      SetFrameStart(true);
    }
  } else {
    frameStep = RtspStep::PictureMpeg4cctvB;
  }
  AppendToFrame(payload + 4, p - 4);
  return timestamp;
}

int32_t RtspClient::HandleMetadataPayload(const RtpPacket& packet) {
  frameStep = media.videoCodec == "vnd.onvif.metadata" ? RtspStep::StepOnvifConformMetaData
                                                        : RtspStep::StepFirstTypToStream;
  SetFrameStart(true);
  const int32_t timestamp = Milliseconds(packet.timestamp, media.videoClockRate ? media.videoClockRate : 90000);
  AppendToFrame(packet.Payload(), packet.length - packet.headerSize);
  return timestamp;
}

}  // namespace Zantor
