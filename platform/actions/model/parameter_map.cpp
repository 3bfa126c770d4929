/*
 * Keeps an action's parameters in one ordered map whose keys MakeParameterKey derives from the
 * names. The typed setters fill a fresh value through SetWith and pass it to Set, so nothing of
 * the former value survives; lookups go through Find, which gives null without an entry. A pointer
 * from Find stays at its address when the entry is set again, but ends with Remove, Clear or Copy.
 */
#include "platform/actions/model/parameter_map.h"

#include "platform/actions/model/value_texts.h"

namespace PlxPLC {

// Each getter checks the value's type first, so at most one of them fills the union. The record's
// name points at the value's own text and ends with it; the next call writes to the same place.
const void* TPlxParameter::RecordView() const {
  if (value_.GetMediaChannel(record_.channel)) return &record_.channel;
  if (value_.GetResource(record_.resource)) return &record_.resource;
  return nullptr;
}

void TPlxParameterMap::Set(std::u16string_view name, const TPlxParameterValue& value) {
  // Built first: name and value may belong to an entry of this map.
  TPlxParameter parameter{std::u16string(name), value};
  // The key is computed before the assignment, so a name that views the old entry's text has been
  // read by the time that text is replaced.
  entries_[MakeParameterKey(name)] = std::move(parameter);
}

void TPlxParameterMap::SetBool(std::u16string_view name, bool value) {
  SetWith(name, [&](TPlxParameterValue& v) { v.SetBool(value); });
}

// The enumeration type is stored with the number: setting the same name again without one puts it
// back to 0.
void TPlxParameterMap::SetInt32(std::u16string_view name, int32_t value, int32_t enum_type) {
  SetWith(name, [&](TPlxParameterValue& v) { v.SetInt32(value, enum_type); });
}

void TPlxParameterMap::SetInt64(std::u16string_view name, int64_t value) {
  SetWith(name, [&](TPlxParameterValue& v) { v.SetInt64(value); });
}

void TPlxParameterMap::SetDouble(std::u16string_view name, double value) {
  SetWith(name, [&](TPlxParameterValue& v) { v.SetDouble(value); });
}

// Null and empty differ: an empty text stores an empty WideString, and Has then gives true.
void TPlxParameterMap::SetString(std::u16string_view name, const char16_t* text) {
  if (text == nullptr) {
    Remove(name);
    return;
  }
  SetWith(name, [&](TPlxParameterValue& v) { v.SetString(text); });
}

void TPlxParameterMap::SetDateTime(std::u16string_view name, const Zantor::TZantorDateTime& value) {
  SetWith(name, [&](TPlxParameterValue& v) { v.SetDateTime(value); });
}

void TPlxParameterMap::SetGuid(std::u16string_view name, const TPlxGuid& value) {
  SetWith(name, [&](TPlxParameterValue& v) { v.SetGuid(value); });
}

void TPlxParameterMap::SetEventType(std::u16string_view name, const TEventTypeID& value) {
  SetWith(name, [&](TPlxParameterValue& v) { v.SetEventType(value); });
}

void TPlxParameterMap::SetMediaChannel(std::u16string_view name, const TMediaChannelID& value) {
  SetWith(name, [&](TPlxParameterValue& v) { v.SetMediaChannel(value); });
}

void TPlxParameterMap::SetResource(std::u16string_view name, const TResourceID& value) {
  SetWith(name, [&](TPlxParameterValue& v) { v.SetResource(value); });
}

void TPlxParameterMap::SetRect(std::u16string_view name, const TPlcRect& value) {
  SetWith(name, [&](TPlxParameterValue& v) { v.SetRect(value); });
}

// Null records or a count of 0 or less still leave an entry, a data set without records.
void TPlxParameterMap::SetDataSet(std::u16string_view name, const TPlcDataSetRecord* records, int32_t count) {
  SetWith(name, [&](TPlxParameterValue& v) { v.SetDataSet(records, count); });
}

size_t TPlxParameterMap::Remove(std::u16string_view name) { return entries_.erase(MakeParameterKey(name)); }

const TPlxParameter* TPlxParameterMap::Find(std::u16string_view name) const {
  const auto it = entries_.find(MakeParameterKey(name));
  return it == entries_.end() ? nullptr : &it->second;
}

TPlxParameter* TPlxParameterMap::Find(std::u16string_view name) {
  const auto it = entries_.find(MakeParameterKey(name));
  return it == entries_.end() ? nullptr : &it->second;
}

// Two outputs do not fit the Get template, so the lookup is written out. The records belong to the
// value, not to the caller.
bool TPlxParameterMap::GetDataSet(std::u16string_view name, const TPlcDataSetRecord*& records, int32_t& count) const {
  const TPlxParameter* parameter = Find(name);
  return parameter != nullptr && parameter->Value().GetDataSet(records, count);
}

// An entry whose own type is 0 reads like a missing one; Has tells them apart.
int32_t TPlxParameterMap::GetType(std::u16string_view name) const {
  const TPlxParameter* parameter = Find(name);
  return parameter ? parameter->Value().Type() : 0;
}

int32_t TPlxParameterMap::GetEnumType(std::u16string_view name) const {
  const TPlxParameter* parameter = Find(name);
  return parameter ? parameter->Value().EnumType() : 0;
}

void TPlxParameterMap::Copy(const TPlxParameterMap& other) {
  if (this != &other) entries_ = other.entries_;
}

// Both maps are sorted by key, so one walk in step is enough, and the size test keeps b from
// passing its end. With keys A, B against A, C the second step fails. Names that differ only in
// their stored spelling do not count.
bool TPlxParameterMap::Equal(const TPlxParameterMap& other) const {
  if (entries_.size() != other.entries_.size()) return false;
  for (auto a = entries_.begin(), b = other.entries_.begin(); a != entries_.end(); ++a, ++b) {
    if (a->first != b->first || !a->second.Value().Equals(b->second.Value())) return false;
  }
  return true;
}

}  // namespace PlxPLC
