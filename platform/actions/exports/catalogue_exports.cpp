// The catalogue read and written from outside: counts, enumerations into
// caller arrays and through caller objects, single info records, the text
// installers and the code lookups. None of these exports touches the last
// error; each holds the catalogue's lock for its whole run, callbacks included.
#include "platform/actions/exports/catalogue_exports.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "framework/base/debug_out.h"
#include "framework/base/text_convert.h"
#include "platform/actions/exports/export_frame.h"
#include "platform/actions/model/catalogue.h"

using namespace PlxPLC;

namespace PlxPLC {

int32_t PlxTypeNumber(int32_t value_type, int32_t enum_type) {
  switch (value_type) {
    case pvtBool:
      return 5;
    case pvtInt32:
      if (enum_type == 0) return 0;
      return PlxEnumTypeNumber(enum_type);
    case pvtInt64:
      return 1;
    case pvtDouble:
      return 100;
    case pvtWideString:
      return 4;
    case pvtDateTime:
      return 2;
    case pvtGuid:
      return 6;
    case pvtEventType:
      return 7;
    case pvtMediaChannel:
      return 8;
    case pvtResource:
      return 9;
    case pvtRect:
      return 101;
    case pvtDataSet:
      return 102;
    default:
      return INT32_MAX;
  }
}

int32_t PlxEnumTypeNumber(int32_t enum_type) {
  if (enum_type == 1) return 5;
  return static_cast<int32_t>(static_cast<uint32_t>(enum_type) - 0x1000u + 10u);
}

int32_t EnumTypeOfPlxTypeNumber(int32_t type_number) {
  if (type_number == 5) return 1;
  return static_cast<int32_t>((static_cast<uint32_t>(type_number) - 10u) | 0x1000u);
}

}  // namespace PlxPLC

