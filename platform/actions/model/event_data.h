#pragma once

#include <cstdint>

#include "platform/actions/include/plx_actions.h"

// Actions as event data (TPlxEventData): the record filled with pointers into
// an action's values, actions and match templates restored from a record, and
// the display lines of a restored record. Which fields a catalogue parameter
// goes to is its event-field mask (bit order below).

namespace PlxPLC {

class TPlxAction;
class TPlxMatchAction;

// Where the load sequence reads StoreGenericParamsToDBFields (HKEY_LOCAL_MACHINE).
inline constexpr const char* kGenericFieldsKey = "SOFTWARE\\Quandrel\\Plx\\Server\\PLC";
inline constexpr const char* kGenericFieldsValue = "StoreGenericParamsToDBFields";

// With the switch on, a fill takes the fields that no catalogue parameter
// filled from the parameters "Int32FieldA" ... "DateFieldB". Off until set.
bool StoreGenericParamsToDBFields();
void SetStoreGenericParamsToDBFields(bool on);

// A field is present when its pointer is set; a text also needs a length of
// 0 or more. True when no field (all fields) of the mask is present.
bool AllFieldsEmpty(int32_t mask, const TPlxEventData& record);
bool AllFieldsPresent(int32_t mask, const TPlxEventData& record);
// A binary form: a size above 0 and an address.
bool HasBinaryForm(const TPlxEventData& record);

// Clears the record (all but the size and CallerData) and points its fields
// into the action's values: the catalogue parameters by their masks, then,
// with the switch on, the generic database fields, then the user fields from
// "User1", "User2", "ClientHost" and "ClientAccount".
void GetEventData(TPlxAction& action, TPlxEventData& record);

// A new action (one reference) from the record's binary form, else from its
// fields under the entry of its code (GeneralEventInfo for an unknown code);
// null only without either.
TPlxAction* RestoreActionFromEventData(const TPlxEventData& record);
// The template of the restored action (one reference), or null.
TPlxMatchAction* RestoreMatchActionFromEventData(const TPlxEventData& record);

// The display text of the restored action line by line: (index, display
// name, shown value) for each of the action's catalogue parameters shown,
// then (-1, the header without its ";", the rest). Nothing without an action.
void EnumerateEventDescription(const TPlxEventData& record, TPlxEventDescriptionCallback callback, void* user);

}  // namespace PlxPLC
