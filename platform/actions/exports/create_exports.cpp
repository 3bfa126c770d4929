// Creation and lifetime of action handles: by catalogue code or name, from the
// binary and text forms, the generic action, clone, duplicate and close.
#include <cstdint>
#include <string>

#include "platform/actions/exports/export_frame.h"
#include "platform/actions/exports/object_makers.h"
#include "platform/actions/model/binary_form.h"
#include "platform/actions/model/generic_action.h"
#include "platform/actions/model/text_form.h"

using namespace PlxPLC;

namespace {

// The length to read: a length below 0 or 0x7fffffff means the text ends at its zero.
template <class Char>
int32_t TextLength(const Char* text, int32_t length) {
  if (text == nullptr) return 0;
  if (length >= 0 && length != INT32_MAX) return length;
  const size_t measured = std::char_traits<Char>::length(text);
  return measured < INT32_MAX ? static_cast<int32_t>(measured) : INT32_MAX - 1;
}

}  // namespace

// Null, and the last error cleared, when the catalogue has no action of the code.
PLX_EXPORT PlxAction* Plavik_Action_CreateActionByCode(int32_t code) {
  return Created([&] { return NewOfCode(code, false); });
}

// An unknown name still gives an action, one without catalogue entry.
PLX_EXPORT PlxAction* Plavik_Action_CreateActionByName(const char16_t* name) {
  return Created([&] { return NewOfName(name, false); });
}

PLX_EXPORT PlxAction* PlxAct_CreateFromBinBuffer(const void* buffer, int32_t size, int32_t kind, int32_t* consumed) {
  return Created([&] { return ReadBinaryMessage(buffer, size, kind, true, consumed); });
}

PLX_EXPORT PlxAction* Plavik_Action_CreateFromBinBuffer(const void* buffer, int32_t size, int32_t kind,
                                                        int32_t* consumed) {
  return PlxAct_CreateFromBinBuffer(buffer, size, kind, consumed);
}

PLX_EXPORT PlxAction* PlxAct_CreateFromTextBufferW(const char16_t* text, int32_t length, int32_t kind, int32_t,
                                                   int32_t* consumed) {
  return Created([&] { return ReadTextMessage(text, TextLength(text, length), kind, true, consumed); });
}

PLX_EXPORT PlxAction* Plavik_Action_CreateFromTextBufferW(const char16_t* text, int32_t length, int32_t kind,
                                                          int32_t reserved, int32_t* consumed) {
  return PlxAct_CreateFromTextBufferW(text, length, kind, reserved, consumed);
}

PLX_EXPORT PlxAction* PlxAct_CreateFromTextBufferA(const char* text, int32_t length, int32_t kind, int32_t encoding,
                                                   int32_t* consumed) {
  const bool utf8 = (encoding & 0xff) != 0;
  return Created([&] { return ReadTextMessageA(text, TextLength(text, length), kind, true, utf8, consumed); });
}

PLX_EXPORT PlxAction* Plavik_Action_CreateFromTextBufferA(const char* text, int32_t length, int32_t kind,
                                                          int32_t encoding, int32_t* consumed) {
  return PlxAct_CreateFromTextBufferA(text, length, kind, encoding, consumed);
}

PLX_EXPORT PlxAction* PlxAct_CreateGenericAction(const TMediaChannelID* video_input,
                                                 const TMediaChannelID* video_output,
                                                 const TMediaChannelID* input_contact,
                                                 const TMediaChannelID* output_contact, int32_t value) {
  return Created([&] { return new TPlxGenericAction(video_input, video_output, input_contact, output_contact, value); });
}

// An independent copy with one reference.
PLX_EXPORT bool PlxAct_CloneHandle(PlxAction* handle, PlxAction** clone) {
  return WrappedCall([&] {
    PlxAction*& out = Out(clone);
    out = HandleOf(Object(handle).Clone());
  });
}

PLX_EXPORT bool Plavik_Action_CloneHandle(PlxAction* handle, PlxAction** clone) {
  return PlxAct_CloneHandle(handle, clone);
}

// A null handle is ignored.
PLX_EXPORT bool PlxAct_DuplicateHandle(PlxAction* handle) {
  return WrappedCall([&] {
    if (handle != nullptr) Object(handle).AddRef();
  });
}

PLX_EXPORT bool Plavik_Action_DuplicateHandle(PlxAction* handle) { return PlxAct_DuplicateHandle(handle); }

// A null handle: false, and the last error is not touched.
PLX_EXPORT bool PlxAct_CloseHandle(PlxAction* handle) {
  if (handle == nullptr) return false;
  return WrappedCall([&] { Object(handle).Release(); });
}

PLX_EXPORT bool Plavik_Action_CloseHandle(PlxAction* handle) { return PlxAct_CloseHandle(handle); }
