// What the recording product's action library answers, read by the wrapper:
// the text of a handle over its three store calls, with the lengths the
// library reports, converted into the platform's text form and parsed as the
// readers do. The library is played by the input:
//   byte 0: bits 0-1 the route (0 image, 1 text, 2 event record), bit 2 the
//           first store fits, bit 3 the third store answers true, bit 4 the
//           library accepts the image, text or record
//   int32 x3: the lengths the three store calls report
//   the rest: the library's text (UTF-8); on the text route also the text given.
// The library never writes past the room it is given, so any read past what
// it wrote is the wrapper's.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>

#include "framework/base/text_convert.h"
#include "platform/actions/catalogue/catalogue_builder.h"
#include "platform/actions/foreign/mrv_actions_wrapper.h"
#include "platform/actions/include/plx_actions.h"
#include "platform/actions/model/action.h"
#include "platform/actions/model/message.h"
#include "platform/actions/model/text_form.h"
#include "platform/actions/mrvtext/mrv_maps.h"

using namespace PlxPLC;

namespace {

struct Answers {
  bool fits = false;
  bool third_fits = false;
  bool accepts = false;
  int32_t lengths[3] = {};
  std::u16string text;
  int calls = 0;
  int open = 0;
};

Answers answers;
char handle_object;

MRVACTIONHANDLE Opened() {
  if (!answers.accepts) return nullptr;
  ++answers.open;
  return &handle_object;
}

MRVACTIONHANDLE FromImage(const void*, int32_t, int32_t, int32_t*) { return Opened(); }
MRVACTIONHANDLE FromText(const char16_t*, int32_t, int32_t, int32_t, int32_t*) { return Opened(); }
MRVACTIONHANDLE FromEvent(const MrvEventDataRecord* record) {
  if (record->size != 112) abort();
  return Opened();
}

bool Close(MRVACTIONHANDLE handle) {
  if (handle != &handle_object || answers.open-- <= 0) abort();
  return true;
}

bool Store(MRVACTIONHANDLE handle, char16_t* buffer, int32_t room, int32_t, int32_t, int32_t* length) {
  if (handle != &handle_object || length == nullptr) abort();
  const int call = answers.calls < 2 ? answers.calls : 2;
  ++answers.calls;
  if (buffer != nullptr && room > 0) {
    const size_t written = answers.text.size() < static_cast<size_t>(room) ? answers.text.size() : room;
    std::memcpy(buffer, answers.text.data(), written * sizeof(char16_t));
  }
  *length = answers.lengths[call];
  return call == 0 ? answers.fits : call == 2 && answers.third_fits;
}

int32_t Int32At(const uint8_t* data) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(data[i]) << (8 * i);
  return static_cast<int32_t>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static MrvPLC::MrvActionsWrapper* wrapper = [] {
    BuildActionCatalogue(TPlxActionCatalogue::Instance());
    InitializeMrvTextMaps();
    return new MrvPLC::MrvActionsWrapper({FromImage, Store, FromText, Close, FromEvent});
  }();
  if (size < 13 || size > 8192) return 0;
  answers = Answers{};
  const uint8_t flags = data[0];
  answers.fits = (flags & 4) != 0;
  answers.third_fits = (flags & 8) != 0;
  answers.accepts = (flags & 16) != 0;
  for (int i = 0; i < 3; ++i) answers.lengths[i] = Int32At(data + 1 + 4 * i);
  answers.text = Zantor::Utf8ToWide(std::string_view(reinterpret_cast<const char*>(data + 13), size - 13));

  const int32_t open = OpenHandleCount();
  std::u16string platform_text;
  bool accepted = false;
  try {
    switch (flags & 3) {
      case 0: {
        const uint8_t image[4] = {1, 0, 0, 0};
        accepted = wrapper->ForeignImageToText(image, sizeof image, 1, platform_text);
        break;
      }
      case 1:
        accepted = wrapper->ForeignTextToText(answers.text, platform_text);
        break;
      default: {
        TPlxEventData record{};
        record.Size = sizeof record;
        record.ActionCode = 25;
        record.BinarySize = static_cast<int32_t>(size);
        record.Binary = data;
        accepted = wrapper->ForeignEventToText(record, platform_text);
        break;
      }
    }
  } catch (...) {
    abort();  // the wrapper keeps every failure inside
  }
  if (answers.open != 0) abort();
  if (accepted != !platform_text.empty()) abort();
  if (accepted) {
    try {
      TPlxAction* action = ParseTextMessage(platform_text, kClassAction, true, nullptr);
      if (action != nullptr) action->Release();
    } catch (const std::exception&) {
      // A search past the expression engine's limits.
    }
  }
  if (OpenHandleCount() != open) abort();
  return 0;
}
