#include "dialogs/plavik/model/parameter_variant.h"

#include <bit>
#include <cstring>
#include <new>

#include "compat/com/com.h"
#include "dialogs/plavik/model/name_strings.h"
#include "dialogs/plavik/model/value_record.h"

namespace PlxPLC {

namespace {

// The bytes of the value area from its start.
template <class T>
void ReadValue(const TPlxValueRecord& record, T& value) {
  static_assert(sizeof(T) <= sizeof record.Value);
  std::memcpy(&value, &record.Value, sizeof value);
}

template <class T>
void WriteValue(TPlxValueRecord& record, const T& value) {
  static_assert(sizeof(T) <= sizeof record.Value);
  std::memcpy(&record.Value, &value, sizeof value);
}

}  // namespace

void TPlavikPlcParameterVariant::SetFromRecord(const TPlxValueRecord& record) {
  switch (Type) {
    case pvtBool: {
      uint8_t byte = 0;
      ReadValue(record, byte);
      BoolValue = byte != 0;
      break;
    }
    case pvtInt64:
    case pvtRect:
      ReadValue(record, Int64Value);
      break;
    case pvtDouble:
      ReadValue(record, DoubleValue);
      break;
    case pvtWideString:
    case pvtDataSet:
      StringValue = CopyText(record.Text);
      break;
    case pvtDateTime:
      DateTimeValue = std::bit_cast<Zantor::TZantorDateTime>(record.Value.DateTime);
      break;
    case pvtGuid:
      ReadValue(record, GuidValue);
      break;
    case pvtEventType:
      Int64Value = record.Value.EventType.id;
      StringValue = CopyText(record.Value.EventType.name);
      break;
    case pvtMediaChannel:
      Int64Value = record.Value.MediaChannel.id;
      IntValue = record.Value.MediaChannel.number;
      StringValue = CopyText(record.Value.MediaChannel.name);
      break;
    case pvtResource:
      GuidValue = record.Value.Resource.id;
      StringValue = CopyText(record.Value.Resource.name);
      break;
    default:
      ReadValue(record, IntValue);
      break;
  }
}

void TPlavikPlcParameterVariant::StoreInRecord(TPlxValueRecord& record) const {
  record.Type = Type;
  record.EnumType = EnumType;
  switch (Type) {
    case pvtBool:
      WriteValue(record, static_cast<uint8_t>(BoolValue ? 1 : 0));
      break;
    case pvtInt64:
    case pvtRect:
      WriteValue(record, Int64Value);
      break;
    case pvtDouble:
      WriteValue(record, DoubleValue);
      break;
    case pvtWideString:
    case pvtDataSet:
      FreeRecordText(record);
      record.Text = SysAllocString(StringValue.c_str());
      if (record.Text == nullptr) throw std::bad_alloc();
      record.EnumType = 0;
      break;
    case pvtDateTime:
      record.Value.DateTime = std::bit_cast<TPlxDateTime>(DateTimeValue);
      break;
    case pvtGuid:
      WriteValue(record, GuidValue);
      break;
    case pvtEventType:
      record.Value.EventType.id = Int64Value;
      record.Value.EventType.name = StringValue.c_str();
      break;
    case pvtMediaChannel:
      record.Value.MediaChannel.id = Int64Value;
      record.Value.MediaChannel.number = IntValue;
      record.Value.MediaChannel.name = StringValue.c_str();
      break;
    case pvtResource:
      record.Value.Resource.id = GuidValue;
      record.Value.Resource.name = StringValue.c_str();
      break;
    default:
      WriteValue(record, IntValue);
      break;
  }
}

}  // namespace PlxPLC
