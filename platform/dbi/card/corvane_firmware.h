#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/base/guid.h"

// The recorder's firmware image on a card file: where it comes from (a loader
// file or a package folder) and how it is laid down (the image at 0x80000,
// zero-padded to 4096 bytes, and its header page at 0x200).

namespace CorvaneCard {

using Zantor::Guid;

struct FirmwareImage {
  std::vector<uint8_t> image;
  uint8_t id[16] = {};
};

// The firmware header page: with an image its size, start sector 0x400 and
// CRC-16; without one (null or size 0) those are zero. The ID is kept in both.
void BuildFirmwareHeaderPage(uint8_t* page, const Guid& card, const Guid& file, const uint8_t* image, uint32_t size,
                             const uint8_t id[16]);
// The image zero-padded to a multiple of 4096 bytes, at most 0x80000.
std::vector<uint8_t> PaddedFirmwareImage(const uint8_t* image, uint32_t size);

// The whole loader file and the ID found in it. Raises Zantor::SystemException:
// the open error, 87 "ReadFirmwareFromLDR: FirmwareSize too large.", a short
// read "THugeStream::ReadBuffer", or the image check's 87.
FirmwareImage ReadFirmwareFromLDR(const std::u16string& path);
// The image of package kind | 0x1000 in the folder's package files and the ID
// found in the image. Raises 87 "ReadFirmwareFromFPC: Firmware not found.",
// 87 "ReadFirmwareFromFPC: FirmwareSize too large." or the image check's 87.
FirmwareImage ReadFirmwareFromFPC(const std::u16string& folder, int32_t kind);

}  // namespace CorvaneCard
