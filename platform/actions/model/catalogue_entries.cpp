#include "platform/actions/model/catalogue_entries.h"

#include <atomic>

#include "framework/base/text_convert.h"
#include "platform/actions/model/value_texts.h"

namespace PlxPLC {

namespace {

std::atomic<uint8_t> native_translation{1};

}  // namespace

bool NativeTranslation() { return native_translation.load(std::memory_order_relaxed) != 0; }

void SetNativeTranslation(bool on) { native_translation.store(on ? 1 : 0, std::memory_order_relaxed); }

TPlxBaseNameInfo::TPlxBaseNameInfo(std::u16string_view name)
    : name_a_(Zantor::WideToAnsi(name)), name_w_(name), key_(MakeParameterKey(name)) {
  ResetTexts();
}

TPlxBaseNameInfo::TPlxBaseNameInfo(const TPlxBaseNameInfo& other)
    : Zantor::ReferenceBaseClass<>(),
      name_a_(other.name_a_),
      name_w_(other.name_w_),
      key_(other.key_),
      texts_{other.texts_[0], other.texts_[1], other.texts_[2]} {}

void TPlxBaseNameInfo::ResetTexts() {
  for (TText& text : texts_) text = TText{name_a_, name_w_};
}

void TPlxBaseNameInfo::SetSlots(std::u16string_view display_name, std::u16string_view description, bool native,
                                bool translated) {
  if (!display_name.empty()) {
    const TText text{Zantor::WideToAnsi(display_name), std::u16string(display_name)};
    if (native) texts_[kNativeName] = text;
    if (translated) texts_[kTranslatedName] = text;
  }
  if (!description.empty()) texts_[kDescription] = TText{Zantor::WideToAnsi(description), std::u16string(description)};
}

void TPlxBaseNameInfo::SetTexts(std::u16string_view display_name, std::u16string_view description) {
  const bool native = NativeTranslation();
  SetSlots(display_name, description, native, !native);
}

void TPlxBaseNameInfo::SetTextsInBothSlots(std::u16string_view display_name, std::u16string_view description) {
  SetSlots(display_name, description, true, true);
}

}  // namespace PlxPLC
