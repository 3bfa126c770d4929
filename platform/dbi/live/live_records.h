#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/base/exception.h"

// The records and command numbers of the live stream protocol between the
// library and a platform server (logical channel "LiveStreamChannel",
// commands of group 4). All integers little-endian; the wire records are
// packed. Every command request starts with the command id (0x66, uint32
// group << 24 | command, uint16 check value), then its payload raw.
//
// A data packet (command 1006): command id, TLiveStreamDataHeader (its size
// field may announce more than 48 bytes, which are skipped), then, with flag
// bit 0 of the header, a media block: TMediaBlockHeader, the block's own
// header (TVideoFrameHeader for video) and the data, header length bytes
// after the block's start.

namespace Plx {

// Which stream the caller wants; sent to the server unchanged.
#pragma pack(push, 1)
struct TLiveStreamDescriptor {
  uint32_t size;
  uint8_t server[8];
  // Bit 0: received on the channel only, never by multicast.
  uint32_t flags;
  uint64_t mediaChannelId;
};
#pragma pack(pop)
static_assert(sizeof(TLiveStreamDescriptor) == 24);
static_assert(offsetof(TLiveStreamDescriptor, flags) == 12);
static_assert(offsetof(TLiveStreamDescriptor, mediaChannelId) == 16);

inline constexpr uint32_t kDescriptorChannelOnly = 1;

}  // namespace Plx