namespace {

TPlxActionCatalogue& Catalogue() { return TPlxActionCatalogue::Instance(); }

// Runs the body under the catalogue's lock; an exception gives `failure` and
// leaves the last error alone.
template <class Result, class Body>
Result Locked(Result failure, Body&& body) noexcept {
  try {
    std::lock_guard lock(Catalogue().Lock());
    return body();
  } catch (...) {
    return failure;
  }
}

std::u16string_view View(const char16_t* text) { return text == nullptr ? std::u16string_view() : text; }

// ---- filling the records ----

template <class Record>
void FillName(Record& record, const TPlxBaseNameInfo& entry) {
  record.NameA = entry.NameA().c_str();
  record.NameW = entry.NameW().c_str();
}

template <class Record>
void FillDisplayName(Record& record, const TPlxBaseNameInfo& entry) {
  record.DisplayNameA = entry.DisplayNameA().c_str();
  record.DisplayNameUtf8 = entry.DisplayNameUtf8().c_str();
  record.DisplayNameW = entry.DisplayNameW().c_str();
}

template <class Record>
void FillDescription(Record& record, const TPlxBaseNameInfo& entry) {
  record.DescriptionA = entry.DescriptionA().c_str();
  record.DescriptionUtf8 = entry.DescriptionUtf8().c_str();
  record.DescriptionW = entry.DescriptionW().c_str();
}

template <class Record>
void FillTexts(Record& record, const TPlxBaseNameInfo& entry) {
  FillName(record, entry);
  FillDisplayName(record, entry);
  FillDescription(record, entry);
}

void Fill(TPlavikParameterPlainInfo& record, const TPlxParameterInternalInfo& entry) {
  record.ValueType = entry.ValueType();
  record.Domain = entry.Domain();
  record.PriorityLevel = entry.PriorityLevel();
  record.EnumType = entry.EnumType();
  record.EventFields = entry.EventFields();
  FillTexts(record, entry);
}

void Fill(TPlxParameterPlainInfo& record, const TPlxParameterInternalInfo& entry) {
  record.TypeNumber = PlxTypeNumber(entry.ValueType(), entry.EnumType());
  record.Domain = entry.Domain();
  record.Reserved = 0;
  FillTexts(record, entry);
}

int32_t ClassCodeOf(const TPlxActionInternalInfo& entry) {
  return entry.ActionClass() ? entry.ActionClass()->Code() : 0;
}

void Fill(TPlavikActionPlainInfo& record, const TPlxActionInternalInfo& entry) {
  record.ClassCode = ClassCodeOf(entry);
  record.ActionCode = entry.Code();
  record.Priority = entry.Priority();
  record.Flags = entry.Flags();
  record.ParameterCount = static_cast<int32_t>(entry.Parameters().size());
  FillTexts(record, entry);
}

void Fill(TPlxActionPlainInfo& record, const TPlxActionInternalInfo& entry) {
  record.ClassCode = ClassCodeOf(entry);
  record.ActionCode = entry.Code();
  record.Flags = entry.Flags();
  record.ParameterCount = static_cast<int32_t>(entry.Parameters().size());
  FillTexts(record, entry);
}

void Fill(TPlavikActionClassPlainInfo& record, const TPlxActionClassInternalInfo& entry) {
  record.Code = entry.Code();
  record.Priority = entry.Priority();
  record.Flags = entry.Flags();
  FillName(record, entry);
  record.Reserved = nullptr;
  FillDisplayName(record, entry);
  FillDescription(record, entry);
}

void Fill(TPlxActionClassPlainInfo& record, const TPlxActionClassInternalInfo& entry) {
  record.Code = entry.Code();
  FillName(record, entry);
  record.Reserved = nullptr;
  FillDisplayName(record, entry);
  FillDescription(record, entry);
}

void Fill(TPlavikEnumPlainInfo& record, const TPlxEnumInternalInfo& entry) {
  record.EnumType = entry.EnumType();
  record.Value = entry.Value();
  FillTexts(record, entry);
}

void Fill(TPlxEnumPlainInfo& record, const TPlxEnumInternalInfo& entry) {
  record.TypeNumber = PlxEnumTypeNumber(entry.EnumType());
  record.Value = entry.Value();
  FillName(record, entry);
  FillDisplayName(record, entry);
}

// Fills `record` from the entry when there is one.
template <class Record, class Entry>
bool FillFound(Record* record, const Entry* entry) {
  if (record == nullptr || entry == nullptr) return false;
  Fill(*record, *entry);
  return true;
}

// Writes one record per item into the caller's array, at most `capacity`.
template <class Record, class Items>
int32_t FillArray(Record* records, int32_t capacity, const Items& items) {
  if (records == nullptr || capacity <= 0) return 0;
  int32_t written = 0;
  for (const auto& item : items) {
    if (written >= capacity) break;
    Fill(records[written++], *item);
  }
  return written;
}

// Calls slot 3 of the caller's object with a record of each item.
template <class Record, class Items>
void CallEach(PlxCatalogueCallback* callback, const Items& items) {
  for (const auto& item : items) {
    Record record{};
    Fill(record, *item);
    callback->lpVtbl->Item(callback, &record);
  }
}

// Pointers to the entries of a list held by value.
template <class Entry>
std::vector<const Entry*> Pointers(const std::vector<Entry>& list) {
  std::vector<const Entry*> result;
  result.reserve(list.size());
  for (const Entry& entry : list) result.push_back(&entry);
  return result;
}

// The parameters of an action; null for an unknown code.
const std::vector<TPlxParameterInternalInfo>* ParametersOf(int32_t action_code) {
  const TPlxActionRef action = Catalogue().FindActionByCode(action_code);
  return action ? &action->Parameters() : nullptr;
}

const std::vector<TPlxParameterInternalInfo>* EventFields() {
  const TPlxActionRef info = Catalogue().GeneralEventInfo();
  return info ? &info->Parameters() : nullptr;
}

// The action code 0 of the Plavik_Action_ family: the generic parameters.
std::vector<TPlxParameterRef> GenericParameters() {
  std::vector<TPlxParameterRef> result;
  for (const std::u16string& key : Catalogue().GenericParameterKeys()) {
    if (TPlxParameterRef entry = Catalogue().FindGenericParameter(key)) result.push_back(entry);
  }
  return result;
}

template <class Record>
int32_t FillParameters(Record* records, int32_t capacity, int32_t action_code) {
  const auto* list = ParametersOf(action_code);
  return list == nullptr ? 0 : FillArray(records, capacity, Pointers(*list));
}

// The values an enumeration filter selects, in key order.
template <class Select>
std::vector<TPlxEnumRef> EnumValues(Select&& select) {
  std::vector<TPlxEnumRef> result;
  for (const TPlxEnumRef& entry : Catalogue().EnumValues()) {
    if (select(*entry)) result.push_back(entry);
  }
  return result;
}

// Value type 0 all, 1 the Bool values, else the enumeration type given.
std::vector<TPlxEnumRef> PlavikEnumValues(int32_t value_type, int32_t enum_type) {
  const int32_t selected = value_type == pvtBool ? 1 : enum_type;
  return EnumValues([&](const TPlxEnumInternalInfo& entry) { return value_type == 0 || entry.EnumType() == selected; });
}

std::vector<TPlxEnumRef> PlxEnumValues(int32_t type_number) {
  return EnumValues([&](const TPlxEnumInternalInfo& entry) {
    return type_number == INT32_MAX || PlxEnumTypeNumber(entry.EnumType()) == type_number;
  });
}

template <class T>
const T* At(const std::vector<T>* list, int32_t index) {
  if (list == nullptr || index < 0 || static_cast<size_t>(index) >= list->size()) return nullptr;
  return &(*list)[static_cast<size_t>(index)];
}

// ---- installing texts ----

template <class Record>
bool InstallTexts(TPlxBaseNameInfo* entry, const Record* record) {
  if (entry == nullptr || record == nullptr) return false;
  entry->SetTexts(View(record->DisplayNameW), View(record->DescriptionW));
  return true;
}

// The display name and, in place of a description, the value's UTF-16 name.
template <class Record>
bool InstallEnumTexts(TPlxEnumInternalInfo* entry, const Record* record) {
  if (entry == nullptr) return false;
  entry->SetTexts(View(record->DisplayNameW), View(record->NameW));
  return true;
}

TPlxParameterInternalInfo* MutableParameter(int32_t action_code, int32_t index) {
  const TPlxActionRef action = Catalogue().FindActionByCode(action_code);
  if (!action || index < 0 || static_cast<size_t>(index) >= action->Parameters().size()) return nullptr;
  return &action->MutableParameters()[static_cast<size_t>(index)];
}

TPlxParameterInternalInfo* MutableEventField(int32_t index) {
  const TPlxActionRef info = Catalogue().GeneralEventInfo();
  if (!info || index < 0 || static_cast<size_t>(index) >= info->Parameters().size()) return nullptr;
  return &info->MutableParameters()[static_cast<size_t>(index)];
}

TPlxParameterInternalInfo* GenericParameter(std::u16string_view name) {
  return Catalogue().FindGenericParameter(name).Get();
}

constexpr std::u16string_view kMatchDescription = u"Comment";

// ---- the bodies both families share (the record type differs) ----

template <class Record>
int32_t ClassesInto(Record* records, int32_t capacity) {
  return Locked(0, [&] { return FillArray(records, capacity, Catalogue().ActionClassesByName()); });
}

template <class Record>
int32_t ActionsInto(Record* records, int32_t capacity) {
  return Locked(0, [&] { return FillArray(records, capacity, Catalogue().ActionsByName()); });
}

template <class Record>
int32_t EventFieldsInto(Record* records, int32_t capacity) {
  return Locked(0, [&] {
    const auto* fields = EventFields();
    return fields == nullptr ? 0 : FillArray(records, capacity, Pointers(*fields));
  });
}

template <class Record>
bool ClassInfo(Record* record, int32_t class_code) {
  return Locked(false, [&] { return FillFound(record, Catalogue().FindActionClass(class_code).Get()); });
}

template <class Record>
bool ActionInfo(Record* record, int32_t action_code) {
  return Locked(false, [&] { return FillFound(record, Catalogue().FindActionByCode(action_code).Get()); });
}

template <class Record>
bool EventFieldInfo(Record* record, int32_t index) {
  return Locked(false, [&] { return FillFound(record, At(EventFields(), index)); });
}

template <class Record>
bool MatchDescriptionInfo(Record* record) {
  return Locked(false, [&] { return FillFound(record, GenericParameter(kMatchDescription)); });
}

template <class Record>
bool SetClassTexts(const Record* record) {
  return Locked(false, [&] {
    return record != nullptr && InstallTexts(Catalogue().FindActionClass(record->Code).Get(), record);
  });
}

template <class Record>
bool SetActionTexts(const Record* record) {
  return Locked(false, [&] {
    return record != nullptr && InstallTexts(Catalogue().FindActionByCode(record->ActionCode).Get(), record);
  });
}

template <class Record>
bool SetEventFieldTexts(const Record* record, int32_t index) {
  return Locked(false, [&] { return InstallTexts(MutableEventField(index), record); });
}

template <class Record>
bool SetEventDescriptionTexts(const Record* record) {
  return Locked(false, [&] { return InstallTexts(Catalogue().GeneralEventInfo().Get(), record); });
}

template <class Record>
bool SetMatchDescriptionTexts(const Record* record) {
  return Locked(false, [&] { return InstallTexts(GenericParameter(kMatchDescription), record); });
}

}  // namespace

