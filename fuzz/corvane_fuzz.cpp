// A recorder card file of any bytes, opened and read as the card file code
// reads it, and its stream task and crypt key pages updated in place.
//
// Input: byte 0 flags (bit 0: the first page is replaced by a valid header of
// the card and file GUIDs the input holds at 0x20 and 0x30, bit 1: open for
// writing and update, bit 2: also read the file as a loader file), bytes 1-2
// the length of an old key at the input's end, then the file's bytes.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "framework/base/exception.h"
#include "framework/base/text_convert.h"
#include "platform/dbi/card/corvane_file.h"

namespace {

std::string g_path;

void RemoveFile() { ::unlink(g_path.c_str()); }

const std::string& CardPath() {
  if (g_path.empty()) {
    char name[] = "/tmp/corvane_fuzzXXXXXX";
    const int fd = ::mkstemp(name);
    if (fd < 0) abort();
    ::close(fd);
    g_path = name;
    std::atexit(RemoveFile);
  }
  return g_path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace CorvaneCard;
  if (size < 3) return 0;
  const uint8_t flags = data[0];
  size_t key_length = size_t(data[1] | data[2] << 8);
  data += 3;
  size -= 3;
  key_length = std::min(key_length, size);
  std::vector<uint8_t> bytes(data, data + size - key_length);
  const std::vector<uint8_t> key(data + size - key_length, data + size);
  if ((flags & 1) && bytes.size() >= kSmallPage) {
    const Guid file = PageFileId(bytes.data());
    const Guid card = PageCardId(bytes.data());
    BuildFileHeaderPage(bytes.data(), card, file, bytes[0x44]);
  }
  FILE* out = std::fopen(CardPath().c_str(), "wb");
  if (!out) abort();
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), out);
  std::fclose(out);

  const std::u16string path = Zantor::AnsiToWide(CardPath());
  TCorvaneFile card;
  const bool write = flags & 2;
  if (card.Open(path, write ? 0 : 1) == 0) {
    uint8_t id[16];
    std::vector<uint8_t> image;
    if (card.ReadFirmware(image, id) && image.size() > bytes.size()) abort();
    card.ReadFirmwareID(id);
    uint8_t task[kTaskSlotSize], options[kStreamOptionsSize];
    for (uint32_t slot = 0; slot <= kTaskSlotCount; ++slot) card.ReadStreamTask(task, options, slot);
    std::vector<uint8_t> block(kVmdParamsSize);
    card.ReadADParams(block.data());
    card.ReadVMDParams(block.data());
    card.ReadCardIdentifiers(block.data());
    card.ReadDeviceInfo(block.data());
    if (write) {
      try {
        card.UpdateStreamTask(task, options, flags >> 4);
        if (!card.ReadStreamTask(nullptr, nullptr, 0)) abort();
        card.UpdateCryptKey(key.data(), uint32_t(key.size()), key.data(), uint32_t(key.size()));
      } catch (const Zantor::SystemException&) {
        // A file too short for the page.
      }
    }
  } else if (card.Handle() >= 0) {
    abort();
  }
  card.Close();
  if (flags & 4) {
    try {
      ReadFirmwareFromLDR(path);
    } catch (const Zantor::SystemException& e) {
      if (e.ErrorCode() != 87 && e.ErrorCode() != 38) abort();
    }
  }
  return 0;
}
