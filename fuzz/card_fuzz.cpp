// What a recorder card holds, read as the card readers read it: byte 0 picks
// the reading; the firmware scan and check never read past the image, the
// page checks look only at the page's bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "framework/base/exception.h"
#include "platform/dbi/server/card_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace CorvaneCard;
  if (size < 1) return 0;
  const uint8_t mode = data[0];
  ++data;
  --size;
  // Exactly as long as the input, so the sanitizer sees every read past it.
  const std::vector<uint8_t> image(data, data + size);
  if (mode & 1) {
    uint8_t identifier[16];
    if (FindFirmwareId(image.data(), image.size(), identifier) && image.size() < 26) abort();
    try {
      UpdateCorvaneFirmware(image.data(), static_cast<uint32_t>(image.size()), identifier);
    } catch (const Zantor::SystemException& e) {
      if (e.ErrorCode() != 87) abort();
    }
    return 0;
  }
  // A page of the input's bytes, zero-padded to its size.
  const uint32_t page_size = (mode & 2) ? kLargePage : kSmallPage;
  std::vector<uint8_t> page(page_size);
  if (!image.empty()) std::memcpy(page.data(), image.data(), std::min<size_t>(image.size(), page_size));
  const Guid card = PageCardId(page.data());
  const Guid file = PageFileId(page.data());
  const PageKind kind = static_cast<PageKind>((mode >> 2) % 9);
  const bool valid = IsValidPage(page.data(), page_size, card, file, kind);
  if (valid && KindInfo(kind).size == page_size) {
    std::vector<uint8_t> copy = page;
    RefreshPageCrc(copy.data(), page_size, file);
    if (copy != page) abort();
  }
  Guid expected = (mode & 0x80) ? Guid{} : card;
  if (CheckCardIdentifier(page.data(), expected) && !(expected == card)) abort();
  if (page_size == kLargePage) {
    int32_t sequence;
    std::memcpy(&sequence, page.data() + 24, 4);
    Guid id1, id2;
    std::memcpy(&id1, page.data() + kDataPageIdOffset1, 16);
    std::memcpy(&id2, page.data() + kDataPageIdOffset2, 16);
    IsValidDataPage(page.data(), sequence, id1, id2);
  }
  return 0;
}
