// TPlxParameterValue: type changes, comparisons, the flat record and the
// fields of the event-data record.

#include <bit>
#include <cstring>

#include "compat/com/com.h"
#include "platform/actions/model/bstr.h"
#include "platform/actions/model/parameter_value.h"
#include "platform/actions/model/value_texts.h"

namespace PlxPLC {

namespace {

bool IsValueType(int32_t type) { return type >= pvtBool && type <= pvtDataSet; }

bool SameGuid(const TPlxGuid& a, const TPlxGuid& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool SameLowered(const std::u16string& a, const std::u16string& b) {
  return a.size() == b.size() && MakeParameterKey(a) == MakeParameterKey(b);
}

}  // namespace

void SetValueRecordText(TPlxValueRecord& record, std::u16string_view text) {
  BSTR copy = NewBstr(text);
  SysFreeString(record.Text);
  record.Text = copy;
  record.Type = pvtWideString;
  record.EnumType = 0;
}

bool TPlxParameterValue::ChangeType(int32_t type, int32_t enum_type) {
  if (type == type_) {
    enum_type_ = enum_type;
    return true;
  }
  switch (type) {
    case pvtBool: {
      bool value;
      if (!AsBool(value)) return false;
      SetBool(value);
      break;
    }
    case pvtInt32: {
      int32_t value;
      if (!AsInt32(value)) return false;
      SetInt32(value);
      break;
    }
    case pvtInt64: {
      int64_t value;
      if (!AsInt64(value)) return false;
      SetInt64(value);
      break;
    }
    case pvtDouble: {
      double value;
      if (!AsDouble(value)) return false;
      SetDouble(value);
      break;
    }
    case pvtDateTime: {
      Zantor::TZantorDateTime value;
      if (!GetDateTime(value)) return false;
      SetDateTime(value);
      break;
    }
    case pvtGuid: {
      TPlxGuid value;
      if (!GetGuid(value)) return false;
      SetGuid(value);
      break;
    }
    case pvtRect: {
      TPlcRect value;
      if (!GetRect(value)) return false;
      SetRect(value);
      break;
    }
    case pvtWideString: {
      std::u16string text;
      if (!AsText(text)) return false;
      SetString(std::u16string_view(text));
      break;
    }
    case pvtEventType:
      // From a text the name, from an Int32 the id; the rest stays.
      if (type_ == pvtInt32) {
        int64_ = int32_;
      } else if (type_ != pvtWideString) {
        return false;
      }
      int32_ = 0;
      type_ = pvtEventType;
      break;
    case pvtMediaChannel:
      if (type_ == pvtWideString) {
        int64_ = 0;
        int32_ = 0;
      } else if (type_ == pvtInt32 || type_ == pvtInt64) {
        int32_t number;
        AsInt32(number);
        SetMediaChannel(TMediaChannelID{0, nullptr, number});
      } else {
        return false;
      }
      type_ = pvtMediaChannel;
      break;
    case pvtResource:
      if (type_ != pvtWideString) return false;
      guid_ = TPlxGuid{};
      type_ = pvtResource;
      break;
    case pvtDataSet:
      if (type_ != pvtWideString) return false;
      type_ = pvtDataSet;
      break;
    default:
      return false;
  }
  enum_type_ = enum_type;
  return true;
}

void TPlxParameterValue::SetParts(const TPlxValueParts& parts, int32_t type, int32_t enum_type) {
  std::u16string text = parts.text;
  Reset(type);
  int32_ = parts.int32;
  int64_ = parts.int64;
  double_ = parts.number;
  guid_ = parts.guid;
  text_ = std::move(text);
  enum_type_ = enum_type;
}

const int32_t* TPlxParameterValue::Int32Field() {
  int32_t value = 0;
  if (!AsInt32(value)) return nullptr;
  int32_ = value;
  return &int32_;
}

const int64_t* TPlxParameterValue::Int64Field() {
  int64_t value = 0;
  if (!AsInt64(value)) return nullptr;
  int64_ = value;
  return &int64_;
}

const double* TPlxParameterValue::DoubleField() {
  double value = 0.0;
  if (!AsDouble(value)) return nullptr;
  double_ = value;
  return &double_;
}

const TPlxDateTime* TPlxParameterValue::TimeField() const {
  static_assert(sizeof(TPlxDateTime) == sizeof int64_);
  Zantor::TZantorDateTime time;
  return GetDateTime(time) ? reinterpret_cast<const TPlxDateTime*>(&int64_) : nullptr;
}

bool TPlxParameterValue::TextField(const char16_t*& text, int32_t& length) const {
  if (!AsTextW(text)) return false;
  size_t size = 0;
  if (IsTextType()) {
    size = text_.size();
  } else {
    std::lock_guard lock(ansi_lock_);
    size = ansi_source_.size();
  }
  length = size < INT32_MAX ? static_cast<int32_t>(size) : INT32_MAX;
  return true;
}

const int64_t* TPlxParameterValue::GuidHalf(int half) const {
  static_assert(sizeof guid_ == 2 * sizeof(int64_t));
  if ((type_ != pvtGuid && type_ != pvtResource) || half < 0 || half > 1) return nullptr;
  return reinterpret_cast<const int64_t*>(reinterpret_cast<const uint8_t*>(&guid_) + half * sizeof(int64_t));
}

bool TPlxParameterValue::Equals(const TPlxParameterValue& other) const {
  if (type_ != other.type_ || !IsValueType(type_)) return false;
  switch (type_) {
    case pvtBool:
    case pvtInt32:
      return int32_ == other.int32_;
    case pvtInt64:
    case pvtDateTime:
    case pvtRect:
      return int64_ == other.int64_;
    case pvtDouble:
      return double_ == other.double_;
    case pvtWideString:
    case pvtDataSet:
      return text_ == other.text_;
    case pvtGuid:
      return SameGuid(guid_, other.guid_);
    case pvtEventType:
      return int64_ == other.int64_ && text_ == other.text_;
    case pvtMediaChannel:
      return int32_ == other.int32_ && int64_ == other.int64_ && text_ == other.text_;
    case pvtResource:
      return SameGuid(guid_, other.guid_) && text_ == other.text_;
  }
  return false;
}

bool TPlxParameterValue::Matches(const TPlxParameterValue& other) const {
  if (type_ != other.type_ || !IsValueType(type_)) return false;
  switch (type_) {
    case pvtEventType:
      return int64_ != 0 ? int64_ == other.int64_ : SameLowered(text_, other.text_);
    case pvtMediaChannel:
      if (int64_ != 0) return int64_ == other.int64_;
      if (int32_ != 0) return int32_ == other.int32_;
      return SameLowered(text_, other.text_);
    case pvtResource:
      return SameGuid(guid_, TPlxGuid{}) ? SameLowered(text_, other.text_) : SameGuid(guid_, other.guid_);
    case pvtWideString:
    case pvtDataSet:
      return SameLowered(text_, other.text_);
    default:
      return Equals(other);
  }
}

bool TPlxParameterValue::Export(TPlxValueRecord& record) const {
  if (!IsValueType(type_)) return false;
  if (type_ == pvtWideString || type_ == pvtDataSet) SetValueRecordText(record, text_);
  record.Type = type_;
  record.EnumType = enum_type_;
  std::memset(&record.Value, 0, sizeof record.Value);
  switch (type_) {
    case pvtBool:
      record.Value.Bool = int32_ != 0 ? 1 : 0;
      break;
    case pvtInt32:
      record.Value.Int32 = int32_;
      break;
    case pvtInt64:
    case pvtDateTime:
    case pvtRect:
      record.Value.Int64 = int64_;
      break;
    case pvtDouble:
      record.Value.Double = double_;
      break;
    case pvtGuid:
      record.Value.Guid = guid_;
      break;
    case pvtEventType:
      GetEventType(record.Value.EventType);
      break;
    case pvtMediaChannel:
      GetMediaChannel(record.Value.MediaChannel);
      break;
    case pvtResource:
      GetResource(record.Value.Resource);
      break;
  }
  return true;
}

void TPlxParameterValue::Import(const TPlxValueRecord& record) {
  const auto& value = record.Value;
  switch (record.Type) {
    case pvtBool:
      SetBool(value.Bool != 0);
      break;
    case pvtInt32:
      SetInt32(value.Int32);
      break;
    case pvtInt64:
      SetInt64(value.Int64);
      break;
    case pvtDouble:
      SetDouble(value.Double);
      break;
    case pvtWideString:
      SetString(BstrView(record.Text));
      break;
    case pvtDateTime: {
      SetDateTime(std::bit_cast<Zantor::TZantorDateTime>(value.DateTime));
      break;
    }
    case pvtGuid:
      SetGuid(value.Guid);
      break;
    case pvtEventType:
      SetEventType(value.EventType);
      break;
    case pvtMediaChannel:
      SetMediaChannel(value.MediaChannel);
      break;
    case pvtResource:
      SetResource(value.Resource);
      break;
    case pvtRect:
      SetRect(value.Rect);
      break;
    case pvtDataSet:
      SetString(BstrView(record.Text));
      type_ = pvtDataSet;
      break;
    default:
      Clear();
      return;
  }
  // The record's enumeration type code comes back with every type, as Export wrote it.
  enum_type_ = record.EnumType;
}

}  // namespace PlxPLC
