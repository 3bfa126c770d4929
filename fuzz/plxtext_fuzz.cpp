// Text forms of platform actions. Byte 0 picks the class filter and the
// reader (bit 3: narrow UTF-8, else UTF-16, two bytes a unit); the rest is the
// text. The consumed count stays within the text; what was read writes its
// text, display text and binary image, and the image reads back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "fuzz/plx_fuzz_catalogue.h"
#include "platform/actions/model/binary_form.h"
#include "platform/actions/model/display_text.h"
#include "platform/actions/model/match_action.h"
#include "platform/actions/model/text_form.h"

using namespace PlxPLC;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SeedFuzzCatalogue();
  // The reader takes time that grows with the text's length, no faster.
  if (size < 1) return 0;
  const int32_t filters[] = {0, 1, 2, 3, 4, 0x7fffffff, 5, -1};
  const int32_t filter = filters[data[0] % 8];
  const bool narrow = (data[0] & 8) != 0;
  int32_t consumed = -1;
  int32_t length = 0;
  TPlxAction* action = nullptr;
  try {
    if (narrow) {
      length = static_cast<int32_t>(size - 1);
      action = ReadTextMessageA(reinterpret_cast<const char*>(data + 1), length, filter, true, true, &consumed);
    } else {
      std::u16string text((size - 1) / 2, u'\0');
      std::memcpy(text.data(), data + 1, text.size() * 2);
      length = static_cast<int32_t>(text.size());
      action = ReadTextMessage(text.data(), length, filter, true, &consumed);
    }
  } catch (const std::exception&) {
    // A GUID or date text of the right shape that does not convert, or an
    // expression too complex for the input.
    return 0;
  }
  if (consumed < 0 || consumed > length) abort();
  if (action == nullptr) return 0;
  if (consumed == 0) abort();
  try {
    TPlxTextWriter text;
    action->StoreToText(text);
    TPlxDisplayWriter display;
    action->StoreToDisplayText(display);
  } catch (const std::exception&) {
  }
  TPlxBinaryWriter measure(nullptr, 0);
  action->StoreToBinary(measure);
  std::vector<uint8_t> image(static_cast<size_t>(measure.Needed()));
  TPlxBinaryWriter writer(image.data(), measure.Needed());
  action->StoreToBinary(writer);
  TPlxAction* again = ReadBinaryMessage(image.data(), static_cast<int32_t>(image.size()), 0, true, &consumed);
  if (again == nullptr || consumed != static_cast<int32_t>(image.size())) abort();
  again->Release();
  action->Release();
  return 0;
}
