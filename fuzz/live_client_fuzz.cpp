// What the live stream client reads from the server. Byte 0 chooses: 0 the
// open answer's value list (the task), 1 a data packet through the media
// header check (byte 1 its settings), 2 the admission of a packet (bytes 1-4
// its tag, 5 the limit, 6 the waiting count). A read succeeds or raises a
// framework error; the check never reads outside the packet.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "framework/base/buffer_pool.h"
#include "framework/base/exception.h"
#include "framework/base/value_list.h"
#include "platform/dbi/data/buffer_list.h"
#include "platform/dbi/live/live_admission.h"
#include "platform/dbi/live/live_packets.h"
#include "platform/dbi/live/media_header_check.h"

namespace {

using namespace MRVLiveStream;

Zantor::Buffer::PtrType PacketOf(const uint8_t* data, size_t size) {
  Zantor::Buffer::PtrType packet = Zantor::BufferPool::Instance()->Allocate(uint32_t(size));
  packet->Append(data, size);
  return packet;
}

void CheckedFrames(uint8_t settings, const uint8_t* data, size_t size) {
  static TMediaHeaderCheck checks[4] = {{false, false}, {false, true}, {true, false}, {true, true}};
  const Zantor::Buffer::PtrType packet = PacketOf(data, size);
  TLiveStreamData record;
  if (!ReadDataPacket(packet, record) || record.blockHeader == nullptr) return;
  checks[settings % 4].CheckMediaHeader(record.dataSize, record.data, record.blockHeader, record.ownHeader);
  if (!TDBIBufferList::Release(record.blockHeader)) abort();
}

void Admission(const uint8_t* data, size_t size) {
  static AdmissionState state;
  if (size < 6) return;
  uint32_t tag;
  std::memcpy(&tag, data, sizeof tag);
  const Zantor::Buffer::PtrType packet = PacketOf(data + 6, size - 6);
  const AdmissionResult result = DecideAdmission(tag, data[4], data[5], CarriesKeepMark(*packet), state);
  if (result.answer != kAdmitQueue && !result.discard) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  try {
    switch (data[0] % 3) {
      case 0: {
        const Zantor::Buffer::PtrType buffer = PacketOf(data + 1, size - 1);
        Zantor::ValueList answer;
        answer.ReadFromBuffer(*buffer);
        ReadOpenAnswerTask(answer);
        break;
      }
      case 1:
        CheckedFrames(data[1], data + 2, size - 2);
        break;
      default:
        Admission(data + 1, size - 1);
        break;
    }
  } catch (const Zantor::ZantorException&) {
  }
  return 0;
}