namespace MRVLiveStream {

#pragma pack(push, 1)

// Stream settings for the server; all but the size are the server's.
struct TStreamParameter {
  uint32_t size;
  uint8_t server[20];
};
static_assert(sizeof(TStreamParameter) == 24);

// The server's description of the running stream.
struct TLiveStreamTask {
  uint32_t size;
  uint8_t server[48];
  // The 32-bit value at offset 48, handed to the caller of Open.
  uint32_t ValueAt48() const;
};
static_assert(sizeof(TLiveStreamTask) == 52);

// The header of every data packet.
struct TLiveStreamDataHeader {
  // At least 48; bytes beyond the first 48 are skipped.
  uint32_t size;
  uint32_t value4;
  uint64_t mediaChannelId;
  uint32_t value16;
  uint32_t value20;
  // Server pacing value in milliseconds.
  uint32_t pacing;
  uint32_t value28;
  uint32_t value32;
  // Bit 0: a media block follows; bit 1: built by the multicast receiver.
  uint8_t flags;
  uint8_t reserved37[3];
  uint32_t value40;
  // Nonzero restarts the stream statistics.
  uint32_t value44;
};
static_assert(sizeof(TLiveStreamDataHeader) == 48);
static_assert(offsetof(TLiveStreamDataHeader, pacing) == 24);
static_assert(offsetof(TLiveStreamDataHeader, flags) == 36);
static_assert(offsetof(TLiveStreamDataHeader, value40) == 40);

inline constexpr uint8_t kDataHeaderHasBlock = 1;
inline constexpr uint8_t kDataHeaderMulticast = 2;

// The start of a media block.
struct TMediaBlockHeader {
  uint8_t reserved0[8];
  // 0 media frame, 1 other data, 2 control.
  uint8_t kind;
  uint8_t mediaType;
  // Offset of the first data byte from the start of the block.
  uint16_t headerLength;
  // Header and data.
  uint32_t totalLength;
  // The current date and time when the block was built (low 48 bits UTC
  // milliseconds, then the bias), where the block says so.
  uint8_t dateTime[8];
};
static_assert(sizeof(TMediaBlockHeader) == 24);
static_assert(offsetof(TMediaBlockHeader, kind) == 8);
static_assert(offsetof(TMediaBlockHeader, headerLength) == 10);
static_assert(offsetof(TMediaBlockHeader, totalLength) == 12);
static_assert(offsetof(TMediaBlockHeader, dateTime) == 16);

inline constexpr uint8_t kBlockMediaFrame = 0;
inline constexpr uint8_t kBlockOtherData = 1;
inline constexpr uint8_t kBlockControl = 2;

// The own header of a video frame's block (56 bytes as the multicast
// receiver builds it; other frames carry 40 or 32 bytes of it).
struct TVideoFrameHeader {
  uint64_t time;
  uint32_t value8;
  uint32_t value12;
  uint16_t width;
  uint16_t height;
  uint8_t reserved20[12];
  // Only frames with 0 here are taken for a picture peek.
  uint8_t peekMarker;
  // 0 I-frame, 1 P-frame, 2 B-frame (5 unknown).
  uint8_t frameType;
  uint8_t pictureFlag;
  uint8_t reserved35[5];
  uint32_t value40;
  uint32_t value44;
  // Time stamp distance to the frame's I-frame.
  uint32_t intraDistance;
  uint32_t value52;
};
static_assert(sizeof(TVideoFrameHeader) == 56);
static_assert(offsetof(TVideoFrameHeader, width) == 16);
static_assert(offsetof(TVideoFrameHeader, peekMarker) == 32);
static_assert(offsetof(TVideoFrameHeader, frameType) == 33);
static_assert(offsetof(TVideoFrameHeader, value40) == 40);
static_assert(offsetof(TVideoFrameHeader, intraDistance) == 48);

inline constexpr uint8_t kFrameIntra = 0;
inline constexpr uint8_t kFramePredicted = 1;
inline constexpr uint8_t kFrameBiPredicted = 2;
inline constexpr uint8_t kFrameUnknown = 5;

// Payload of command 1013.
struct TLiveStreamAcknowledge {
  uint32_t size;  // 32
  // Processing interval in milliseconds.
  uint64_t interval;
  // Pacing value of the latest frame.
  uint32_t pacing;
  uint32_t zero16;
  // Frames discarded since the previous acknowledgement.
  uint32_t discarded;
  // 1 while the acknowledgement flag option is on.
  uint32_t flag;
  uint32_t zero28;
};
static_assert(sizeof(TLiveStreamAcknowledge) == 32);
static_assert(offsetof(TLiveStreamAcknowledge, pacing) == 12);
static_assert(offsetof(TLiveStreamAcknowledge, flag) == 24);

// Payload of command 1011: 56, 52, then the caller's 48 task bytes.
struct TLiveStreamSetTask {
  uint32_t size;      // 56
  uint32_t taskSize;  // 52
  uint8_t task[48];
};
static_assert(sizeof(TLiveStreamSetTask) == 56);

// The generic data header of control packet 64, after its data header.
struct TGenericDataHeader {
  uint8_t reserved0[12];
  // The data length plus 8.
  uint32_t length;
  uint8_t reserved16[8];
  uint32_t valueA;
  uint32_t valueB;
};
static_assert(sizeof(TGenericDataHeader) == 32);
static_assert(offsetof(TGenericDataHeader, valueA) == 24);

#pragma pack(pop)

// The caller's record of one data packet, filled by GetData. Natural
// alignment: the uint32 fields at 0 to 32 (the uint64 at 8), the three
// pointers at 40, 48 and 56. The pointers point into the received packet.
struct TLiveStreamData {
  uint32_t size;  // not written
  uint32_t value4;
  uint64_t mediaChannelId;
  uint32_t value16;
  uint32_t value20;
  uint32_t value40;
  uint32_t value44;
  // Block total length minus block header length; 0 without a block.
  uint32_t dataSize;
  // The first data byte; null without a block.
  const uint8_t* data;
  // The TMediaBlockHeader inside the packet; null without a block.
  const TMediaBlockHeader* blockHeader;
  // The block's own header (block header plus 24); null without a block.
  const uint8_t* ownHeader;
};
static_assert(sizeof(TLiveStreamData) == 64);
static_assert(offsetof(TLiveStreamData, dataSize) == 32);
static_assert(offsetof(TLiveStreamData, data) == 40);
static_assert(offsetof(TLiveStreamData, blockHeader) == 48);
static_assert(offsetof(TLiveStreamData, ownHeader) == 56);

// The command group of the live stream and its commands.
inline constexpr uint8_t kLiveStreamGroup = 4;
inline constexpr uint32_t kLiveStreamTimeoutMs = 4000;

enum LiveStreamCommand : uint32_t {
  kCommandStartStreaming = 1003,
  kCommandStopStreaming = 1004,
  kCommandDataPacket = 1006,
  kCommandSynchDSP = 1008,
  kCommandDSPConfigMode1 = 1009,
  kCommandDSPConfigMode0 = 1010,
  kCommandSetTask = 1011,
  kCommandGetTask = 1012,
  kCommandAcknowledge = 1013,
  kCommandSetPriority = 1014,
  kCommandResetPriority = 1015,
  kCommandModifyStreamParameter = 1016,
  kCommandPeekPicture = 1017,
};

// Payload of command 1003 in multicast mode (bytes 4D E7 FA 38).
inline constexpr uint32_t kStartMulticastPayload = 955967309;

// How a command is sent: awaited (waits for the answer) or posted (sent
// without waiting); the data packet is received only.
enum class CommandDelivery { kAwaited, kPosted, kReceived };
// The delivery of a command number; kReceived for numbers outside the protocol.
CommandDelivery DeliveryOf(uint32_t command);

// The tag of a packet in the channel's receive queue.
constexpr uint32_t MakeQueueTag(uint8_t kind, uint8_t media_type, uint8_t peek_marker, uint8_t frame_type) {
  return uint32_t(kind) << 24 | uint32_t(media_type) << 16 | uint32_t(peek_marker) << 8 | frame_type;
}
constexpr uint8_t TagKind(uint32_t tag) { return uint8_t(tag >> 24); }
constexpr uint8_t TagMediaType(uint32_t tag) { return uint8_t(tag >> 16); }
constexpr uint8_t TagPeekMarker(uint32_t tag) { return uint8_t(tag >> 8); }
constexpr uint8_t TagFrameType(uint32_t tag) { return uint8_t(tag); }

// Media-type bytes of the control packets.
inline constexpr uint8_t kControlMulticastInfo = 60;
inline constexpr uint8_t kControlGenericData = 64;

// Error codes of MrvLiveStreamException.
enum LiveStreamError : int32_t {
  kErrorUnsupportedConnection = 4,
  kErrorStreamAlreadyOpen = 6,
  kErrorInvalidDataHeader = 7,
  kErrorInvalidInstance = 10,
  kErrorInvalidConfigMode = 13,
  kErrorInvalidOpenAnswer = 18,
};

// The live stream's error: class value 1004, an empty description.
class MrvLiveStreamException : public Zantor::ZantorException {
 public:
  static constexpr int32_t kClassValue = 1004;
  MrvLiveStreamException(const std::string& message, int32_t code);

  // The message of each error: code 4 "Unsupported connection type", 6
  // "Stream already open", 7 "Server is streaming invalid Data Header", 10
  // "Invalid client instance", 13 "Invalid config mode", 18 "Invalid command
  // answer for open livestream".
  static MrvLiveStreamException Of(LiveStreamError code);
  // Code 10 "Invalid sub channel".
  static MrvLiveStreamException InvalidSubChannel();
};

}  // namespace MRVLiveStream
