// Event data through handles: filling the caller's record from an action or
// template, describing a record line by line, and restoring an action or a
// template from it. Every record is checked by its size word first.
#include <cstdint>

#include "platform/actions/exports/object_makers.h"

using namespace PlxPLC;

// The flag is set to false once the record is filled.
PLX_EXPORT bool PlxAct_GetActionEventData(PlxAction* handle, TPlxEventData* record, uint8_t* flag) {
  return WrappedCall([&] {
    TPlxAction& action = Object(handle);
    TPlxEventData& checked = CheckedEventData(record);
    uint8_t& filled = Out(flag);
    GetEventData(action, checked);
    filled = 0;
  });
}

PLX_EXPORT bool Plavik_Action_GetActionEventData(PlxAction* handle, TPlxEventData* record, uint8_t* flag) {
  return PlxAct_GetActionEventData(handle, record, flag);
}

PLX_EXPORT bool PlxMatchAct_GetActionEventData(PlxAction* handle, TPlxEventData* record, uint8_t* flag) {
  return PlxAct_GetActionEventData(handle, record, flag);
}

PLX_EXPORT bool PlavikMatchAct_GetActionEventData(PlxAction* handle, TPlxEventData* record, uint8_t* flag) {
  return PlxAct_GetActionEventData(handle, record, flag);
}

// A null callback is called never.
PLX_EXPORT bool PlxAct_GetActionEventDescription(const TPlxEventData* record, void* user,
                                                 TPlxEventDescriptionCallback callback, int32_t) {
  return WrappedCall([&] { EnumerateEventDescription(CheckedEventData(record), callback, user); });
}

PLX_EXPORT bool Plavik_Action_GetActionEventDescription(const TPlxEventData* record, void* user,
                                                        TPlxEventDescriptionCallback callback, int32_t reserved) {
  return PlxAct_GetActionEventDescription(record, user, callback, reserved);
}

// The binary form, else an action made (without source) from the template of the fields.
PLX_EXPORT PlxAction* PlxAct_RestoreActionFromEventData(const TPlxEventData* record) {
  return Created([&]() -> TPlxAction* {
    const TPlxEventData& checked = CheckedEventData(record);
    if (TPlxAction* action = ActionFromBinaryForm(checked)) return action;
    TPlxMatchAction* match_action = RestoreMatchActionFromEventData(checked);
    if (match_action == nullptr) return nullptr;
    const TObjectReference given_back(match_action);
    return match_action->CreateActionFromTemplate(nullptr);
  });
}

PLX_EXPORT PlxAction* Plavik_Action_RestoreActionFromEventData(const TPlxEventData* record) {
  return PlxAct_RestoreActionFromEventData(record);
}

// The template of the binary form's action, else the template of the fields.
PLX_EXPORT PlxAction* PlxMatchAct_RestoreActionFromEventData(const TPlxEventData* record) {
  return Created([&] { return MatchActionFromEventData(CheckedEventData(record)); });
}

PLX_EXPORT PlxAction* PlavikMatchAct_RestoreActionFromEventData(const TPlxEventData* record) {
  return PlxMatchAct_RestoreActionFromEventData(record);
}
