/*
 * Turns raw packets of the live stream channel into the records the rest of the library works
 * with. The packet readers first rewind and check the command id through StartsWithCommandId, then
 * walk the buffer's read position forward, so the order of the reads is the packet layout itself.
 * Payload bytes are not copied: the records point into the packet, and ReadDataPacket takes a
 * reference on it for that reason. The answer to the channel open and the multicast settings come
 * from value lists instead, looked up by key.
 */
#include "platform/dbi/live/live_packets.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "framework/base/command_id.h"
#include "framework/base/variant.h"
#include "platform/dbi/data/buffer_list.h"

namespace MRVLiveStream {

namespace {

constexpr uint32_t kDataHeaderSize = sizeof(TLiveStreamDataHeader);
constexpr uint32_t kBlockHeaderSize = sizeof(TMediaBlockHeader);
// Skipped in front of the value list of control packet 60.
constexpr uint32_t kMulticastInfoSkip = 48 + 40;

// Checks that `count` bytes from the read position lie inside the data and
// moves past them; their start.
const uint8_t* TakeBytes(Zantor::Buffer& buffer, uint64_t count) {
  // The comparison is made in 64 bits before the count is narrowed to 32 below, so a huge count is
  // refused rather than cut to a small one.
  if (count > buffer.Remaining()) Zantor::ThrowBufferException("invalid pointer request");
  const uint8_t* start = buffer.Data() + buffer.ReadOffset();
  buffer.SetReadOffset(buffer.ReadOffset() + uint32_t(count));
  return start;
}

}  // namespace

// The rewind makes the result independent of earlier reads, so the same packet can be examined
// more than once.
bool StartsWithCommandId(Zantor::Buffer& buffer) {
  buffer.SetReadOffset(0);
  uint8_t group = 0;
  uint32_t command = 0;
  return Zantor::Client::ReadCommandId(buffer, group, command);
}

TLiveStreamTask ReadOpenAnswerTask(const Zantor::ValueList& answer) {
  TLiveStreamTask task{};
  task.size = sizeof task;
  uint32_t length = 0;
  // The second name is looked up only when the first yields nothing. The binary is laid over the
  // whole record, its size field included.
  if (!answer.TryGetBinary("LiveStreamTask", &task, sizeof task, &length) &&
      !answer.TryGetBinary("TLiveStreamTask", &task, sizeof task, &length)) {
    throw MrvLiveStreamException::Of(kErrorInvalidOpenAnswer);
  }
  return task;
}

TMulticastInfo TMulticastInfo::FromValueList(const Zantor::ValueList& list) {
  TMulticastInfo info;
  // A missing key gives null, and the field then keeps the default from its declaration.
  const auto read = [&list](const char* name) -> const Zantor::Variant* {
    const auto at = list.Find(name);
    return at == list.end() ? nullptr : &at->value;
  };
  if (const Zantor::Variant* value = read("enabled")) info.enabled = value->ToInt64();
  if (const Zantor::Variant* value = read("iscctv")) info.isCctv = value->ToBool();
  if (const Zantor::Variant* value = read("video")) value->ConvertToString(info.video);
  if (const Zantor::Variant* value = read("audio")) value->ConvertToString(info.audio);
  if (const Zantor::Variant* value = read("sdescr")) value->ConvertToString(info.sessionDescription);
  return info;
}

TMulticastInfo TMulticastInfo::FromBuffer(Zantor::Buffer& buffer) {
  Zantor::ValueList list;
  list.ReadFromBuffer(buffer);
  return FromValueList(list);
}

void TMulticastInfo::WriteTo(Zantor::ValueList& list) const {
  list.Set("enabled", Zantor::Variant(static_cast<int64_t>(enabled)));
  list.Set("iscctv", Zantor::Variant(isCctv));
  list.Set("video", Zantor::Variant(video));
  list.Set("audio", Zantor::Variant(audio));
  list.Set("sdescr", Zantor::Variant(sessionDescription));
}

bool ReadDataPacket(const Zantor::Buffer::PtrType& packet, TLiveStreamData& record, TLiveStreamDataHeader* out) {
  Zantor::Buffer& buffer = *packet;
  if (!StartsWithCommandId(buffer)) return false;
  TLiveStreamDataHeader header;
  std::memcpy(&header, TakeBytes(buffer, kDataHeaderSize), kDataHeaderSize);
  // The header is handed out before its size is checked, so the caller has it even when the next
  // line throws.
  if (out != nullptr) *out = header;
  // This must precede the subtraction below, which is unsigned: a size of 40 would give 4294967288
  // instead of -8.
  if (header.size < kDataHeaderSize) throw MrvLiveStreamException::Of(kErrorInvalidDataHeader);
  // Steps over header bytes beyond the 48 known ones. A size of 64 skips 16, and the media block
  // is then expected right after them.
  TakeBytes(buffer, header.size - kDataHeaderSize);

  record.value4 = header.value4;
  record.mediaChannelId = header.mediaChannelId;
  record.value16 = header.value16;
  record.value20 = header.value20;
  record.value40 = header.value40;
  record.value44 = header.value44;
  // Offsets 32 to 63, the padding before the pointers included.
  std::memset(reinterpret_cast<uint8_t*>(&record) + offsetof(TLiveStreamData, dataSize), 0,
              sizeof record - offsetof(TLiveStreamData, dataSize));
  // A packet without a block is still a success; the record then has null pointers and a data size
  // of 0.
  if ((header.flags & kDataHeaderHasBlock) == 0) return true;

  // The whole block, header and data, must lie inside the packet.
  const uint32_t block_offset = buffer.ReadOffset();
  const uint8_t* block = TakeBytes(buffer, kBlockHeaderSize);
  TMediaBlockHeader block_header;
  std::memcpy(&block_header, block, kBlockHeaderSize);
  // The lengths come from the packet, so both are checked before use. The first test keeps the
  // data size from wrapping below zero; the second adds in 64 bits so that a total length near the
  // 32-bit limit can't wrap past the check.
  if (block_header.totalLength < block_header.headerLength ||
      uint64_t(block_offset) + block_header.totalLength > buffer.DataSize()) {
    Zantor::ThrowBufferException("invalid pointer request");
  }
  // Registered only after the last check that can throw, so a rejected packet leaves no reference
  // behind. The block's address is the key under which the reference is held.
  TDBIBufferList::AddRef(block, packet);
  record.blockHeader = reinterpret_cast<const TMediaBlockHeader*>(block);
  record.ownHeader = block + kBlockHeaderSize;
  // With a header length of 80 and a total length of 1080, the data starts 80 bytes into the block
  // and is 1000 bytes long.
  record.data = block + block_header.headerLength;
  record.dataSize = block_header.totalLength - block_header.headerLength;
  return true;
}

bool ReadMulticastInfoPacket(Zantor::Buffer& packet, TMulticastInfo& info) {
  if (!StartsWithCommandId(packet)) return false;
  packet.ReadInPlace(kMulticastInfoSkip);
  // The assignment happens after the whole list has been read, so an exception leaves the caller's
  // info as it was.
  info = TMulticastInfo::FromBuffer(packet);
  return true;
}

bool ReadGenericDataPacket(Zantor::Buffer& packet, TGenericData& generic) {
  if (!StartsWithCommandId(packet)) return false;
  packet.ReadInPlace(kDataHeaderSize);
  TGenericDataHeader header;
  packet.Read(&header, sizeof header);
  generic.valueA = header.valueA;
  generic.valueB = header.valueB;
  // A length of 108 announces 100 bytes; with 60 left in the packet the result is 60. A length
  // below 8 wraps to a huge value and therefore also ends up as what is left.
  generic.length = std::min(header.length - 8u, packet.Remaining());
  // No reference is taken here, unlike in ReadDataPacket: the pointer is good only while the
  // caller keeps the packet alive and unchanged.
  generic.data = packet.Data() + packet.ReadOffset();
  return true;
}

}  // namespace MRVLiveStream
