// Objects for code that holds them as counted interface pointers: handles and
// interface pointers converted (they are the same address), raw creators whose
// object nobody holds yet (count 0), and pointer creators that hand the caller
// exactly one reference through an out argument with a status code.
#include <cstdint>
#include <string>

#include "compat/com/com.h"
#include "platform/actions/exports/export_frame.h"
#include "platform/actions/exports/object_makers.h"
#include "platform/actions/model/text_form.h"

using namespace PlxPLC;

namespace {

// A length that reads unsigned as 2147483647 or more, or 0 with a text: the
// text ends at its zero.
int32_t InterfaceTextLength(const char16_t* text, int32_t length) {
  // A null text has length 0 whatever length was passed.
  if (text == nullptr) return 0;
  // Only 1 to 2147483646 is taken as a real length. A caller passing -1 (4294967295 unsigned), 0
  // or INT32_MAX has the text measured, so for those values the text must end with a zero.
  if (length > 0 && length != INT32_MAX) return length;
  const size_t measured = std::char_traits<char16_t>::length(text);
  // The result is held to INT32_MAX - 1 so that it cannot become INT32_MAX, the value that asks
  // for measuring.
  return measured < INT32_MAX ? static_cast<int32_t>(measured) : INT32_MAX - 1;
}

// The length is settled here, so the text exports below can all pass on the caller's raw value.
// The kind goes through unchanged and is what sets the action, match action and message variants
// apart.
TPlxAction* FromText(const char16_t* text, int32_t length, int32_t kind) {
  return ReadTextMessage(text, InterfaceTextLength(text, length), kind, true, nullptr);
}

TPlxAction* FromBinary(const void* buffer, int32_t size, int32_t kind) {
  return ReadBinaryMessage(buffer, size, kind, true, nullptr);
}

// The binary form read as an action, else the action the record restores to.
TPlxAction* ActionFromEventData(const TPlxEventData* record) {
  const TPlxEventData& checked = CheckedEventData(record);
  // Restoring is tried only when the binary form yields no action. Both attempts work on the same
  // checked record.
  if (TPlxAction* action = ActionFromBinaryForm(checked)) return action;
  return RestoreActionFromEventData(checked);
}

// What `make` returns (one reference) with its count set back to 0.
template <class Make>
PlxAction* Unheld(Make&& make) noexcept {
  // The maker runs inside Wrapped, as do the checks it makes on its arguments, so exports should
  // keep such work in the lambda rather than before the call. Here nullptr is the result for
  // failure.
  return Wrapped<PlxAction*>(nullptr, [&]() -> PlxAction* {
    TPlxAction* object = make();
    if (object == nullptr) return nullptr;
    // This must leave the object alive, since its handle is made from it next. The caller then
    // owns an object with count 0: its first AddRef brings the count to 1, and the matching
    // Release ends the object.
    object->DropReference();
    return HandleOf(object);
  });
}

// The object `make` returns (one reference, the export's own) handed to `out`
// with a reference of the caller's.
template <class Make>
HRESULT Pointer(PlxAction** out, Make&& make) noexcept {
  return Wrapped<HRESULT>(E_FAIL, [&]() -> HRESULT {
    // The object is made before out is tested, so a maker that returns null gives E_FAIL even when
    // out is null as well. On either failure nothing is written through out.
    TPlxAction* object = make();
    if (object == nullptr) return E_FAIL;
    // From here the maker's reference is given up on every way out. On success the count goes from
    // 1 to 2 with AddRef and back to 1 when this guard ends, leaving the caller's reference. With
    // a null out it goes from 1 to 0, so the object does not leak.
    const TObjectReference own(object);
    if (out == nullptr) return E_POINTER;
    object->AddRef();
    *out = HandleOf(object);
    return S_OK;
  });
}

// Null is passed through without being touched; otherwise the caller gets the same address and one
// more reference to release.
PlxAction* Referenced(PlxAction* object) {
  if (object != nullptr) Object(object).AddRef();
  return object;
}

}  // namespace