// ---- counts and arrays ----

PLX_EXPORT int32_t PlxAct_GetNumberOfActionClasses() {
  return Locked(0, [] { return static_cast<int32_t>(Catalogue().ActionClassesByName().size()); });
}

PLX_EXPORT int32_t Plavik_Action_GetNumberOfActionClasses() { return PlxAct_GetNumberOfActionClasses(); }

PLX_EXPORT int32_t PlxAct_EnumerateActionClasses(TPlxActionClassPlainInfo* records, int32_t capacity) {
  return ClassesInto(records, capacity);
}

PLX_EXPORT int32_t Plavik_Action_EnumerateActionClasses(TPlavikActionClassPlainInfo* records, int32_t capacity) {
  return ClassesInto(records, capacity);
}

PLX_EXPORT int32_t PlxAct_GetNumberOfActions() {
  return Locked(0, [] { return static_cast<int32_t>(Catalogue().ActionsByName().size()); });
}

PLX_EXPORT int32_t Plavik_Action_GetNumberOfActions() { return PlxAct_GetNumberOfActions(); }

PLX_EXPORT int32_t PlxAct_EnumerateActions(TPlxActionPlainInfo* records, int32_t capacity) {
  return ActionsInto(records, capacity);
}

PLX_EXPORT int32_t Plavik_Action_EnumerateActions(TPlavikActionPlainInfo* records, int32_t capacity) {
  return ActionsInto(records, capacity);
}

