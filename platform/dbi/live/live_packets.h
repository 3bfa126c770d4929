#pragma once

#include <cstdint>
#include <string>

#include "framework/base/buffer.h"
#include "framework/base/value_list.h"
#include "platform/dbi/live/live_records.h"

// Reading the packets of a live stream's channel (layouts in live_records.h).
//
// Control packets carry block kind 2 in their queue tag; the media-type byte
// of the tag tells them apart:
//   60 multicast information: command id, 48 bytes, 40 bytes, then a value
//      list with the keys below
//   64 generic data: command id, a 48-byte data header, TGenericDataHeader,
//      then the data (its length field minus 8, as unsigned, at most what is
//      left in the packet)

namespace MRVLiveStream {

// How the server offers the stream by multicast: the value list keys
// "enabled" (any integer; missing 0), "iscctv" (bool; missing false),
// "video", "audio" and "sdescr" (texts; missing empty).
struct TMulticastInfo {
  int64_t enabled = 0;
  bool isCctv = false;
  std::string video;
  std::string audio;
  std::string sessionDescription;

  // "enabled" 1: received by multicast; anything else: on the channel.
  bool Multicast() const { return enabled == 1; }

  static TMulticastInfo FromValueList(const Zantor::ValueList& list);
  // The buffer form of a value list from the read position; another magic
  // raises "Wrong value list identifier".
  static TMulticastInfo FromBuffer(Zantor::Buffer& buffer);
  // The keys as FromValueList reads them.
  void WriteTo(Zantor::ValueList& list) const;

  friend bool operator==(const TMulticastInfo&, const TMulticastInfo&) = default;
};

// Reads a data packet from its start into the record: false when it does not
// start with command id marker 0x66. A header size below 48 raises
// MrvLiveStreamException 7; a header or a block that runs past the packet
// raises "invalid pointer request". A block's header pointer is registered
// in TDBIBufferList with a reference to the packet (given back with
// TDBIBufferList::Release).
// The packet's data header goes to `header` when one is given.
bool ReadDataPacket(const Zantor::Buffer::PtrType& packet, TLiveStreamData& record,
                    TLiveStreamDataHeader* header = nullptr);

// From the start: true when the buffer starts with the command id marker
// 0x66, the read position then after the command id; fewer than 7 bytes
// raise the framework's buffer underrun error.
bool StartsWithCommandId(Zantor::Buffer& buffer);

// The task of the server's answer to the channel open: the binary value
// "LiveStreamTask", else "TLiveStreamTask", over a task of size 52 and zeros;
// neither raises MrvLiveStreamException 18, another type or more than 52
// bytes the framework's variant errors.
TLiveStreamTask ReadOpenAnswerTask(const Zantor::ValueList& answer);

// Control packet 60 from its start; false without a command id.
bool ReadMulticastInfoPacket(Zantor::Buffer& packet, TMulticastInfo& info);

struct TGenericData {
  uint32_t valueA = 0;
  uint32_t valueB = 0;
  const uint8_t* data = nullptr;
  uint32_t length = 0;
};
// Control packet 64 from its start; false without a command id. Short
// headers raise the framework's buffer underrun error.
bool ReadGenericDataPacket(Zantor::Buffer& packet, TGenericData& generic);

}  // namespace MRVLiveStream
