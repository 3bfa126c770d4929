// A remote transfer's answer read into a data packet. Byte 0: bit 7 the field
// list comes first (an execute's answer); otherwise its low four bits are the
// count of fields the packet has, one type byte each (0 to 14). Then the
// answer after its status byte. The read ends or raises a buffer error, the
// field index error, the type mismatch, the name length error or, for a name
// given as another value type, that value's conversion error; every
// record's bookmark lies inside the buffer and has one value slot per field.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "framework/base/buffer_pool.h"
#include "platform/dbi/data/data_packet.h"
#include "platform/dbi/data/transfer_answer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool with_fields = (data[0] & 0x80) != 0;
  const size_t preset = with_fields ? 0 : data[0] & 15;
  if (size < 1 + preset) return 0;
  Zantor::ReferencePointer<TPlxDataPacket> packet(new TPlxDataPacket);
  for (size_t i = 0; i < preset; ++i) packet->Add(data[1 + i] % 15, 0, 0, "T", ("F" + std::to_string(i)).c_str());
  const uint8_t* answer = data + 1 + preset;
  const size_t length = size - 1 - preset;
  Zantor::Buffer::PtrType buffer = Zantor::BufferPool::Instance()->Allocate(uint32_t(length));
  buffer->Append(answer, length);
  try {
    ReadTransferAnswer(buffer, *packet, with_fields);
  } catch (const Zantor::ZantorException& e) {
    const std::string kind = e.ClassText();
    const bool known = kind == "Zantor::BufferException" || kind.rfind("Zantor::VariantExceptions::", 0) == 0 ||
                       (kind == "EDBI" && (e.ErrorCode() == 6 || e.ErrorCode() == 7)) ||
                       (kind == "Zantor::SystemException" && e.ErrorCode() == 122);
    if (!known) abort();
  }
  const uint8_t* start = buffer->Data();
  const uint8_t* end = buffer->Data() + buffer->DataSize();
  Zantor::ScopedLock guard(packet->Lock());
  for (size_t r = 0; r < packet->RecordCount(); ++r) {
    const TPlxRecord record = packet->RecordAt(int32_t(r));
    const auto* bookmark = static_cast<const uint8_t*>(record.Bookmark.Bookmark);
    if (record.Bookmark.Size < 24 || bookmark < start || size_t(end - bookmark) < size_t(record.Bookmark.Size)) {
      abort();
    }
    for (const uint8_t* value : record.Values) {
      if (value != nullptr && (value < start || value >= end)) abort();
    }
  }
  return 0;
}