// Conversions: the last error is not touched.
PLX_EXPORT PlxAction* Plavik_Action_ConvertFromIPlxAction(PlxAction* action) { return Referenced(action); }
// A match action takes the same path as an action or a message: the three differ in name only, and
// each adds a reference.
PLX_EXPORT PlxAction* Plavik_Action_ConvertFromIPlxMatchAction(PlxAction* match_action) {
  return Referenced(match_action);
}
PLX_EXPORT PlxAction* Plavik_Action_ConvertFromIPlxMessage(PlxAction* message) { return Referenced(message); }
// Unlike the conversions from an interface pointer, this direction adds no reference. The result
// lives only as long as the handle's own reference, so a caller that keeps it must add one.
PLX_EXPORT PlxAction* Plavik_Action_ConvertToIPlxAction(PlxAction* handle) { return handle; }
PLX_EXPORT PlxAction* Plavik_Action_ConvertToIPlxMatchAction(PlxAction* handle) { return handle; }
PLX_EXPORT PlxAction* Plavik_Action_ConvertToIPlxMessage(PlxAction* handle) { return handle; }

// Raw creators.
PLX_EXPORT PlxAction* Plavik_Action_CreateIPlxActionByName(const char16_t* name) {
  // The false asks NewOfName for an action; the match action creators pass true. The lambda may
  // capture by reference because Unheld runs it before returning.
  return Unheld([&] { return NewOfName(name, false); });
}
PLX_EXPORT PlxAction* Plavik_Action_CreateIPlxActionByCode(int32_t code) {
  return Unheld([&] { return NewOfCode(code, false); });
}
PLX_EXPORT PlxAction* Plavik_Action_CreateIPlxActionFromTextBuffer(const char16_t* text, int32_t length) {
  // A raw creator and its pointer counterpart use the same maker with the same arguments and
  // differ only in who holds the reference. A change to one belongs in the other too.
  return Unheld([&] { return FromText(text, length, kClassAction); });
}
PLX_EXPORT PlxAction* Plavik_Action_CreateIPlxActionFromBinBuffer(const void* buffer, int32_t size) {
  return Unheld([&] { return FromBinary(buffer, size, kClassAction); });
}
PLX_EXPORT PlxAction* Plavik_Action_CreateIPlxActionFromEventData(const TPlxEventData* record) {
  // An action has two ways to come out of a record, first its binary form and then a restore; see
  // ActionFromEventData.
  return Unheld([&] { return ActionFromEventData(record); });
}
PLX_EXPORT PlxAction* Plavik_Action_CreateIPlxMatchActionByName(const char16_t* name) {
  return Unheld([&] { return NewOfName(name, true); });
}
PLX_EXPORT PlxAction* Plavik_Action_CreateIPlxMatchActionByCode(int32_t code) {
  return Unheld([&] { return NewOfCode(code, true); });
}
PLX_EXPORT PlxAction* Plavik_Action_CreateIPlxMatchActionFromTextBuffer(const char16_t* text, int32_t length) {
  // The text form asks for kClassMatchAction, while the binary form below passes kAcceptAny, so
  // the kind does not narrow what the binary reader may return.
  return Unheld([&] { return FromText(text, length, kClassMatchAction); });
}
PLX_EXPORT PlxAction* Plavik_Action_CreateIPlxMatchActionFromBinBuffer(const void* buffer, int32_t size) {
  return Unheld([&] { return FromBinary(buffer, size, kAcceptAny); });
}
PLX_EXPORT PlxAction* Plavik_Action_CreateIPlxMatchActionFromEventData(const TPlxEventData* record) {
  // The record is checked here because MatchActionFromEventData is called directly, without the
  // second attempt that actions get.
  return Unheld([&] { return MatchActionFromEventData(CheckedEventData(record)); });
}
PLX_EXPORT PlxAction* Plavik_Action_CreateIPlxMessageFromTextBuffer(const char16_t* text, int32_t length) {
  // Messages are read with kAcceptAny, since a message may be of either class.
  return Unheld([&] { return FromText(text, length, kAcceptAny); });
}
PLX_EXPORT PlxAction* Plavik_Action_CreateIPlxMessageFromBinBuffer(const void* buffer, int32_t size) {
  return Unheld([&] { return FromBinary(buffer, size, kAcceptAny); });
}