PLX_EXPORT int32_t PlxAct_GetNumberOfActionParameters(int32_t action_code) {
  return Locked(0, [&] {
    const auto* list = ParametersOf(action_code);
    return list == nullptr ? 0 : static_cast<int32_t>(list->size());
  });
}

PLX_EXPORT int32_t Plavik_Action_GetNumberOfActionParameters(int32_t action_code) {
  if (action_code != 0) return PlxAct_GetNumberOfActionParameters(action_code);
  return Locked(0, [] { return static_cast<int32_t>(Catalogue().GenericParameterKeys().size()); });
}

PLX_EXPORT int32_t PlxAct_EnumerateActionParameters(TPlxParameterPlainInfo* records, int32_t capacity,
                                                    int32_t action_code) {
  return Locked(0, [&] { return FillParameters(records, capacity, action_code); });
}

PLX_EXPORT int32_t Plavik_Action_EnumerateActionParameters(TPlavikParameterPlainInfo* records, int32_t capacity,
                                                           int32_t action_code) {
  return Locked(0, [&] {
    return action_code == 0 ? FillArray(records, capacity, GenericParameters())
                            : FillParameters(records, capacity, action_code);
  });
}

PLX_EXPORT int32_t PlxAct_GetNumberOfEnumValues(int32_t type_number) {
  return Locked(0, [&] { return static_cast<int32_t>(PlxEnumValues(type_number).size()); });
}

PLX_EXPORT int32_t Plavik_Action_GetNumberOfEnumValues(int32_t value_type, int32_t enum_type) {
  return Locked(0, [&] { return static_cast<int32_t>(PlavikEnumValues(value_type, enum_type).size()); });
}

PLX_EXPORT int32_t PlxAct_EnumerateEnumValues(TPlxEnumPlainInfo* records, int32_t capacity, int32_t type_number) {
  return Locked(0, [&] { return FillArray(records, capacity, PlxEnumValues(type_number)); });
}

