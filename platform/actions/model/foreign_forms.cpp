#include "platform/actions/model/foreign_forms.h"

#include <atomic>

namespace PlxPLC {

namespace {

TPlxForeignForms& NotAccepting() {
  static TPlxForeignForms forms;
  return forms;
}

std::atomic<TPlxForeignForms*> current{nullptr};

}  // namespace

bool TPlxForeignForms::ImageToText(const uint8_t*, size_t, int32_t, std::u16string&) { return false; }

bool TPlxForeignForms::TextToText(std::u16string_view, std::u16string&) { return false; }

bool TPlxForeignForms::EventToText(const TPlxEventData&, std::u16string&) { return false; }

TPlxForeignForms& ForeignForms() {
  TPlxForeignForms* forms = current.load();
  return forms ? *forms : NotAccepting();
}

void SetForeignForms(TPlxForeignForms* forms) { current.store(forms); }

}  // namespace PlxPLC
