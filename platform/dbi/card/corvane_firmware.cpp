#include "platform/dbi/card/corvane_firmware.h"

#include <algorithm>
#include <cstring>

#include "compat/win_error.h"
#include "framework/base/exception.h"
#include "framework/base/huge_stream.h"
#include "framework/base/text_convert.h"
#include "platform/dbi/card/function_packages.h"
#include "platform/dbi/server/card_format.h"

namespace CorvaneCard {
namespace {

constexpr int32_t kPackageOfKind = 0x1000;
constexpr uint32_t kAlignment = 4096;

}  // namespace

void BuildFirmwareHeaderPage(uint8_t* page, const Guid& card, const Guid& file, const uint8_t* image, uint32_t size,
                             const uint8_t id[16]) {
  if (image && size > 0) {
    BuildFirmwarePage(page, card, file, image, size, id);
    return;
  }
  uint8_t content[32] = {};
  std::memcpy(content + 16, id, 16);
  BuildPage(page, PageKind::kFirmware, card, file, content, sizeof(content));
}

std::vector<uint8_t> PaddedFirmwareImage(const uint8_t* image, uint32_t size) {
  const uint64_t rounded = (uint64_t(size) + kAlignment - 1) / kAlignment * kAlignment;
  std::vector<uint8_t> padded(std::min<uint64_t>(rounded, kMaxFirmwareSize), 0);
  std::memcpy(padded.data(), image, std::min<size_t>(size, padded.size()));
  return padded;
}

FirmwareImage ReadFirmwareFromLDR(const std::u16string& path) {
  Zantor::THugeFileStream file(path, Zantor::kGenericRead, Zantor::kFileShareRead | Zantor::kFileShareDelete,
                               Zantor::kOpenExisting, Zantor::kFileAttributeNormal);
  const uint64_t size = file.Size();
  if (size > kMaxFirmwareSize) {
    throw Zantor::SystemException(compat::kErrorInvalidParameter, "ReadFirmwareFromLDR: FirmwareSize too large.");
  }
  FirmwareImage out;
  out.image.resize(size);
  file.ReadBuffer(out.image.data(), uint32_t(size));
  UpdateCorvaneFirmware(out.image.data(), uint32_t(size), out.id);
  return out;
}

FirmwareImage ReadFirmwareFromFPC(const std::u16string& folder, int32_t kind) {
  const std::string folder_name = Zantor::WideToAnsi(folder);
  Zantor::ReferencePointer<Plx::FunctionPackages> packages = new Plx::FunctionPackages(folder_name.c_str());
  std::string package_id;
  const Zantor::Buffer::PtrType buffer = packages->GetFirmware(kind | kPackageOfKind, package_id);
  if (!buffer) {
    throw Zantor::SystemException(compat::kErrorInvalidParameter, "ReadFirmwareFromFPC: Firmware not found.");
  }
  if (buffer->DataSize() > kMaxFirmwareSize) {
    throw Zantor::SystemException(compat::kErrorInvalidParameter, "ReadFirmwareFromFPC: FirmwareSize too large.");
  }
  FirmwareImage out;
  out.image.assign(buffer->Data(), buffer->Data() + buffer->DataSize());
  UpdateCorvaneFirmware(out.image.data(), uint32_t(out.image.size()), out.id);
  return out;
}

}  // namespace CorvaneCard