PLX_EXPORT int32_t Plavik_Action_EnumerateEnumValues(TPlavikEnumPlainInfo* records, int32_t capacity,
                                                     int32_t value_type, int32_t enum_type) {
  return Locked(0, [&] { return FillArray(records, capacity, PlavikEnumValues(value_type, enum_type)); });
}

PLX_EXPORT int32_t PlxAct_EnumerateEventFields(TPlxParameterPlainInfo* records, int32_t capacity) {
  return EventFieldsInto(records, capacity);
}

PLX_EXPORT int32_t Plavik_Action_EnumerateEventFields(TPlavikParameterPlainInfo* records, int32_t capacity) {
  return EventFieldsInto(records, capacity);
}

// ---- through the caller's object ----

PLX_EXPORT bool Plavik_Action_EnumerateActionClassesInterface(PlxCatalogueCallback* callback) {
  try {
    Zantor::DebugOut("XXX", Zantor::kDebugOutDebug)
        << "C++ sizeof(TPlavikActionClassPlainInfo): " << static_cast<int32_t>(sizeof(TPlavikActionClassPlainInfo));
  } catch (...) {
  }
  if (callback == nullptr) return false;
  return Locked(false, [&] {
    CallEach<TPlavikActionClassPlainInfo>(callback, Catalogue().ActionClassesByName());
    return true;
  });
}

PLX_EXPORT bool Plavik_Action_EnumerateActionsInterface(PlxCatalogueCallback* callback) {
  if (callback == nullptr) return false;
  return Locked(false, [&] {
    CallEach<TPlavikActionPlainInfo>(callback, Catalogue().ActionsByName());
    return true;
  });
}

PLX_EXPORT bool Plavik_Action_EnumerateActionParametersInterface(PlxCatalogueCallback* callback,
                                                                 int32_t action_code) {
  if (callback == nullptr) return false;
  return Locked(false, [&] {
    if (action_code == 0) {
      CallEach<TPlavikParameterPlainInfo>(callback, GenericParameters());
      return true;
    }
    const auto* list = ParametersOf(action_code);
    if (list == nullptr) return false;
    CallEach<TPlavikParameterPlainInfo>(callback, Pointers(*list));
    return true;
  });
}

PLX_EXPORT bool Plavik_Action_EnumerateEnumValuesInterface(PlxCatalogueCallback* callback, int32_t value_type,
                                                           int32_t enum_type) {
  if (callback == nullptr) return false;
  return Locked(false, [&] {
    CallEach<TPlavikEnumPlainInfo>(callback, PlavikEnumValues(value_type, enum_type));
    return true;
  });
}

// ---- single records ----

PLX_EXPORT bool PlxAct_GetActionClassInfo(TPlxActionClassPlainInfo* record, int32_t class_code) {
  return ClassInfo(record, class_code);
}

PLX_EXPORT bool Plavik_Action_GetActionClassInfo(TPlavikActionClassPlainInfo* record, int32_t class_code) {
  return ClassInfo(record, class_code);
}

PLX_EXPORT bool PlxAct_GetActionInfo(TPlxActionPlainInfo* record, int32_t action_code) {
  return ActionInfo(record, action_code);
}

PLX_EXPORT bool Plavik_Action_GetActionInfo(TPlavikActionPlainInfo* record, int32_t action_code) {
  return ActionInfo(record, action_code);
}

PLX_EXPORT bool PlxAct_GetActionParameterInfo(TPlxParameterPlainInfo* record, int32_t action_code, int32_t index) {
  return Locked(false, [&] { return FillFound(record, At(ParametersOf(action_code), index)); });
}

PLX_EXPORT bool Plavik_Action_GetActionParameterInfo(TPlavikParameterPlainInfo* record, int32_t action_code,
                                                     int32_t index) {
  return Locked(false, [&] {
    if (action_code != 0) return FillFound(record, At(ParametersOf(action_code), index));
    const std::vector<std::u16string> keys = Catalogue().GenericParameterKeys();
    const std::u16string* key = At(&keys, index);
    return key != nullptr && FillFound(record, Catalogue().FindGenericParameter(*key).Get());
  });
}

PLX_EXPORT bool PlxAct_GetEnumValueInfo(TPlxEnumPlainInfo* record, int32_t type_number, int32_t value) {
  return Locked(false, [&] {
    return FillFound(record, Catalogue().FindEnumValue(EnumTypeOfPlxTypeNumber(type_number), value).Get());
  });
}

