// What an action is: its catalogue code, class, names and priority, its
// message class, equality, catalogue index, reference count and the caller's
// two free words; the process-wide priority level.
#include <cstdint>

#include "platform/actions/exports/export_frame.h"
#include "platform/actions/model/display_text.h"

using namespace PlxPLC;

namespace {

// An export that writes one value of the action to an out argument.
template <class Value, class Read>
bool ReadValue(PlxAction* handle, Value* out, Read&& read) {
  // When the body completes, the thread's pending error flag goes to 0, so a caller has to fetch
  // an earlier error before calling a getter. On an exception the export returns false and the
  // error is stored.
  return WrappedCall([&] {
    // The out argument is checked before the handle: with both null, the invalid-parameter error
    // is raised, not "Invalid handle". The assignment comes last, so a failing read leaves the
    // caller's variable as it was.
    Value& target = Out(out);
    target = read(Object(handle));
  });
}

// The older two-value numbering: 1 action, 2 match template, else 0x7fffffff.
int32_t TwoValueClass(int32_t message_class) {
  // Foreign and own kinds fall together here: classes 1 and 3 both give 1, classes 2 and 4 both
  // give 2.
  switch (message_class) {
    case kClassForeignAction:
    case kClassAction:
      return 1;
    case kClassForeignMatchAction:
    case kClassMatchAction:
      return 2;
    default:
      return INT32_MAX;
  }
}

}  // namespace

PLX_EXPORT bool PlxAct_GetActionCode(PlxAction* handle, int32_t* code) {
  return ReadValue(handle, code, [](TPlxAction& action) { return action.GetActionCode(); });
}

// The second exported name forwards to the first, so both share the same checks and error
// handling. The message class getters below are the exception.
PLX_EXPORT bool Plavik_Action_GetActionCode(PlxAction* handle, int32_t* code) {
  return PlxAct_GetActionCode(handle, code);
}

PLX_EXPORT bool PlxAct_GetActionClass(PlxAction* handle, int32_t* action_class) {
  return ReadValue(handle, action_class, [](TPlxAction& action) { return action.GetActionClass(); });
}

PLX_EXPORT bool Plavik_Action_GetActionClass(PlxAction* handle, int32_t* action_class) {
  return PlxAct_GetActionClass(handle, action_class);
}

// Only the pointer that the action returns is stored; the export itself makes no copy of the
// characters.
PLX_EXPORT bool PlxAct_GetActionNameW(PlxAction* handle, const char16_t** name) {
  return ReadValue(handle, name, [](TPlxAction& action) { return action.GetActionName(); });
}

PLX_EXPORT bool Plavik_Action_GetActionNameW(PlxAction* handle, const char16_t** name) {
  return PlxAct_GetActionNameW(handle, name);
}

PLX_EXPORT bool PlxAct_GetActionNameA(PlxAction* handle, const char** name) {
  return ReadValue(handle, name, [](TPlxAction& action) { return action.GetActionNameA(); });
}

PLX_EXPORT bool Plavik_Action_GetActionNameA(PlxAction* handle, const char** name) {
  return PlxAct_GetActionNameA(handle, name);
}

PLX_EXPORT bool PlxAct_GetActionPlainNameW(PlxAction* handle, const char16_t** name) {
  return ReadValue(handle, name, [](TPlxAction& action) { return action.GetActionPlainName(); });
}

PLX_EXPORT bool Plavik_Action_GetActionPlainNameW(PlxAction* handle, const char16_t** name) {
  return PlxAct_GetActionPlainNameW(handle, name);
}

PLX_EXPORT bool PlxAct_GetActionPlainNameA(PlxAction* handle, const char** name) {
  return ReadValue(handle, name, [](TPlxAction& action) { return action.GetActionPlainNameA(); });
}

PLX_EXPORT bool Plavik_Action_GetActionPlainNameA(PlxAction* handle, const char** name) {
  return PlxAct_GetActionPlainNameA(handle, name);
}

PLX_EXPORT bool Plavik_Action_GetActionFlags(PlxAction* handle, int32_t* flags) {
  return ReadValue(handle, flags, [](TPlxAction& action) { return action.GetActionFlags(); });
}

PLX_EXPORT bool Plavik_Action_GetActionPriority(PlxAction* handle, int32_t* priority) {
  return ReadValue(handle, priority, [](TPlxAction& action) { return action.GetActionPriority(); });
}

