#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/base/guid.h"
#include "framework/base/huge_stream.h"
#include "framework/base/reference.h"
#include "platform/dbi/card/corvane_firmware.h"
#include "platform/dbi/server/card_format.h"

// A recorder card file: a settings area of fixed-offset pages, the firmware
// image at 0x80000 and then the recording blocks. Every page starts with the
// kind GUID (0x00), the CRC-16 over 0x12..end (0x10), zero (0x12), the file
// GUID (0x20) and the card GUID (0x30); the kind's payload follows at 0x40.
//
//   page                  offset  size  payload
//   header                0x0000   512  u16 512, u16 0x4000, u16 first recording block, u16 48
//   firmware header       0x0200   512  u32 size, u32 start sector 0x400, u16 CRC-16 of the image, ID at 0x50
//   card identifiers      0x0400   512  448 bytes
//   crypt key             0x0600   512  u32 flag, the key's 256-byte RC4 permutation at 0x100
//   device information    0x1C00   512  432 bytes (written by the recorder)
//   offline date and time 0x1E00   512  8 bytes
//   stream task           0x2000   512  u32 word B, 4 option bytes, 4 slots of 104 bytes, u32 word A at 0x1E8
//   AD parameters         0x2200  4096  1624 bytes
//   VMD parameters        0x3200  4096  2128 bytes
//   firmware image        0x80000       at most 0x80000 bytes, zero-padded to 4096
//
// The caller's 32-byte stream options record: bytes 0..3 word A, 4..7 the
// option bytes, 8..11 word B; 12..31 are not stored and read back as zero.

namespace CorvaneCard {

inline constexpr uint32_t kFirmwareImageOffset = kFirmwareFirstSector * kSectorSize;
inline constexpr uint32_t kImageAlignment = 4096;
inline constexpr uint64_t kMinSiblingSize = 0x800000;
inline constexpr size_t kMaxSiblings = 255;

inline constexpr uint32_t kFirmwareSizeAt = 0x40;
inline constexpr uint32_t kFirmwareStartAt = 0x44;
inline constexpr uint32_t kFirmwareCrcAt = 0x48;
inline constexpr uint32_t kFirmwareIdAt = 0x50;
inline constexpr uint32_t kFirstBlockAt = 0x44;

inline constexpr uint32_t kKeyFlagAt = 0x40;
inline constexpr uint32_t kKeyStateAt = 0x100;
inline constexpr uint32_t kKeyStateSize = 256;

inline constexpr uint32_t kTaskWordBAt = 0x40;
inline constexpr uint32_t kTaskOptionBytesAt = 0x44;
inline constexpr uint32_t kTaskSlotsAt = 0x48;
inline constexpr uint32_t kTaskSlotSize = 104;
inline constexpr uint32_t kTaskSlotCount = 4;
inline constexpr uint32_t kTaskWordAAt = 0x1E8;
inline constexpr uint32_t kStreamOptionsSize = 32;

inline constexpr uint32_t kCardIdentifiersSize = 448;
inline constexpr uint32_t kDeviceInfoSize = 432;
inline constexpr uint32_t kOfflineDateTimeSize = 8;
inline constexpr uint32_t kAdParamsSize = 1624;
inline constexpr uint32_t kVmdParamsSize = 2128;

// Open results beside the system's.
inline constexpr uint32_t kErrorSharingViolation = 32;
inline constexpr uint32_t kErrorInvalidCardFile = 1006;

enum class OpenMode : int { kWrite = 0, kRead = 1, kWriteAll = 2, kReadAll = 3 };

// Turns the 512 bytes read at 0x2000 into the updated stream task page: a page
// that is not this card's and file's starts fresh; the task goes to slot
// `slot` when given and slot < 4; the options when given; then the CRC.
void ApplyStreamTask(uint8_t* page, const Guid& card, const Guid& file, const uint8_t* task, const uint8_t* options,
                     uint32_t slot);
// The RC4 key schedule's permutation for the key.
void Rc4Permutation(const uint8_t* key, uint32_t length, uint8_t state[256]);

struct TCardFileEntry {
  Guid file_id;
  Zantor::ReferencePointer<Zantor::THugeFileStream> stream;
  uint32_t first_block = 0;
};

// Opens a card file: read-only with read and delete sharing and a shared
// lock, or read-write with an exclusive lock. 0, the open error or 32.
uint32_t OpenCardStream(Zantor::THugeFileStream& stream, const std::u16string& path, bool read_only);
// The other files of the card of `path` (its siblings of at least 8 MiB whose
// valid header carries the card's GUID and another file GUID, each file once),
// opened like the card file; a sibling that cannot be opened raises
// Zantor::SystemException.
std::vector<TCardFileEntry> ScanCardSiblings(const std::u16string& path, const Guid& card_id, const Guid& file_id,
                                             bool read_only);

// One opened card file, with the other files of its card when asked for.
// Updates raise Zantor::SystemException; reads answer false for a missing or
// invalid page and never raise for it.
class TCorvaneFile : public Zantor::THugeFileStream {
 public:
  TCorvaneFile() = default;
  ~TCorvaneFile() override;

