// Storing an action into the caller's buffer: the binary form, the text form
// or the display text, wide or narrow, and the texts with options. The whole
// form is made first; it is copied only when the buffer holds all of it.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/base/text_convert.h"
#include "platform/actions/exports/export_frame.h"
#include "platform/actions/model/binary_form.h"
#include "platform/actions/model/display_text.h"
#include "platform/actions/model/plx_exception.h"
#include "platform/actions/model/text_form.h"

using namespace PlxPLC;

namespace {

// 1008/7, with the type name the callers know it by.
class TBufferTooSmall : public PlxPLCException {
 public:
  TBufferTooSmall() : PlxPLCException(u"buffer too small", kPlxErrorBufferTooSmall) {}
  std::string ClassText() const override { return kPlxGenericExceptionName; }
};

constexpr int32_t kOptionPriorityFilter = 1;

// Writes the size to `needed` and copies the form when it fits the capacity.
template <class Unit>
bool CopyForm(const Unit* form, size_t size, Unit* buffer, int32_t capacity, int32_t* needed) {
  const int32_t reported = size < INT32_MAX ? static_cast<int32_t>(size) : INT32_MAX;
  if (needed != nullptr) *needed = reported;
  if (buffer == nullptr || capacity < 0 || static_cast<size_t>(capacity) < size) throw TBufferTooSmall();
  std::copy_n(form, size, buffer);
  return true;
}

// Form flag, low byte: 0 the text form, else the display text.
std::u16string TextOf(TPlxAction& action, int32_t form) {
  if ((form & 0xff) == 0) {
    TPlxTextWriter writer;
    action.StoreToText(writer);
    return std::move(writer.text);
  }
  TPlxDisplayWriter writer;
  action.StoreToDisplayText(writer);
  return std::move(writer.text);
}

bool StoreWide(TPlxAction& action, char16_t* buffer, int32_t capacity, int32_t form, int32_t* needed) {
  const std::u16string text = TextOf(action, form);
  return CopyForm(text.c_str(), text.size() + 1, buffer, capacity, needed);
}

// Encoding flag: non-zero UTF-8, zero the system code page.
bool StoreNarrow(TPlxAction& action, char* buffer, int32_t capacity, int32_t form, int32_t encoding,
                 int32_t* needed) {
  const std::u16string wide = TextOf(action, form);
  const std::string text = encoding != 0 ? Zantor::WideToUtf8(wide) : Zantor::WideToAnsi(wide);
  return CopyForm(text.c_str(), text.size() + 1, buffer, capacity, needed);
}

// A clone that keeps the catalogue parameters at or below the priority level
// when options bit 0 is set. A clone without entry fails quietly.
template <class Store>
bool StoreFiltered(PlxAction* handle, int32_t options, Store&& store) {
  return Wrapped(false, [&] {
    const TObjectReference clone(Object(handle).Clone());
    const TPlxActionInternalInfo* entry = clone->Entry();
    if (entry == nullptr) throw TQuietFailure{};
    if ((options & kOptionPriorityFilter) != 0) {
      const uint32_t level = PriorityLevel();
      for (const TPlxParameterInternalInfo& parameter : entry->Parameters()) {
        if (static_cast<uint32_t>(parameter.PriorityLevel()) > level) clone->Parameters().Remove(parameter.NameW());
      }
    }
    return store(*clone);
  });
}

}  // namespace

PLX_EXPORT bool PlxAct_StoreToBinBuffer(PlxAction* handle, void* buffer, int32_t capacity, int32_t* needed) {
  return Wrapped(false, [&] {
    TPlxAction& action = Object(handle);
    TPlxBinaryWriter measure(nullptr, 0);
    action.StoreToBinary(measure);
    std::vector<uint8_t> form(static_cast<size_t>(measure.Needed()));
    TPlxBinaryWriter writer(form.data(), measure.Needed());
    action.StoreToBinary(writer);
    return CopyForm(form.data(), form.size(), static_cast<uint8_t*>(buffer), capacity, needed);
  });
}

PLX_EXPORT bool Plavik_Action_StoreToBinBuffer(PlxAction* handle, void* buffer, int32_t capacity, int32_t* needed) {
  return PlxAct_StoreToBinBuffer(handle, buffer, capacity, needed);
}

PLX_EXPORT bool PlxAct_StoreToTextBufferW(PlxAction* handle, char16_t* buffer, int32_t capacity, int32_t form,
                                          int32_t, int32_t* needed) {
  return Wrapped(false, [&] { return StoreWide(Object(handle), buffer, capacity, form, needed); });
}

PLX_EXPORT bool Plavik_Action_StoreToTextBufferW(PlxAction* handle, char16_t* buffer, int32_t capacity, int32_t form,
                                                 int32_t reserved, int32_t* needed) {
  return PlxAct_StoreToTextBufferW(handle, buffer, capacity, form, reserved, needed);
}

PLX_EXPORT bool PlxAct_StoreToTextBufferA(PlxAction* handle, char* buffer, int32_t capacity, int32_t form,
                                          int32_t encoding, int32_t* needed) {
  return Wrapped(false, [&] { return StoreNarrow(Object(handle), buffer, capacity, form, encoding, needed); });
}

PLX_EXPORT bool Plavik_Action_StoreToTextBufferA(PlxAction* handle, char* buffer, int32_t capacity, int32_t form,
                                                 int32_t encoding, int32_t* needed) {
  return PlxAct_StoreToTextBufferA(handle, buffer, capacity, form, encoding, needed);
}

PLX_EXPORT bool PlxAct_StoreToTextBufferExW(PlxAction* handle, char16_t* buffer, int32_t capacity, int32_t form,
                                            int32_t, int32_t options, int32_t* needed) {
  return StoreFiltered(handle, options,
                       [&](TPlxAction& clone) { return StoreWide(clone, buffer, capacity, form, needed); });
}

PLX_EXPORT bool PlxAct_StoreToTextBufferExA(PlxAction* handle, char* buffer, int32_t capacity, int32_t form,
                                            int32_t encoding, int32_t options, int32_t* needed) {
  return StoreFiltered(handle, options,
                       [&](TPlxAction& clone) { return StoreNarrow(clone, buffer, capacity, form, encoding, needed); });
}
