#pragma once

#include <cstdint>
#include <string>

// Formatting a recorder card: a FAT32 file system written straight onto the
// volume, the card files as contiguous chains from cluster 3 in the root
// directory, and their settings pages.

namespace CorvaneCard {

inline constexpr uint32_t kErrorInvalidName = 123;
inline constexpr uint32_t kErrorBadPathname = 206;

// A drive letter alone, with ":" or with ":\" ("E", "E:", "E:\").
bool IsDriveLetterText(const std::u16string& text);
// The volume's path: a drive letter ("E", "E:", "E:\") is HALCYRA_CARD_DIR/E
// (HALCYRA_VOLUME_DIR/E when only the older name is set, 206 without either);
// any other text is used as given. 123 for none.
uint32_t ResolveVolumePath(const char16_t* volume, std::string& path);

// 0 or the Windows error code of the first failure. A negative card size takes
// all of the data area; the size is capped at 2^38 bytes and at the data area.
// Without image (null or size 0) the first file gets a firmware header of size
// 0 with the ID; task, options and identifiers are optional.
uint32_t FormatSDCardForCorvane(const char16_t* volume, const uint8_t* image, int64_t card_size, uint32_t image_size,
                                const uint8_t firmware_id[16], const uint8_t* stream_task,
                                const uint8_t* stream_options, const uint8_t* card_identifiers);

}  // namespace CorvaneCard
