// Binary images of platform actions. Byte 0 picks the class filter; the rest is
// the image. What was read stores, and the stored image reads back to an
// object that stores the same bytes again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <vector>

#include "fuzz/plx_fuzz_catalogue.h"
#include "platform/actions/model/binary_form.h"
#include "platform/actions/model/display_text.h"
#include "platform/actions/model/match_action.h"
#include "platform/actions/model/text_form.h"

using namespace PlxPLC;

namespace {

std::vector<uint8_t> Store(TPlxAction& action) {
  TPlxBinaryWriter measure(nullptr, 0);
  action.StoreToBinary(measure);
  std::vector<uint8_t> bytes(static_cast<size_t>(measure.Needed()));
  TPlxBinaryWriter writer(bytes.data(), measure.Needed());
  action.StoreToBinary(writer);
  if (!writer.Fits()) abort();
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SeedFuzzCatalogue();
  if (size < 1) return 0;
  const int32_t filters[] = {0, 1, 2, 3, 4, 0x7fffffff, 5, -1};
  const int32_t filter = filters[data[0] % 8];
  const auto length = static_cast<int32_t>(size - 1);
  int32_t consumed = 0;
  TPlxAction* action = ReadBinaryMessage(data + 1, length, filter, true, &consumed);
  if (consumed < -1 || consumed > length + 1) abort();
  if (action == nullptr) return 0;
  try {
    const std::vector<uint8_t> stored = Store(*action);
    TPlxAction* again = ReadBinaryMessage(stored.data(), static_cast<int32_t>(stored.size()), 0, true, &consumed);
    if (again == nullptr || consumed != static_cast<int32_t>(stored.size()) || Store(*again) != stored) abort();
    again->Release();
    // The text forms of whatever was read.
    TPlxTextWriter text;
    action->StoreToText(text);
    TPlxDisplayWriter display;
    action->StoreToDisplayText(display);
  } catch (const std::exception&) {
    // A date and time outside the calendar has no text.
  }
  action->Release();
  return 0;
}
