#pragma once

#include <cstdint>

#include "platform/actions/exports/export_frame.h"
#include "platform/actions/model/binary_form.h"
#include "platform/actions/model/catalogue.h"
#include "platform/actions/model/event_data.h"
#include "platform/actions/model/match_action.h"
#include "platform/actions/model/plx_exception.h"

// What more than one family of exports makes: objects by catalogue code or by
// name, and the restores from event-data records with their size check. Each
// new object holds one reference.

namespace PlxPLC {

// An action (a template with `match`) of that name; null for a null name. An
// unknown name gives one without catalogue entry.
inline TPlxAction* NewOfName(const char16_t* name, bool match) {
  if (name == nullptr) return nullptr;
  if (match) return new TPlxMatchAction(name, true);
  return new TPlxAction(name, true);
}

// The same for the catalogue's action of the code; null for an unknown code.
inline TPlxAction* NewOfCode(int32_t code, bool match) {
  const TPlxActionRef entry = TPlxActionCatalogue::Instance().FindActionByCode(code);
  return entry ? NewOfName(entry->NameW().c_str(), match) : nullptr;
}

// The caller's record when its size word is ours; else 1008/8.
template <class Record>
Record& CheckedEventData(Record* record) {
  if (record == nullptr) RaiseInvalidArgument("record");
  Record& checked = *record;
  if (checked.Size != static_cast<int32_t>(sizeof(TPlxEventData))) {
    throw PlxPLCException(u"Wrong structure size", kPlxErrorStructureSize);
  }
  return checked;
}

// The record's binary form read as an action (one reference), or null.
inline TPlxAction* ActionFromBinaryForm(const TPlxEventData& record) {
  if (!HasBinaryForm(record)) return nullptr;
  return ReadBinaryMessage(record.Binary, record.BinarySize, kClassAction, true, nullptr);
}

// The template (one reference) of the binary form's action, else of the fields.
inline TPlxMatchAction* MatchActionFromEventData(const TPlxEventData& record) {
  if (TPlxAction* action = ActionFromBinaryForm(record)) {
    const TObjectReference given_back(action);
    return action->CreateMatchTemplate();
  }
  return RestoreMatchActionFromEventData(record);
}

}  // namespace PlxPLC