// Gives the two-value numbering, so a caller cannot tell a foreign action from an own one by this
// result.
PLX_EXPORT bool PlxAct_GetMessageClass(PlxAction* handle, int32_t* message_class) {
  return ReadValue(handle, message_class, [](TPlxAction& action) { return TwoValueClass(action.MessageClass()); });
}

// Does not forward to the export above: it hands out the action's own class unchanged. For class 3
// this gives 3, where PlxAct_GetMessageClass gives 1. Joining the two would change what one group
// of callers receives.
PLX_EXPORT bool Plavik_Action_GetMessageClass(PlxAction* handle, int32_t* message_class) {
  return ReadValue(handle, message_class, [](TPlxAction& action) { return action.MessageClass(); });
}

// Actions (classes 1, 3) compare as actions, match templates (2, 4) as
// templates; any other pairing is unequal.
PLX_EXPORT bool PlxAct_Equal(PlxAction* handle, PlxAction* other, uint8_t* equal) {
  // The other handle is resolved inside the read, after the out argument and the first handle. If
  // it is null, the call fails with "Invalid handle" and writes no result; it does not count as
  // unequal. The return value tells whether the comparison ran, and the byte holds its outcome, 1
  // or 0.
  return ReadValue(handle, equal,
                   [&](TPlxAction& action) { return static_cast<uint8_t>(action.Equal(&Object(other)) ? 1 : 0); });
}

PLX_EXPORT bool Plavik_Action_Equal(PlxAction* handle, PlxAction* other, uint8_t* equal) {
  return PlxAct_Equal(handle, other, equal);
}

PLX_EXPORT bool PlxAct_GetInternalIndex(PlxAction* handle, int32_t* index) {
  return ReadValue(handle, index, [](TPlxAction& action) { return action.GetInternalIndex(); });
}

PLX_EXPORT bool Plavik_Action_GetInternalIndex(PlxAction* handle, int32_t* index) {
  return PlxAct_GetInternalIndex(handle, index);
}

// The export takes no reference of its own, so the number is not raised by asking for it.
PLX_EXPORT bool PlxAct_GetReferenceCounter(PlxAction* handle, int32_t* count) {
  return ReadValue(handle, count, [](TPlxAction& action) { return action.ReferenceCount(); });
}

PLX_EXPORT bool Plavik_Action_GetReferenceCounter(PlxAction* handle, int32_t* count) {
  return PlxAct_GetReferenceCounter(handle, count);
}

// There is no out argument here, so the null handle is the one thing checked; the flags go to the
// action as given.
PLX_EXPORT bool PlxAct_SetMessageFlags(PlxAction* handle, int32_t flags) {
  return WrappedCall([&] { Object(handle).SetMessageFlags(flags); });
}

PLX_EXPORT bool Plavik_Action_SetMessageFlags(PlxAction* handle, int32_t flags) {
  return PlxAct_SetMessageFlags(handle, flags);
}

PLX_EXPORT bool PlxAct_GetMessageFlags(PlxAction* handle, int32_t* flags) {
  return ReadValue(handle, flags, [](TPlxAction& action) { return action.MessageFlags(); });
}

PLX_EXPORT bool Plavik_Action_GetMessageFlags(PlxAction* handle, int32_t* flags) {
  return PlxAct_GetMessageFlags(handle, flags);
}

PLX_EXPORT bool PlxAct_SetInternalData(PlxAction* handle, int32_t data) {
  return WrappedCall([&] { Object(handle).SetInternalData(data); });
}

PLX_EXPORT bool Plavik_Action_SetInternalData(PlxAction* handle, int32_t data) {
  return PlxAct_SetInternalData(handle, data);
}

PLX_EXPORT bool PlxAct_GetInternalData(PlxAction* handle, int32_t* data) {
  return ReadValue(handle, data, [](TPlxAction& action) { return action.InternalData(); });
}

PLX_EXPORT bool Plavik_Action_GetInternalData(PlxAction* handle, int32_t* data) {
  return PlxAct_GetInternalData(handle, data);
}

// Needs no handle, since the level belongs to the process and not to one action.
PLX_EXPORT bool Plavik_Action_SetPriorityLevel(int32_t level) {
  // The cast keeps the bits, so a negative level arrives as a large unsigned one: -1 is passed on
  // as 4294967295.
  return WrappedCall([&] { SetPriorityLevel(static_cast<uint32_t>(level)); });
}

PLX_EXPORT bool Plavik_Action_GetPriorityLevel(int32_t* level) {
  // The opposite cast: a level of 4294967295 is handed out as -1.
  return WrappedCall([&] { Out(level) = static_cast<int32_t>(PriorityLevel()); });
}
