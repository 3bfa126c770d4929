/*
 * Translates between pointer arguments and the entries of a parameter map. On the way in,
 * SetOptional turns a null pointer into a removal and anything else into a freshly stored value.
 * On the way out, the result tells only whether the entry exists; whether it could be read in the
 * wanted form shows in the output itself. Pointers handed out lead into the map's own values and
 * are not the caller's to free.
 */
#include "platform/actions/model/parameter_setters.h"

#include "framework/base/text_convert.h"

namespace PlxPLC {

namespace {

// Sets through `set` when the pointer is there, else removes the entry.
template <typename T, typename Set>
void SetOptional(TPlxParameterMap& map, std::u16string_view name, const T* value, Set&& set) {
  // A null pointer and a pointer to 0 differ: the first leaves no entry, the second an entry with
  // the value 0.
  if (value == nullptr) {
    map.Remove(name);
  } else {
    set(*value);
  }
}

}  // namespace

void SetAnsiStringParameter(TPlxParameterMap& map, std::u16string_view name, const char* text) {
  if (text == nullptr) {
    map.Remove(name);
    return;
  }
  // The wide text needs to live only for the call below, since the value takes a copy. An empty
  // text is stored as an empty entry, not removed.
  const std::u16string wide = Zantor::Utf8ToWide(text);
  map.SetString(name, wide.c_str());
}

void SetOptionalBoolParameter(TPlxParameterMap& map, std::u16string_view name, const uint8_t* value) {
  SetOptional(map, name, value, [&](uint8_t v) {
    TPlxParameterValue bool_value;
    // SetBoolByte keeps the byte, where the map's SetBool would fold it to 0 or 1: a 2 stays 2 for
    // AsInt32 and reads as true for AsBool.
    bool_value.SetBoolByte(v);
    map.Set(name, bool_value);
  });
}

// No enumeration type is passed, so one held by the former entry is dropped.
void SetOptionalInt32Parameter(TPlxParameterMap& map, std::u16string_view name, const int32_t* value) {
  SetOptional(map, name, value, [&](int32_t v) { map.SetInt32(name, v); });
}

void SetOptionalInt64Parameter(TPlxParameterMap& map, std::u16string_view name, const int64_t* value) {
  SetOptional(map, name, value, [&](int64_t v) { map.SetInt64(name, v); });
}

void SetOptionalDoubleParameter(TPlxParameterMap& map, std::u16string_view name, const double* value) {
  SetOptional(map, name, value, [&](double v) { map.SetDouble(name, v); });
}

void SetOptionalDateTimeParameter(TPlxParameterMap& map, std::u16string_view name,
                                  const Zantor::TZantorDateTime* value) {
  SetOptional(map, name, value, [&](const Zantor::TZantorDateTime& v) { map.SetDateTime(name, v); });
}

// The record's name is copied into the value, so the caller's text may go away after the call.
void SetOptionalMediaChannelParameter(TPlxParameterMap& map, std::u16string_view name, const TMediaChannelID* value) {
  SetOptional(map, name, value, [&](const TMediaChannelID& v) { map.SetMediaChannel(name, v); });
}

void SetOptionalResourceParameter(TPlxParameterMap& map, std::u16string_view name, const TResourceID* value) {
  SetOptional(map, name, value, [&](const TResourceID& v) { map.SetResource(name, v); });
}

void SetOptionalRectParameter(TPlxParameterMap& map, std::u16string_view name, const TPlcRect* value) {
  SetOptional(map, name, value, [&](const TPlcRect& v) { map.SetRect(name, v); });
}

// The ready-bound setters end here: SetSystemKeyParameter passes 4120 as enum_type. The value is
// not checked against the enumeration.
void SetEnumParameter(TPlxParameterMap& map, std::u16string_view name, int32_t value, int32_t enum_type) {
  map.SetInt32(name, value, enum_type);
}

void SetOptionalEnumParameter(TPlxParameterMap& map, std::u16string_view name, const int32_t* value,
                              int32_t enum_type) {
  SetOptional(map, name, value, [&](int32_t v) { map.SetInt32(name, v, enum_type); });
}

bool GetAnsiStringParameter(const TPlxParameterMap& map, std::u16string_view name, const char** text) {
  const TPlxParameter* parameter = map.Find(name);
  if (parameter == nullptr) {
    *text = nullptr;
    return false;
  }
  // The result is not looked at: for a type without text the pointer stays as the caller left it,
  // so presetting it to null makes that case visible.
  parameter->Value().AsTextA(*text);
  return true;
}

bool GetOptionalRectParameter(const TPlxParameterMap& map, std::u16string_view name, const int64_t** value) {
  const TPlxParameter* parameter = map.Find(name);
  *value = parameter ? parameter->Value().RectBytes() : nullptr;
  return parameter != nullptr;
}

// The record is rebuilt in the parameter at each call, so asking twice for one name gives the same
// address.
bool GetOptionalRecordParameter(TPlxParameterMap& map, std::u16string_view name, const void** record) {
  const TPlxParameter* parameter = map.Find(name);
  *record = parameter ? parameter->RecordView() : nullptr;
  return parameter != nullptr;
}

// Whatever Import makes of the record is stored, so a record of unknown type still replaces the
// former value and leaves an entry of type 0.
void SetParameterFromValueRecord(TPlxParameterMap& map, std::u16string_view name, const TPlxValueRecord& record) {
  TPlxParameterValue value;
  value.Import(record);
  map.Set(name, value);
}

// True says that the entry exists, not that the record was filled.
bool GetParameterAsValueRecord(const TPlxParameterMap& map, std::u16string_view name, TPlxValueRecord& record) {
  const TPlxParameter* parameter = map.Find(name);
  if (parameter == nullptr) return false;
  parameter->Value().Export(record);
  return true;
}

}  // namespace PlxPLC