  using THugeFileStream::Open;
  // Modes 0 and 2 write, 1 and 3 only read; 2 and 3 also open the siblings.
  // 0, the open error, 32 for a file held by another opener, or 1006 when the
  // first page is no valid header.
  uint32_t Open(const std::u16string& path, int mode);
  void Close() override;

  void UpdateFirmware(const uint8_t* image, uint32_t size, const uint8_t id[16]);
  void UpdateFirmwareFromData(const uint8_t* image, uint32_t size);
  void UpdateFirmwareFromLDR(const std::u16string& path);
  void UpdateFirmwareFromFPC(const std::u16string& folder, int32_t kind);
  void ClearFirmware();
  void UpdateStreamTask(const uint8_t* task, const uint8_t* options, uint32_t slot);
  void UpdateCardIdentifiers(const uint8_t* block);
  void UpdateADParams(const uint8_t* block);
  void UpdateVMDParams(const uint8_t* block);
  void SetDateTimeOffline(const uint8_t* value);
  bool UpdateCryptKey(const uint8_t* new_key, uint32_t new_length, const uint8_t* old_key, uint32_t old_length);

  bool ReadFirmwareID(uint8_t id[16]);
  bool ReadFirmware(std::vector<uint8_t>& image, uint8_t id[16]);
  bool ReadStreamTask(uint8_t* task, uint8_t* options, uint32_t slot);
  bool ReadADParams(uint8_t* block);
  bool ReadVMDParams(uint8_t* block);
  bool ReadCardIdentifiers(uint8_t* block);
  bool ReadDeviceInfo(uint8_t* block);

  const Guid& FileId() const { return file_id_; }
  const Guid& CardId() const { return card_id_; }
  bool ReadOnly() const { return read_only_; }
  bool Modified() const { return modified_; }
  const std::vector<TCardFileEntry>& Siblings() const { return siblings_; }

 private:
  // The page of the kind into `page`; false when it cannot be read whole.
  bool ReadPage(PageKind kind, uint8_t* page);
  bool ReadValidPage(PageKind kind, uint8_t* page);
  bool ReadPayload(PageKind kind, uint8_t* out, uint32_t size);
  void WritePage(PageKind kind, const uint8_t* content, uint32_t size);
  // Writes at the offset of this file; a failure raises with `context`.
  void WriteAt(Zantor::THugeStream& stream, uint64_t offset, const uint8_t* data, uint32_t size, const char* context);

  Guid file_id_{};
  Guid card_id_{};
  bool read_only_ = false;
  bool modified_ = false;
  std::vector<TCardFileEntry> siblings_;
};

}  // namespace CorvaneCard
