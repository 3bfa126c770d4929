// Packets of a live stream's channel. Byte 0 chooses the reader (0 a data
// packet, 1 control packet 60, 2 control packet 64, 3 the multicast
// information of a value list); the rest is the packet. A read succeeds or
// raises a framework error; whatever it hands out lies inside the packet, a
// data packet's block is registered once and only when it was read whole,
// and multicast information reads back from its value list unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "framework/base/buffer_pool.h"
#include "framework/base/exception.h"
#include "platform/dbi/data/buffer_list.h"
#include "platform/dbi/live/live_packets.h"

namespace {

using namespace MRVLiveStream;

const uint8_t* g_start = nullptr;
const uint8_t* g_end = nullptr;

void Inside(const void* first, size_t size) {
  const auto* byte = static_cast<const uint8_t*>(first);
  if (byte < g_start || byte > g_end || size > size_t(g_end - byte)) abort();
}

void ReadsBack(const TMulticastInfo& info) {
  Zantor::ValueList list("MulticastRtspInfo");
  info.WriteTo(list);
  Zantor::Buffer::PtrType buffer = Zantor::BufferPool::Instance()->Allocate(0);
  list.WriteToBuffer(*buffer);
  if (!(TMulticastInfo::FromBuffer(*buffer) == info)) abort();
}

// Where a data packet's block header would be.
const uint8_t* BlockCandidate(const Zantor::Buffer& packet) {
  if (packet.DataSize() < 11) return nullptr;
  uint32_t size;
  std::memcpy(&size, packet.Data() + 7, sizeof size);
  const uint64_t offset = 7 + uint64_t(size < 48 ? 48 : size);
  return offset < packet.DataSize() ? packet.Data() + offset : nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  Zantor::Buffer::PtrType packet = Zantor::BufferPool::Instance()->Allocate(uint32_t(size));
  packet->Append(data + 1, size - 1);
  g_start = packet->Data();
  g_end = g_start + packet->DataSize();
  const uint8_t* candidate = BlockCandidate(*packet);
  try {
    switch (data[0] % 4) {
      case 0: {
        TLiveStreamData record;
        if (!ReadDataPacket(packet, record) || record.blockHeader == nullptr) break;
        Inside(record.blockHeader, sizeof(TMediaBlockHeader));
        Inside(record.data, record.dataSize);
        if (record.ownHeader != reinterpret_cast<const uint8_t*>(record.blockHeader) + 24) abort();
        if (TDBIBufferList::Count(record.blockHeader) != 1) abort();
        if (!TDBIBufferList::Release(record.blockHeader) || TDBIBufferList::Contains(record.blockHeader)) abort();
        break;
      }
      case 1: {
        TMulticastInfo info;
        if (ReadMulticastInfoPacket(*packet, info)) ReadsBack(info);
        break;
      }
      case 2: {
        TGenericData generic;
        if (ReadGenericDataPacket(*packet, generic)) Inside(generic.data, generic.length);
        break;
      }
      default:
        ReadsBack(TMulticastInfo::FromBuffer(*packet));
        break;
    }
  } catch (const Zantor::ZantorException&) {
    // A refused packet registers nothing.
    if (candidate != nullptr && TDBIBufferList::Contains(candidate)) abort();
  }
  return 0;
}