// Pointer creators.
PLX_EXPORT HRESULT Plavik_Action_CreateIPlxActionPointerByName(PlxAction** out, const char16_t* name) {
  // The status tells the outcome: S_OK with one reference in out, E_POINTER for a null out, E_FAIL
  // when no object was made.
  return Pointer(out, [&] { return NewOfName(name, false); });
}
PLX_EXPORT HRESULT Plavik_Action_CreateIPlxActionPointerByCode(PlxAction** out, int32_t code) {
  return Pointer(out, [&] { return NewOfCode(code, false); });
}
PLX_EXPORT HRESULT Plavik_Action_CreateIPlxActionPointerFromTextBuffer(PlxAction** out, const char16_t* text,
                                                                       int32_t length) {
  return Pointer(out, [&] { return FromText(text, length, kClassAction); });
}
PLX_EXPORT HRESULT Plavik_Action_CreateIPlxActionPointerFromBinBuffer(PlxAction** out, const void* buffer,
                                                                      int32_t size) {
  return Pointer(out, [&] { return FromBinary(buffer, size, kClassAction); });
}
PLX_EXPORT HRESULT Plavik_Action_CreateIPlxActionPointerFromEventData(PlxAction** out, const TPlxEventData* record) {
  return Pointer(out, [&] { return ActionFromEventData(record); });
}
PLX_EXPORT HRESULT Plavik_Action_CreateIPlxMatchActionPointerByName(PlxAction** out, const char16_t* name) {
  return Pointer(out, [&] { return NewOfName(name, true); });
}
PLX_EXPORT HRESULT Plavik_Action_CreateIPlxMatchActionPointerByCode(PlxAction** out, int32_t code) {
  return Pointer(out, [&] { return NewOfCode(code, true); });
}
PLX_EXPORT HRESULT Plavik_Action_CreateIPlxMatchActionPointerFromTextBuffer(PlxAction** out, const char16_t* text,
                                                                            int32_t length) {
  // The length follows the same rule as in the raw creators: 0, a negative value or INT32_MAX
  // means the text is measured up to its zero.
  return Pointer(out, [&] { return FromText(text, length, kClassMatchAction); });
}
PLX_EXPORT HRESULT Plavik_Action_CreateIPlxMatchActionPointerFromBinBuffer(PlxAction** out, const void* buffer,
                                                                           int32_t size) {
  return Pointer(out, [&] { return FromBinary(buffer, size, kAcceptAny); });
}
PLX_EXPORT HRESULT Plavik_Action_CreateIPlxMatchActionPointerFromEventData(PlxAction** out,
                                                                           const TPlxEventData* record) {
  // The check of the record stays inside the lambda, so it runs under Wrapped and before out is
  // looked at.
  return Pointer(out, [&] { return MatchActionFromEventData(CheckedEventData(record)); });
}
PLX_EXPORT HRESULT Plavik_Action_CreateIPlxMessagePointerFromTextBuffer(PlxAction** out, const char16_t* text,
                                                                        int32_t length) {
  return Pointer(out, [&] { return FromText(text, length, kAcceptAny); });
}
PLX_EXPORT HRESULT Plavik_Action_CreateIPlxMessagePointerFromBinBuffer(PlxAction** out, const void* buffer,
                                                                       int32_t size) {
  return Pointer(out, [&] { return FromBinary(buffer, size, kAcceptAny); });
}
