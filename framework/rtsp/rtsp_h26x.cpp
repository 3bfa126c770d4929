// H.264 (RFC 6184) and H.265 (RFC 7798) payloads back into an Annex B stream.
#include <string>

#include "framework/rtsp/rtsp_client.h"

namespace Zantor {

void RtspClient::HandleH264Unit(const uint8_t* unit, uint32_t length, int32_t timestamp) {
  switch (unit[0] & 0x1F) {
    case 1:
      frameStep = RtspStep::PictureH264P;
      AppendToFrame(startCode.data(), startCode.size());
      AppendToFrame(unit, length);
      break;
    case 5:
      frameStep = RtspStep::PictureH264I;
      StartNalUnit();
      AppendToFrame(unit, length);
      break;
    case 6:
      DeliverSei(unit, length, timestamp);
      break;
    case 7:
      media.sps.assign(unit, unit + length);
      frameStep = RtspStep::SPSPPS;
      break;
    case 8: {
      const int32_t id = H264PpsId(unit, length);
      if (id >= 0) media.ppsById[id].assign(unit, unit + length);
      frameStep = RtspStep::SPSPPS;
      break;
    }
    default:
      break;
  }
}

void RtspClient::HandleH264Fragment(const RtpPacket& packet, int32_t timestamp) {
  const uint8_t* payload = packet.Payload();
  const uint32_t length = packet.PayloadLength();
  if (length < 2) return;
  const uint8_t fu_header = payload[1];
  const bool start = (fu_header & 0x80) != 0;
  uint8_t type = fu_header & 0x1F;
  if (type == 0) type = 5;
  switch (type) {
    case 1:
    case 5: {
      if (type == 5) {
        frameStep = RtspStep::PictureH264I;
        if (start) StartNalUnit();
      } else {
        frameStep = RtspStep::PictureH264P;
        if (start) AppendToFrame(startCode.data(), startCode.size());
      }
      if (start) {
        const uint8_t header = static_cast<uint8_t>((payload[0] & 0xE0) | (fu_header & 0x1F));
        AppendToFrame(&header, 1);
      }
      AppendToFrame(payload + 2, length - 2);
      break;
    }
    case 6:
      DeliverSei(payload, length, timestamp);
      break;
    case 7:
    case 8:
      frameStep = RtspStep::SPSPPS;
      break;
    default:
      break;
  }
}

int32_t RtspClient::HandleH264Payload(const RtpPacket& packet) {
  if (packet.lost) frameDamaged = true;
  const int32_t timestamp = static_cast<int32_t>(packet.timestamp / 90);
  const uint32_t length = packet.PayloadLength();
  if (length == 0) return timestamp;
  const uint8_t* payload = packet.Payload();
  if ((payload[0] & 0x80) != 0) return timestamp;
  const uint8_t type = payload[0] & 0x1F;
  if (type == 24) {
    uint32_t at = 1;
    while (at + 2 <= length) {
      const uint32_t size = static_cast<uint32_t>(payload[at] << 8 | payload[at + 1]);
      if (size > length - at - 2) break;
      const uint8_t* unit = payload + at + 2;
      if (size > 0 && (unit[0] & 0x80) == 0) HandleH264Unit(unit, size, timestamp);
      at += size + 2;
    }
  } else if (type == 28) {
    HandleH264Fragment(packet, timestamp);
  } else {
    HandleH264Unit(payload, length, timestamp);
  }
  return timestamp;
}

namespace {

constexpr uint8_t kHevcLastVclType = 31;
constexpr uint8_t kHevcPrefixSei = 39;

// The random-access pictures (BLA, IDR, CRA) begin a decodable picture.
bool IsHevcKeyPicture(uint8_t type) {
  return type >= 16 && type <= 21;
}

}  // namespace

void RtspClient::StartHevcPicture(uint8_t type, uint8_t first_slice_byte) {
  // first_slice_segment_in_pic_flag
  if (first_slice_byte >= 0x80) media.pictureCounter = 0;
  ++media.pictureCounter;
  if (IsHevcKeyPicture(type)) {
    frameStep = RtspStep::PictureH265I;
    StartNalUnit();
  } else {
    frameStep = RtspStep::PictureH265P;
    AppendToFrame(startCode.data(), startCode.size());
  }
}

void RtspClient::HandleH265Fragment(const RtpPacket& packet, int32_t timestamp) {
  const uint8_t* payload = packet.Payload();
  const uint32_t length = packet.length - packet.headerSize;
  const bool don = media.hasDonFields;
  if (length < (don ? 5u : 3u)) return;
  const uint8_t fu_header = payload[2];
  const bool first = (fu_header & 0x80) != 0;
  const bool last = (fu_header & 0x40) != 0;
  const uint8_t type = fu_header & 0x3F;
  uint32_t data = don ? 5 : 3;
  const uint8_t header[2] = {static_cast<uint8_t>(type << 1 | (payload[0] & 0x81)), payload[1]};
  if (first && don) {
    rtspLog.WriteLine("----> H265 fCurPacketNALUnitType = 49. ExpectDONFields is set. Not implemented yet.", false);
  }
  if (type == kHevcPrefixSei) {
    // An SEI goes to the owner on its own once its last fragment is in;
    // one with a lost fragment is dropped.
    if (first) {
      hevcSeiUnit.assign(header, header + sizeof header);
      hevcSeiOpen = true;
    } else if (packet.lost) {
      hevcSeiOpen = false;
    }
    if (!hevcSeiOpen) return;
    hevcSeiUnit.insert(hevcSeiUnit.end(), payload + data, payload + length);
    if (last) {
      hevcSeiOpen = false;
      DeliverSei(hevcSeiUnit.data(), hevcSeiUnit.size(), timestamp);
    }
    return;
  }
  if (first) {
    if (type <= kHevcLastVclType) {
      StartHevcPicture(type, length > data ? payload[data] : 0);
    } else {
      frameDamaged = true;
      rtspLog.WriteLine("----> H265 nal_unit_type = " + std::to_string(type) +
                            " at fCurPacketNALUnitType = 49. Not implemented yet.",
                        false);
    }
    // The rebuilt header is written in front of the data, not into the packet.
    AppendToFrame(header, sizeof header);
  }
  AppendToFrame(payload + data, length - data);
}

int32_t RtspClient::HandleH265Payload(const RtpPacket& packet) {
  if (packet.lost) frameDamaged = true;
  const int32_t timestamp = static_cast<int32_t>(packet.timestamp / 90);
  // Slices are taken with their padding, parameter sets without.
  const uint32_t length = packet.length - packet.headerSize;
  const uint32_t unit_length = packet.PayloadLength();
  if (length < 2) return timestamp;
  const uint8_t* payload = packet.Payload();
  if ((payload[0] & 0x80) != 0) return timestamp;
  const uint8_t type = (payload[0] >> 1) & 0x3F;
  if (type <= kHevcLastVclType) {
    if (type == 20) {
      rtspLog.WriteLine("----> H265 nal_unit_type = 20 at: assume its the same as 19, so we push like 19", false);
    }
    StartHevcPicture(type, length > 2 ? payload[2] : 0);
    AppendToFrame(payload, length);
    return timestamp;
  }
  switch (type) {
    case 32:
      media.vps.assign(payload, payload + unit_length);
      frameStep = RtspStep::SPSPPS;
      break;
    case 33:
      media.sps.assign(payload, payload + unit_length);
      frameStep = RtspStep::SPSPPS;
      break;
    case 34:
      StoreHevcPps(payload, unit_length);
      frameStep = RtspStep::SPSPPS;
      break;
    case kHevcPrefixSei:
      DeliverSei(payload, unit_length, timestamp);
      break;
    case 48:
      rtspLog.WriteLine("----> H265 fCurPacketNALUnitType = 48. Not implemented yet.", false);
      break;
    case 49:
      HandleH265Fragment(packet, timestamp);
      break;
    default:
      rtspLog.WriteLine("----> H265 fCurPacketNALUnitType = " + std::to_string(type) + ". Not implemented yet.",
                        false);
      break;
  }
  return timestamp;
}

}  // namespace Zantor