PLX_EXPORT bool Plavik_Action_GetEnumValueInfo(TPlavikEnumPlainInfo* record, int32_t value_type, int32_t enum_type,
                                               int32_t value) {
  return Locked(false, [&] {
    const int32_t selected = value_type == pvtBool ? 1 : enum_type;
    return FillFound(record, Catalogue().FindEnumValue(selected, value).Get());
  });
}

PLX_EXPORT bool PlxAct_GetEventFieldInfo(TPlxParameterPlainInfo* record, int32_t index) {
  return EventFieldInfo(record, index);
}

PLX_EXPORT bool Plavik_Action_GetEventFieldInfo(TPlavikParameterPlainInfo* record, int32_t index) {
  return EventFieldInfo(record, index);
}

PLX_EXPORT bool PlxAct_GetEventDescriptionInfo(TPlxActionPlainInfo* record) {
  return Locked(false, [&] {
    if (!FillFound(record, Catalogue().GeneralEventInfo().Get())) return false;
    record->Flags = 0;
    return true;
  });
}

PLX_EXPORT bool Plavik_Action_GetEventDescriptionInfo(TPlavikActionPlainInfo* record) {
  return Locked(false, [&] { return FillFound(record, Catalogue().GeneralEventInfo().Get()); });
}

PLX_EXPORT bool PlxAct_GetMatchActionDescriptionInfo(TPlxParameterPlainInfo* record) {
  return MatchDescriptionInfo(record);
}

PLX_EXPORT bool Plavik_Action_GetMatchActionDescriptionInfo(TPlavikParameterPlainInfo* record) {
  return MatchDescriptionInfo(record);
}

// ---- text installers ----

PLX_EXPORT bool PlxAct_SetActionClassPlainInfo(const TPlxActionClassPlainInfo* record) {
  return SetClassTexts(record);
}

PLX_EXPORT bool Plavik_Action_SetActionClassPlainInfo(const TPlavikActionClassPlainInfo* record) {
  return SetClassTexts(record);
}

PLX_EXPORT bool PlxAct_SetActionPlainInfo(const TPlxActionPlainInfo* record) {
  return SetActionTexts(record);
}

PLX_EXPORT bool Plavik_Action_SetActionPlainInfo(const TPlavikActionPlainInfo* record) {
  return SetActionTexts(record);
}

// Code 1003 also names the generic parameter of the record's name.
PLX_EXPORT bool PlxAct_SetActionParameterPlainInfo(const TPlxParameterPlainInfo* record, int32_t action_code,
                                                   int32_t index) {
  return Locked(false, [&] {
    if (record == nullptr || !InstallTexts(MutableParameter(action_code, index), record)) return false;
    if (action_code == 1003) InstallTexts(GenericParameter(View(record->NameW)), record);
    return true;
  });
}

// Code 0: the generic parameter of the record's name, whatever the index.
PLX_EXPORT bool Plavik_Action_SetActionParameterPlainInfo(const TPlavikParameterPlainInfo* record,
                                                          int32_t action_code, int32_t index) {
  return Locked(false, [&] {
    if (record == nullptr) return false;
    return InstallTexts(action_code == 0 ? GenericParameter(View(record->NameW)) : MutableParameter(action_code, index),
                        record);
  });
}

PLX_EXPORT bool PlxAct_SetEnumValuePlainInfo(const TPlxEnumPlainInfo* record) {
  return Locked(false, [&] {
    return record != nullptr &&
           InstallEnumTexts(
               Catalogue().FindEnumValue(EnumTypeOfPlxTypeNumber(record->TypeNumber), record->Value).Get(), record);
  });
}

PLX_EXPORT bool Plavik_Action_SetEnumValuePlainInfo(const TPlavikEnumPlainInfo* record) {
  return Locked(false, [&] {
    return record != nullptr && InstallEnumTexts(Catalogue().FindEnumValue(record->EnumType, record->Value).Get(), record);
  });
}

PLX_EXPORT bool PlxAct_SetEventFieldPlainInfo(const TPlxParameterPlainInfo* record, int32_t index) {
  return SetEventFieldTexts(record, index);
}

