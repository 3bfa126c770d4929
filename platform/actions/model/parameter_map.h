#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "platform/actions/model/parameter_value.h"

// An action's parameters: values under their names, found without regard to
// case. A parameter that was never set or was removed has no entry.

namespace PlxPLC {

// A value and the parameter's name as it was set.
class TPlxParameter {
 public:
  TPlxParameter() = default;
  TPlxParameter(std::u16string name, const TPlxParameterValue& value) : value_(value), name_(std::move(name)) {}

  const std::u16string& Name() const { return name_; }
  const TPlxParameterValue& Value() const { return value_; }
  TPlxParameterValue& Value() { return value_; }

  // The same name and equal values.
  bool SameAs(const TPlxParameter& other) const { return name_ == other.name_ && value_.Equals(other.value_); }

  // For a MediaChannel or Resource value, a TMediaChannelID or TResourceID
  // kept in this parameter and made at the call; else null.
  const void* RecordView() const;

 private:
  TPlxParameterValue value_;
  std::u16string name_;
  mutable union {
    TMediaChannelID channel;
    TResourceID resource;
  } record_{};
};

class TPlxParameterMap {
 public:
  // Inserts or replaces the entry whole; the stored name takes the new case.
  void Set(std::u16string_view name, const TPlxParameterValue& value);
  void SetBool(std::u16string_view name, bool value);
  void SetInt32(std::u16string_view name, int32_t value, int32_t enum_type = 0);
  void SetInt64(std::u16string_view name, int64_t value);
  void SetDouble(std::u16string_view name, double value);
  // A null text removes the entry.
  void SetString(std::u16string_view name, const char16_t* text);
  void SetDateTime(std::u16string_view name, const Zantor::TZantorDateTime& value);
  void SetGuid(std::u16string_view name, const TPlxGuid& value);
  void SetEventType(std::u16string_view name, const TEventTypeID& value);
  void SetMediaChannel(std::u16string_view name, const TMediaChannelID& value);
  void SetResource(std::u16string_view name, const TResourceID& value);
  void SetRect(std::u16string_view name, const TPlcRect& value);
  void SetDataSet(std::u16string_view name, const TPlcDataSetRecord* records, int32_t count);

  // The number of entries erased (0 or 1).
  size_t Remove(std::u16string_view name);
  const TPlxParameter* Find(std::u16string_view name) const;
  TPlxParameter* Find(std::u16string_view name);
  bool Has(std::u16string_view name) const { return Find(name) != nullptr; }
  size_t Count() const { return entries_.size(); }

  // Visits the entries in key order: visitor(name as set, type, enumeration type code).
  template <typename Visitor>
  void Enumerate(Visitor&& visitor) const {
    for (const auto& [key, parameter] : entries_) {
      visitor(parameter.Name(), parameter.Value().Type(), parameter.Value().EnumType());
    }
  }
  // Visits the entries in key order: visitor(key, parameter).
  template <typename Visitor>
  void ForEachEntry(Visitor&& visitor) const {
    for (const auto& [key, parameter] : entries_) visitor(key, parameter);
  }

  // The value's getter; false without an entry or when the getter fails.
  bool GetBool(std::u16string_view name, bool& out) const { return Get(name, &TPlxParameterValue::AsBool, out); }
  bool GetInt32(std::u16string_view name, int32_t& out) const { return Get(name, &TPlxParameterValue::AsInt32, out); }
  bool GetInt64(std::u16string_view name, int64_t& out) const { return Get(name, &TPlxParameterValue::AsInt64, out); }
  bool GetDouble(std::u16string_view name, double& out) const { return Get(name, &TPlxParameterValue::AsDouble, out); }
  bool GetText(std::u16string_view name, std::u16string& out) const {
    return Get(name, &TPlxParameterValue::AsText, out);
  }
  bool GetTextA(std::u16string_view name, const char*& out) const {
    return Get(name, &TPlxParameterValue::AsTextA, out);
  }
  bool GetDateTime(std::u16string_view name, Zantor::TZantorDateTime& out) const {
    return Get(name, &TPlxParameterValue::GetDateTime, out);
  }
  bool GetGuid(std::u16string_view name, TPlxGuid& out) const { return Get(name, &TPlxParameterValue::GetGuid, out); }
  bool GetRect(std::u16string_view name, TPlcRect& out) const { return Get(name, &TPlxParameterValue::GetRect, out); }
  bool GetEventType(std::u16string_view name, TEventTypeID& out) const {
    return Get(name, &TPlxParameterValue::GetEventType, out);
  }
  bool GetMediaChannel(std::u16string_view name, TMediaChannelID& out) const {
    return Get(name, &TPlxParameterValue::GetMediaChannel, out);
  }
  bool GetResource(std::u16string_view name, TResourceID& out) const {
    return Get(name, &TPlxParameterValue::GetResource, out);
  }
  bool GetDataSet(std::u16string_view name, const TPlcDataSetRecord*& records, int32_t& count) const;

  // The entry's codes; 0 without an entry.
  int32_t GetType(std::u16string_view name) const;
  int32_t GetEnumType(std::u16string_view name) const;

  void Copy(const TPlxParameterMap& other);
  void Clear() { entries_.clear(); }
  // Same count and, in key order, the same keys with Equals values.
  bool Equal(const TPlxParameterMap& other) const;

 private:
  template <typename Out>
  bool Get(std::u16string_view name, bool (TPlxParameterValue::*getter)(Out&) const, Out& out) const {
    const TPlxParameter* parameter = Find(name);
    return parameter != nullptr && (parameter->Value().*getter)(out);
  }
  // Builds the value with `fill` and stores it.
  template <typename Fill>
  void SetWith(std::u16string_view name, Fill&& fill) {
    TPlxParameterValue value;
    fill(value);
    Set(name, value);
  }

  std::map<std::u16string, TPlxParameter> entries_;
};

}  // namespace PlxPLC
