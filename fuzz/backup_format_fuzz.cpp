// Backup files as a reader meets them. Byte 0 picks the part, the rest is its
// input:
//   0: a backup file (bytes past the input read as zero): the header checks
//      of both layouts, then the cluster chain with every cluster and slot
//      header check (slot headers decrypted with their own position when the
//      key comes from the file identifier), the records of each valid slot
//      through their type's check, and every reference of them bounded by
//      UsablePart, which must stay inside the slot data area.
//   1: a slot variable area: u16 record size, u16 record count, then parts as
//      u8 length and bytes; every answer must hold the part at its lowest
//      place in the used area, and the area must never pass its size.
//   2: the decrypter: u8 kind, u8 material length (0: a text of what
//      follows), the material, u32 low, u32 high, then the data.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <type_traits>
#include <vector>

#include "framework/base/reference.h"
#include "platform/dbi/backup/backup_format.h"
#include "platform/dbi/backup/decrypter.h"
#include "platform/dbi/backup/format_checks.h"
#include "platform/dbi/backup/variable_parts.h"

using namespace MirraneCompatibility;

namespace {

// Borrows the input bytes, which must outlive it, and shows them as a file with an endless tail of
// zeros, so header reads need no length check of their own.
class File {
 public:
  File(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  size_t Size() const { return size_; }
  // count bytes at the position; what lies past the input is zero.
  void Read(uint64_t position, void* out, size_t count) const {
    std::memset(out, 0, count);
    if (position >= size_) return;
    // The check above keeps the subtraction from wrapping, and comparing the remainder avoids
    // position + count, which could overflow for a position near the top of 64 bits.
    const size_t n = size_ - position < count ? size_t(size_ - position) : count;
    std::memcpy(out, data_ + position, n);
  }

 private:
  const uint8_t* data_;
  size_t size_;
};

void Require(bool condition) {
  if (!condition) std::abort();
}

// A refused part is a good answer. An accepted one must start behind the records and end in the
// slot: with size 65536 and element 2, offset 65530 with count 3 ends exactly at 65536 and passes,
// while count 4 aborts.
void CheckPart(TVariablePart part, uint32_t element, uint32_t max, uint32_t records_end, uint32_t size) {
  const auto usable = UsablePart(part, element, max, records_end, size);
  if (!usable) return;
  Require(usable->Offset >= records_end && usable->Offset < size && usable->Count <= max);
  // Widened to 64 bits so that a huge count cannot wrap round to a small end.
  Require(uint64_t(usable->Offset) + uint64_t(usable->Count) * element <= size);
}

// The overloads let one branch of CheckRecord serve both layouts: the type of the reference field
// picks the decoder.
TVariablePart Decode(uint32_t reference) { return DecodeShortReference(reference); }
TVariablePart Decode(const TLongReference& reference) { return DecodeLongReference(reference); }
TVariablePart Decode(const TCompatReference& reference) { return DecodeCompatReference(reference); }

// Follows the references of one record only after the record's own check accepts it. The element
// sizes passed on are 6 bytes for an id in the platform layout and 8 in the older one, 2 for a
// text unit and 1 for raw bytes.
template <class R>
void CheckRecord(const uint8_t* bytes, uint32_t size, uint32_t records_end, uint32_t slot_size) {
  R record;
  // The shorter length is copied: extra bytes of a larger stored record are ignored, and a smaller
  // one is not read past its end.
  std::memcpy(&record, bytes, size < sizeof record ? size : sizeof record);
  if (!RecordIsValid<R>(bytes, size)) return;
  // The branches must be constexpr, because each names fields that the other record types do not
  // have.
  if constexpr (std::is_same_v<R, TPlxSamplesRecord>) {
    CheckPart(DecodeShortReference(record.EventIDs), 6, kMaxIdListElements, records_end, slot_size);
    CheckPart(DecodeShortReference(record.EventTypeIDs), 6, kMaxIdListElements, records_end, slot_size);
  } else if constexpr (std::is_same_v<R, TPlxEventsRecord>) {
    CheckPart(DecodeShortReference(record.MediaChannels), 6, kMaxIdListElements, records_end, slot_size);
  } else if constexpr (std::is_same_v<R, TPlxEventDataRecord>) {
    for (uint32_t text : record.Texts) CheckPart(DecodeShortReference(text), 2, kMaxTextUnits, records_end, slot_size);
  } else if constexpr (std::is_same_v<R, TPlxVCADataRecord>) {
    CheckPart(DecodeLongReference(record.Data), 1, kMaxVCADataBytes, records_end, slot_size);
  } else if constexpr (std::is_same_v<R, TPlxEventTypesRecord> || std::is_same_v<R, TCompatEventTypesRecord>) {
    CheckPart(Decode(record.EventName), 2, kMaxTextUnits, records_end, slot_size);
    CheckPart(Decode(record.Description), 2, kMaxTextUnits, records_end, slot_size);
  } else if constexpr (std::is_same_v<R, TPlxMediaChannelsRecord> || std::is_same_v<R, TCompatMediaChannelsRecord>) {
    CheckPart(Decode(record.ChannelName), 2, kMaxTextUnits, records_end, slot_size);
    CheckPart(Decode(record.DewarpSettings), 1, kMaxDewarpSettingsBytes, records_end, slot_size);
    CheckPart(Decode(record.PrivacyMaskingSettings), 1, kMaxPrivacyMaskingBytes, records_end, slot_size);
  } else if constexpr (std::is_same_v<R, TCompatSamplesRecord>) {
    CheckPart(DecodeCompatReference(record.EventIDs), 8, kMaxIdListElements, records_end, slot_size);
    CheckPart(DecodeCompatReference(record.EventTypeIDs), 8, kMaxIdListElements, records_end, slot_size);
  } else if constexpr (std::is_same_v<R, TCompatEventsRecord>) {
    CheckPart(DecodeCompatReference(record.MediaChannels), 8, kMaxIdListElements, records_end, slot_size);
  } else if constexpr (std::is_same_v<R, TCompatEventDataRecord>) {
    CheckPart(DecodeCompatReference(record.EventString_A), 2, kMaxTextUnits, records_end, slot_size);
    CheckPart(DecodeCompatReference(record.EventString_B), 2, kMaxTextUnits, records_end, slot_size);
  }
}

// The first records of a slot (at most 64 KiB of them), decrypted like the reader does.
void CheckRecords(const File& file, TBackupLayout layout, uint64_t position, uint32_t type, uint32_t record_size,
                  uint32_t count, uint32_t slot_size, TDBIDecrypter* decrypter) {
  // Zero would divide by zero below. The product is taken in 64 bits, and once it is known to fit
  // slot_size, the 32-bit products further down cannot overflow.
  if (record_size == 0 || uint64_t(record_size) * count > slot_size) return;
  // Whole records only: a record size of 100 gives at most 655 of them, 65500 bytes.
  uint32_t take = count < 65536 / record_size ? count : 65536 / record_size;
  // Rounded up to 16-byte blocks, so 65500 becomes 65504. The AES cipher throws on a partial
  // block, and nothing on this path catches it.
  std::vector<uint8_t> area((take * record_size + 15) / 16 * 16);
  file.Read(position, area.data(), area.size());
  if (decrypter != nullptr)
    decrypter->Decrypt(area.data(), uint32_t(area.size()), uint32_t(position), uint32_t(position >> 32));
  // Variable parts come after all records of the slot, including those beyond the 64 KiB taken
  // here, so the bound uses count and not take.
  const uint32_t records_end = count * record_size;
  for (uint32_t j = 0; j < take; ++j) {
    const uint8_t* r = area.data() + j * record_size;
    if (layout == TBackupLayout::kPlatform) {
      switch (type) {
        case kKindSamples:
          CheckRecord<TPlxSamplesRecord>(r, record_size, records_end, slot_size);
          break;
        case kKindEvents:
          CheckRecord<TPlxEventsRecord>(r, record_size, records_end, slot_size);
          break;
        case kKindEventData:
          CheckRecord<TPlxEventDataRecord>(r, record_size, records_end, slot_size);
          break;
        case kKindEventTypes:
          CheckRecord<TPlxEventTypesRecord>(r, record_size, records_end, slot_size);
          break;
        case kKindMediaChannels:
          CheckRecord<TPlxMediaChannelsRecord>(r, record_size, records_end, slot_size);
          break;
        case kKindVCAData:
          CheckRecord<TPlxVCADataRecord>(r, record_size, records_end, slot_size);
          break;
        default:
          return;
      }
    } else {
      switch (type) {
        case kKindSamples:
          CheckRecord<TCompatSamplesRecord>(r, record_size, records_end, slot_size);
          break;
        case kKindEvents:
          CheckRecord<TCompatEventsRecord>(r, record_size, records_end, slot_size);
          break;
        case kKindEventData:
          CheckRecord<TCompatEventDataRecord>(r, record_size, records_end, slot_size);
          break;
        case kKindEventTypes:
          CheckRecord<TCompatEventTypesRecord>(r, record_size, records_end, slot_size);
          break;
        case kKindMediaChannels:
          CheckRecord<TCompatMediaChannelsRecord>(r, record_size, records_end, slot_size);
          break;
        default:
          return;
      }
    }
  }
}

// Walks the clusters from header.FirstCluster. Slot header i lies at position + (i + 1) * kHeader,
// so slot 0 directly follows the cluster header, while its data lies apart, at DataStart + i *
// SlotSize. Cluster headers are read as they stand; only slot headers and records go through the
// decrypter.
template <class Cluster, class Slot>
void WalkChain(const File& file, const TBackupFileHeader& header, TBackupLayout layout, TDBIDecrypter* decrypter) {
  constexpr uint32_t kHeader = sizeof(Cluster);
  constexpr uint32_t kLimit =
      std::is_same_v<Cluster, TPlxClusterHeader> ? kMaxSlotsPerCluster : kMaxCompatSlotsPerCluster;
  uint64_t position = header.FirstCluster;
  // Sixteen clusters bound the work for one input. The unsigned difference needs a file of at
  // least kHeader bytes; Walk has already returned for input shorter than kBackupFileHeaderSize.
  for (int clusters = 0; clusters < 16 && position != 0 && position <= file.Size() - kHeader; ++clusters) {
    Cluster cluster;
    file.Read(position, &cluster, sizeof cluster);
    if (!ClusterHeaderIsValid(cluster, header, position)) return;
    const uint32_t n = cluster.SlotCount;
    // An accepted cluster header must keep its slot count within the layout's limit, as this count
    // drives the loop below.
    Require(n <= kLimit);
    for (uint32_t i = 0; i < n; ++i) {
      const uint64_t at = position + uint64_t(i + 1) * kHeader;
      // Later slot headers lie further on still, where File yields nothing but zeros, so the rest
      // of the cluster is left out.
      if (at >= file.Size()) break;
      Slot slot;
      file.Read(at, &slot, sizeof slot);
      if (decrypter != nullptr) decrypter->Decrypt(&slot, sizeof slot, uint32_t(at), uint32_t(at >> 32));
      // A refused slot does not end the cluster; its neighbours are still checked.
      if (!SlotHeaderIsValid(slot, header, cluster, i)) continue;
      uint32_t record_size;
      // The platform slot header stores its record size, which the header check must have bounded.
      // In the older layout the size follows from the slot type.
      if constexpr (std::is_same_v<Slot, TPlxSlotHeader>) {
        record_size = slot.RecordSize;
        Require(record_size >= kMinSlotRecordSize && record_size <= kMaxSlotRecordSize);
      } else {
        record_size = CompatRecordSize(slot.Type);
      }
      CheckRecords(file, layout, cluster.DataStart + uint64_t(i) * cluster.SlotSize, slot.Type, record_size,
                   slot.RecordCount, cluster.SlotSize, decrypter);
    }
    // Positions must grow strictly, so a chain that points to itself or backwards ends here
    // instead of looping. A next position of 0 ends it too.
    if (cluster.NextCluster <= position) return;
    position = cluster.NextCluster;
  }
}

// The header checks run on input of any length, even none, with the gap read as zeros; the cluster
// walk needs a full file header.
void Walk(const uint8_t* data, size_t size) {
  const File file(data, size);
  TBackupFileHeader header;
  file.Read(0, &header, sizeof header);
  const int32_t platform = FileHeaderCheck(header, TBackupLayout::kPlatform);
  const int32_t older = FileHeaderCheck(header, TBackupLayout::kOlder);
  Require(platform == 0 || platform == 202 || platform == 203);
  // Result 202 must not depend on the layout: both checks give it or neither does. Their other
  // results may differ.
  Require((platform == 202) == (older == 202));
  if (size < kBackupFileHeaderSize) return;
  // The platform layout wins when both checks accept the header; the next line leaves when neither
  // does.
  const TBackupLayout layout = platform == 0 ? TBackupLayout::kPlatform : TBackupLayout::kOlder;
  if (platform != 0 && older != 0) return;
  Zantor::ReferencePointer<TDBIDecrypter> decrypter;
  // The decrypter stays null when the header names no cipher or the key does not come from the
  // file identity. The walk then takes the stored bytes as they are, as it does after an unknown
  // cipher kind releases the decrypter.
  if (header.CipherKind != kBackupCipherNone && KeyFromFileIdentity(header, layout)) {
    decrypter = TDBIDecrypter::CreateFromFileIdentity(header.FileId);
    if (!decrypter->SelectCipher(header.CipherKind)) decrypter.Release();
  }
  if (layout == TBackupLayout::kPlatform) {
    WalkChain<TPlxClusterHeader, TPlxSlotHeader>(file, header, layout, decrypter.Get());
  } else {
    WalkChain<TCompatClusterHeader, TCompatSlotHeader>(file, header, layout, decrypter.Get());
  }
}

void VariableArea(const uint8_t* data, size_t size) {
  if (size < 4) return;
  // Gives 0 to 1024, so a record size of zero occurs as well: the bytes 01 04 read as 1025 and
  // become 0.
  const uint32_t record_size = uint32_t(data[0] | data[1] << 8) % 1025;
  const uint32_t count = uint32_t(data[2] | data[3] << 8);
  std::vector<uint8_t> bytes(kSlotDataSize);
  SlotVariableArea area(bytes.data(), record_size);
  // Nothing here limits count * record_size to kSlotDataSize, so Append also meets areas without
  // room for another part.
  area.SetRecordCount(count);
  size_t at = 4;
  while (at < size) {
    const uint32_t length = data[at++];
    // The last part is cut to what is left: a length of 10 with 3 bytes remaining takes 3.
    const uint32_t take = at + length <= size ? length : uint32_t(size - at);
    const uint8_t* part = data + at;
    at += take;
    const uint32_t used = area.Used();
    const auto offset = area.Append(part, take);
    Require(area.Used() <= kSlotDataSize);
    // A refused part must leave the area as full as it was.
    if (!offset) {
      Require(area.Used() == used);
      continue;
    }
    // An empty part takes no place, and its offset is 0.
    if (take == 0) {
      Require(*offset == 0);
      continue;
    }
    // The used area grows down from the end: with 100 bytes used it spans kSlotDataSize - 100 to
    // kSlotDataSize. This check also keeps the comparisons below inside the buffer.
    Require(*offset >= kSlotDataSize - area.Used() && *offset + take <= kSlotDataSize);
    Require(std::memcmp(bytes.data() + *offset, part, take) == 0);
    // No lower place in the used area holds it.
    for (uint32_t lower = kSlotDataSize - area.Used(); lower < *offset; ++lower) {
      if (std::memcmp(bytes.data() + lower, part, take) == 0) std::abort();
    }
    // A part found in the area adds nothing; a new one adds exactly its own length, without
    // padding.
    Require(area.Used() == used || area.Used() == used + take);
  }
}

// Decrypts two copies of the same data with one object and the same position; equal results show
// that no state carries over from the first call.
void Decrypt(const uint8_t* data, size_t size) {
  if (size < 2) return;
  const uint32_t kind = data[0] % 5;
  const size_t material_length = data[1];
  size_t at = 2;
  // The 8 bytes are the two position halves, so a material length of 5 needs at least 15 bytes of
  // input.
  if (size - at < material_length + 8) return;
  // Length 0 takes a text: up to 256 bytes of what follows, then a zero.
  std::vector<uint8_t> material(data + at, data + at + material_length);
  if (material_length == 0) {
    // The text is copied without moving on, so its bytes are read again below as the position and
    // the data.
    material.assign(data + at, data + at + (size - at < 256 ? size - at : 256));
    material.push_back(0);
  }
  // For a text the length passed is still 0, so the zero appended above is what marks its end.
  Zantor::ReferencePointer<TDBIDecrypter> decrypter(new TDBIDecrypter(material.data(), uint32_t(material_length)));
  at += material_length;
  uint32_t low, high;
  std::memcpy(&low, data + at, 4);
  std::memcpy(&high, data + at + 4, 4);
  at += 8;
  std::vector<uint8_t> block(data + at, data + size);
  std::vector<uint8_t> again = block;
  if (!decrypter->SelectCipher(kind)) return;
  try {
    decrypter->Decrypt(block.data(), uint32_t(block.size()), low, high);
    decrypter->Decrypt(again.data(), uint32_t(again.size()), low, high);
  } catch (const std::exception&) {
    // Only AES on a partial block may throw; an exception from another cipher or on whole blocks
    // aborts.
    Require(kind == kBackupCipherAes && block.size() % 16 != 0);
    return;
  }
  Require(block == again);  // every call restarts the cipher
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // Each part is reached by many byte values: 0, 3 and 6 all walk a file, and 5 runs the
  // decrypter.
  switch (data[0] % 3) {
    case 0:
      Walk(data + 1, size - 1);
      break;
    case 1:
      VariableArea(data + 1, size - 1);
      break;
    default:
      Decrypt(data + 1, size - 1);
      break;
  }
  return 0;
}
