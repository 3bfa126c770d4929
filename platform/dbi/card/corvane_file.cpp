#include "platform/dbi/card/corvane_file.h"

#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "compat/win_error.h"
#include "framework/base/exception.h"
#include "framework/base/text_convert.h"
#include "platform/dbi/card/sibling_files.h"

namespace CorvaneCard {
namespace {

uint16_t Get16(const uint8_t* at) { return uint16_t(at[0] | at[1] << 8); }

uint32_t Get32(const uint8_t* at) {
  return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

}  // namespace

void ApplyStreamTask(uint8_t* page, const Guid& card, const Guid& file, const uint8_t* task, const uint8_t* options,
                     uint32_t slot) {
  InitStreamTaskPage(page, card, file);
  if (task && slot < kTaskSlotCount) std::memcpy(page + kTaskSlotsAt + slot * kTaskSlotSize, task, kTaskSlotSize);
  if (options) {
    std::memcpy(page + kTaskWordAAt, options, 4);
    std::memcpy(page + kTaskOptionBytesAt, options + 4, 4);
    std::memcpy(page + kTaskWordBAt, options + 8, 4);
  }
  SetPageCrc(page, kSmallPage);
}

void Rc4Permutation(const uint8_t* key, uint32_t length, uint8_t state[256]) {
  for (int i = 0; i < 256; ++i) state[i] = uint8_t(i);
  uint8_t j = 0;
  for (uint32_t i = 0; i < 256; ++i) {
    j = uint8_t(j + state[i] + key[i % length]);
    std::swap(state[i], state[j]);
  }
}

TCorvaneFile::~TCorvaneFile() { Close(); }

uint32_t OpenCardStream(Zantor::THugeFileStream& stream, const std::u16string& path, bool read_only) {
  stream.SetFileName(path);
  const uint32_t access = read_only ? Zantor::kGenericRead : Zantor::kGenericRead | Zantor::kGenericWrite;
  const uint32_t share = read_only ? Zantor::kFileShareRead | Zantor::kFileShareDelete : 0;
  const uint32_t error = stream.Open(access, share, Zantor::kOpenExisting, Zantor::kFileFlagWriteThrough);
  if (error != 0) return error;
  // No sharing for writers: an exclusive lock; readers share theirs.
  if (::flock(stream.Handle(), (read_only ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
    const uint32_t lock_error = errno == EWOULDBLOCK ? kErrorSharingViolation : compat::LastWinError();
    stream.Close();
    return lock_error;
  }
  return 0;
}

std::vector<TCardFileEntry> ScanCardSiblings(const std::u16string& path, const Guid& card_id, const Guid& file_id,
                                             bool read_only) {
  std::vector<TCardFileEntry> siblings;
  const std::string own = Zantor::WideToAnsi(path);
  const std::string own_name = ExtractFileName(own);
  for (const std::string& candidate : FindSiblingFiles(own)) {
    if (siblings.size() >= kMaxSiblings) break;
    const std::string name = ExtractFileName(candidate);
    if (name.size() == own_name.size() && ::strncasecmp(name.c_str(), own_name.c_str(), name.size()) == 0) continue;
    struct stat info {};
    if (::stat(candidate.c_str(), &info) != 0 || uint64_t(info.st_size) < kMinSiblingSize) continue;
    Zantor::ReferencePointer<Zantor::THugeFileStream> stream = new Zantor::THugeFileStream();
    const uint32_t error = OpenCardStream(*stream, Zantor::AnsiToWide(candidate), read_only);
    if (error != 0) throw Zantor::SystemException(error, "THugeFileStream::CheckedOpen: file create/open error!");
    uint8_t page[kSmallPage];
    if (stream->Read(page, kSmallPage) != kSmallPage) continue;
    Guid card = card_id;
    if (PageCardId(page) != card_id || !CheckCardIdentifier(page, card)) continue;
    const Guid file = PageFileId(page);
    if (file == file_id) continue;
    if (std::any_of(siblings.begin(), siblings.end(), [&](const TCardFileEntry& e) { return e.file_id == file; })) {
      continue;
    }
    siblings.push_back({file, stream, Get16(page + kFirstBlockAt)});
  }
  return siblings;
}

uint32_t TCorvaneFile::Open(const std::u16string& path, int mode) {
  Close();
  modified_ = false;
  read_only_ = mode == int(OpenMode::kRead) || mode == int(OpenMode::kReadAll);
  uint32_t error = OpenCardStream(*this, path, read_only_);
  if (error != 0) return error;
  try {
    file_id_ = Guid{};
    card_id_ = Guid{};
    uint8_t page[kSmallPage];
    SeekTo(0);
    if (Read(page, kSmallPage) != kSmallPage || !CheckCardIdentifier(page, card_id_)) {
      Close();
      return kErrorInvalidCardFile;
    }
    file_id_ = PageFileId(page);
    if (mode == int(OpenMode::kWriteAll) || mode == int(OpenMode::kReadAll)) {
      siblings_ = ScanCardSiblings(path, card_id_, file_id_, read_only_);
    }
  } catch (const Zantor::SystemException& e) {
    error = uint32_t(e.ErrorCode());
    Close();
  }
  return error;
}

void TCorvaneFile::Close() {
  file_id_ = Guid{};
  card_id_ = Guid{};
  if (Handle() >= 0 && !read_only_ && modified_) Flush();
  modified_ = false;
  siblings_.clear();
  THugeFileStream::Close();
}

void TCorvaneFile::WriteAt(Zantor::THugeStream& stream, uint64_t offset, const uint8_t* data, uint32_t size,
                           const char* context) {
  uint32_t written = 0;
  try {
    stream.SeekTo(offset);
    written = stream.Write(data, size);
  } catch (const Zantor::SystemException& e) {
    throw Zantor::SystemException(uint32_t(e.ErrorCode()), context);
  }
  if (written != size) throw Zantor::SystemException(compat::kErrorInvalidParameter, context);
}

void TCorvaneFile::UpdateFirmware(const uint8_t* image, uint32_t size, const uint8_t id[16]) {
  static const char kContext[] = "TCorvaneFile::UpdateFirmware";
  const bool has_image = image && size > 0;
  // A header describing bytes that were not written would be read back past the image.
  if (has_image && size > kMaxFirmwareSize) throw Zantor::SystemException(compat::kErrorInvalidParameter, kContext);
  modified_ = true;
  uint8_t page[kSmallPage];
  BuildFirmwareHeaderPage(page, card_id_, file_id_, image, size, id);
  if (has_image) {
    const std::vector<uint8_t> padded = PaddedFirmwareImage(image, size);
    WriteAt(*this, kFirmwareImageOffset, padded.data(), uint32_t(padded.size()), kContext);
  }
  WriteAt(*this, KindInfo(PageKind::kFirmware).position, page, kSmallPage, kContext);
}

void TCorvaneFile::UpdateFirmwareFromData(const uint8_t* image, uint32_t size) {
  uint8_t id[16];
  UpdateCorvaneFirmware(image, size, id);
  UpdateFirmware(image, size, id);
}

void TCorvaneFile::UpdateFirmwareFromLDR(const std::u16string& path) {
  const FirmwareImage firmware = ReadFirmwareFromLDR(path);
  UpdateFirmware(firmware.image.data(), uint32_t(firmware.image.size()), firmware.id);
}

void TCorvaneFile::UpdateFirmwareFromFPC(const std::u16string& folder, int32_t kind) {
  const FirmwareImage firmware = ReadFirmwareFromFPC(folder, kind);
  UpdateFirmware(firmware.image.data(), uint32_t(firmware.image.size()), firmware.id);
}

void TCorvaneFile::ClearFirmware() {
  const uint8_t zero[16] = {};
  UpdateFirmware(nullptr, 0, zero);
}

void TCorvaneFile::UpdateStreamTask(const uint8_t* task, const uint8_t* options, uint32_t slot) {
  static const char kContext[] = "TCorvaneFile::UpdateStreamTask";
  modified_ = true;
  const uint32_t position = KindInfo(PageKind::kStreamTasks).position;
  uint8_t page[kSmallPage];
  uint32_t got = 0;
  try {
    SeekTo(position);
    got = Read(page, kSmallPage);
  } catch (const Zantor::SystemException& e) {
    throw Zantor::SystemException(uint32_t(e.ErrorCode()), kContext);
  }
  if (got != kSmallPage) throw Zantor::SystemException(compat::kErrorInvalidParameter, kContext);
  ApplyStreamTask(page, card_id_, file_id_, task, options, slot);
  WriteAt(*this, position, page, kSmallPage, kContext);
}

void TCorvaneFile::UpdateCardIdentifiers(const uint8_t* block) {
  static const char kContext[] = "TCorvaneFile::UpdateCardIdentifiers";
  modified_ = true;
  const uint32_t position = KindInfo(PageKind::kCardIdentifiers).position;
  uint8_t page[kSmallPage];
  BuildPage(page, PageKind::kCardIdentifiers, card_id_, file_id_, block, kCardIdentifiersSize);
  WriteAt(*this, position, page, kSmallPage, kContext);
  for (TCardFileEntry& sibling : siblings_) {
    RefreshPageCrc(page, kSmallPage, sibling.file_id);
    WriteAt(*sibling.stream, position, page, kSmallPage, kContext);
  }
}

void TCorvaneFile::WritePage(PageKind kind, const uint8_t* content, uint32_t size) {
  modified_ = true;
  const PageKindInfo& info = KindInfo(kind);
  std::vector<uint8_t> page(info.size, 0);
  if (content) BuildPage(page.data(), kind, card_id_, file_id_, content, size);
  SeekTo(info.position);
  WriteBuffer(page.data(), info.size);
}

void TCorvaneFile::UpdateADParams(const uint8_t* block) {
  WritePage(PageKind::kActivityDetection, block, kAdParamsSize);
}

void TCorvaneFile::UpdateVMDParams(const uint8_t* block) {
  WritePage(PageKind::kVideoMotionDetection, block, kVmdParamsSize);
}

// Without a value the page is written as zeros, which erases it.
void TCorvaneFile::SetDateTimeOffline(const uint8_t* value) {
  WritePage(PageKind::kOfflineDateTime, value, kOfflineDateTimeSize);
}

bool TCorvaneFile::UpdateCryptKey(const uint8_t* new_key, uint32_t new_length, const uint8_t* old_key,
                                  uint32_t old_length) {
  modified_ = true;
  const uint32_t position = KindInfo(PageKind::kCryptKey).position;
  uint8_t page[kSmallPage];
  SeekTo(position);
  ReadBuffer(page, kSmallPage);
  if (IsValidPage(page, kSmallPage, card_id_, file_id_, PageKind::kCryptKey) && Get32(page + kKeyFlagAt) != 0) {
    if (!old_key || old_length == 0) return false;
    uint8_t state[kKeyStateSize];
    Rc4Permutation(old_key, old_length, state);
    if (std::memcmp(state, page + kKeyStateAt, kKeyStateSize) != 0) return false;
  }
  uint8_t state[kKeyStateSize] = {};
  const bool keyed = new_key && new_length > 0;
  if (keyed) Rc4Permutation(new_key, new_length, state);
  BuildCryptKeyPage(page, card_id_, file_id_, keyed ? 1 : 0, state);
  SeekTo(position);
  WriteBuffer(page, kSmallPage);
  for (TCardFileEntry& sibling : siblings_) {
    RefreshPageCrc(page, kSmallPage, sibling.file_id);
    sibling.stream->SeekTo(position);
    sibling.stream->WriteBuffer(page, kSmallPage);
  }
  return true;
}

bool TCorvaneFile::ReadPage(PageKind kind, uint8_t* page) {
  const PageKindInfo& info = KindInfo(kind);
  try {
    if (Handle() < 0 || SeekTo(info.position) != info.position) return false;
    return Read(page, info.size) == info.size;
  } catch (const Zantor::SystemException&) {
    return false;
  }
}

bool TCorvaneFile::ReadValidPage(PageKind kind, uint8_t* page) {
  const PageKindInfo& info = KindInfo(kind);
  return ReadPage(kind, page) && IsValidPage(page, info.size, card_id_, file_id_, kind);
}

bool TCorvaneFile::ReadPayload(PageKind kind, uint8_t* out, uint32_t size) {
  uint8_t page[kLargePage];
  const bool valid = ReadValidPage(kind, page);
  if (valid) {
    std::memcpy(out, page + kContentOffset, size);
  } else {
    std::memset(out, 0, size);
  }
  return valid;
}

bool TCorvaneFile::ReadFirmwareID(uint8_t id[16]) {
  uint8_t page[kSmallPage];
  if (!ReadValidPage(PageKind::kFirmware, page)) return false;
  if (Get32(page + kFirmwareSizeAt) == 0 || Get32(page + kFirmwareStartAt) == 0) return false;
  std::memcpy(id, page + kFirmwareIdAt, 16);
  return true;
}

bool TCorvaneFile::ReadFirmware(std::vector<uint8_t>& image, uint8_t id[16]) {
  uint8_t page[kSmallPage];
  if (!ReadValidPage(PageKind::kFirmware, page)) return false;
  const uint32_t size = Get32(page + kFirmwareSizeAt);
  const uint32_t start = Get32(page + kFirmwareStartAt);
  if (size == 0 || start == 0) return false;
  try {
    const uint64_t offset = uint64_t(start) * kSectorSize;
    // A size beyond the file's end cannot be read whole: refused before the buffer is made.
    if (offset > Size() || size > Size() - offset) return false;
    std::vector<uint8_t> bytes(size);
    if (SeekTo(offset) != offset || Read(bytes.data(), size) != size) return false;
    image = std::move(bytes);
  } catch (const Zantor::SystemException&) {
    return false;
  }
  std::memcpy(id, page + kFirmwareIdAt, 16);
  return true;
}

bool TCorvaneFile::ReadStreamTask(uint8_t* task, uint8_t* options, uint32_t slot) {
  if (slot >= kTaskSlotCount) return false;
  uint8_t page[kSmallPage];
  if (!ReadValidPage(PageKind::kStreamTasks, page)) return false;
  if (task) std::memcpy(task, page + kTaskSlotsAt + slot * kTaskSlotSize, kTaskSlotSize);
  if (options) {
    std::memset(options, 0, kStreamOptionsSize);
    std::memcpy(options, page + kTaskWordAAt, 4);
    std::memcpy(options + 4, page + kTaskOptionBytesAt, 4);
    std::memcpy(options + 8, page + kTaskWordBAt, 4);
  }
  return true;
}

bool TCorvaneFile::ReadADParams(uint8_t* block) {
  return ReadPayload(PageKind::kActivityDetection, block, kAdParamsSize);
}

bool TCorvaneFile::ReadVMDParams(uint8_t* block) {
  return ReadPayload(PageKind::kVideoMotionDetection, block, kVmdParamsSize);
}

bool TCorvaneFile::ReadCardIdentifiers(uint8_t* block) {
  return ReadPayload(PageKind::kCardIdentifiers, block, kCardIdentifiersSize);
}

bool TCorvaneFile::ReadDeviceInfo(uint8_t* block) {
  return ReadPayload(PageKind::kDeviceInformation, block, kDeviceInfoSize);
}

}  // namespace CorvaneCard