PLX_EXPORT bool Plavik_Action_SetEventFieldPlainInfo(const TPlavikParameterPlainInfo* record, int32_t index) {
  return SetEventFieldTexts(record, index);
}

PLX_EXPORT bool PlxAct_SetEventDescriptionPlainInfo(const TPlxActionPlainInfo* record) {
  return SetEventDescriptionTexts(record);
}

PLX_EXPORT bool Plavik_Action_SetEventDescriptionPlainInfo(const TPlavikActionPlainInfo* record) {
  return SetEventDescriptionTexts(record);
}

PLX_EXPORT bool PlxAct_SetMatchActionDescriptionPlainInfo(const TPlxParameterPlainInfo* record) {
  return SetMatchDescriptionTexts(record);
}

PLX_EXPORT bool Plavik_Action_SetMatchActionDescriptionPlainInfo(const TPlavikParameterPlainInfo* record) {
  return SetMatchDescriptionTexts(record);
}

// ---- native translation and code lookups ----

PLX_EXPORT bool PlxAct_SetNativeTranslation(uint8_t native) {
  SetNativeTranslation(native != 0);
  return true;
}

PLX_EXPORT bool Plavik_Action_SetNativeTranslation(uint8_t native) { return PlxAct_SetNativeTranslation(native); }

PLX_EXPORT bool PlxAct_GetNativeTranslation(uint8_t* native) {
  if (native != nullptr) *native = NativeTranslation() ? 1 : 0;
  return true;
}

PLX_EXPORT bool Plavik_Action_GetNativeTranslation(uint8_t* native) { return PlxAct_GetNativeTranslation(native); }

PLX_EXPORT int32_t PlxAct_GetActionCodeByIndex(int32_t internal_index) {
  return Locked(0, [&] {
    const TPlxActionRef action = Catalogue().FindActionByIndex(internal_index);
    return action ? action->Code() : 0;
  });
}

PLX_EXPORT int32_t Plavik_Action_GetActionCodeByIndex(int32_t internal_index) {
  return PlxAct_GetActionCodeByIndex(internal_index);
}

PLX_EXPORT int32_t PlxAct_GetInternalIndexByCode(int32_t action_code) {
  return Locked(0, [&] {
    const TPlxActionRef action = Catalogue().FindActionByCode(action_code);
    return action ? action->InternalIndex() : 0;
  });
}

PLX_EXPORT int32_t Plavik_Action_GetInternalIndexByCode(int32_t action_code) {
  return PlxAct_GetInternalIndexByCode(action_code);
}

PLX_EXPORT int32_t PlxAct_GetActionCodeByNameW(const char16_t* name) {
  if (name == nullptr) return 0;
  return Locked(0, [&] {
    const TPlxActionRef action = Catalogue().FindAction(name);
    return action ? action->Code() : 0;
  });
}

PLX_EXPORT int32_t Plavik_Action_GetActionCodeByNameW(const char16_t* name) { return PlxAct_GetActionCodeByNameW(name); }

PLX_EXPORT int32_t PlxAct_GetActionCodeByNameA(const char* name) {
  if (name == nullptr) return 0;
  return Locked(0, [&] { return PlxAct_GetActionCodeByNameW(Zantor::AnsiToWide(name).c_str()); });
}

PLX_EXPORT int32_t Plavik_Action_GetActionCodeByNameA(const char* name) { return PlxAct_GetActionCodeByNameA(name); }

PLX_EXPORT int32_t PlxAct_GetActionClassByNameW(const char16_t* name) {
  if (name == nullptr) return 0;
  return Locked(0, [&] {
    const TPlxActionClassRef action_class = Catalogue().FindActionClassByName(name);
    return action_class ? action_class->Code() : 0;
  });
}

PLX_EXPORT int32_t Plavik_Action_GetActionClassByNameW(const char16_t* name) {
  return PlxAct_GetActionClassByNameW(name);
}

PLX_EXPORT int32_t PlxAct_GetActionClassByNameA(const char* name) {
  if (name == nullptr) return 0;
  return Locked(0, [&] { return PlxAct_GetActionClassByNameW(Zantor::AnsiToWide(name).c_str()); });
}

PLX_EXPORT int32_t Plavik_Action_GetActionClassByNameA(const char* name) { return PlxAct_GetActionClassByNameA(name); }
