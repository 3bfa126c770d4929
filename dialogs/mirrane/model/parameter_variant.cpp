#include "dialogs/mirrane/model/parameter_variant.h"

#include "dialogs/mirrane/conversion_calls.h"
#include "dialogs/mirrane/message_entries.h"
#include "dialogs/mirrane/model/item_list_text.h"

namespace MrvPLC {

TPlcParameterVariant::TPlcParameterVariant(const TMrvParameterPlainInfo& record)
    : type(record.ParameterType), hint(record.Hint) {
  if (type == MRVPARAM_DATE_TIME) {
    TZantorDateTimeRecord now{};
    if (ConvertStringToTZantorDateTime(nullptr, 0, &now)) dateTime = FromRecord(now);
  } else if (type == MRVPARAM_GUID || type == MRVPARAM_RESOURCE_ID) {
    MrvGuid none{};
    if (ConvertStringToGuid(nullptr, 0, &none)) guid = FromRecord(none);
  }
}

bool TPlcParameterVariant::ReadFromBuffer(CInternalDlgsMessageBuffer& buffer, bool& present) {
  present = false;
  switch (type) {
    case MRVPARAM_INT32: {
      int32_t value = 0;
      const bool ok = ReadInt32Entry(buffer, &present, &value);
      if (present) int32Value = value;
      return ok;
    }
    case MRVPARAM_INT64:
    case MRVPARAM_INT16X4: {
      int64_t value = 0;
      const bool ok = ReadInt64Entry(buffer, &present, &value);
      if (present) int64Value = value;
      return ok;
    }
    case MRVPARAM_DATE_TIME: {
      TZantorDateTimeRecord value{};
      const bool ok = ReadDateTimeEntry(buffer, &present, &value);
      if (present) dateTime = FromRecord(value);
      return ok;
    }
    case MRVPARAM_STRING: {
      const char* value = nullptr;
      const bool ok = ReadStringEntry(buffer, &present, &value);
      if (present) ansiText = value;
      return ok;
    }
    case MRVPARAM_WIDE_STRING:
    case MRVPARAM_ENTRY_LIST: {
      const char16_t* value = nullptr;
      const bool ok = ReadWideStringEntry(buffer, &present, &value);
      if (present) wideText = CopyWideText(value);
      return ok;
    }
    case MRVPARAM_BOOL: {
      bool value = false;
      const bool ok = ReadBoolEntry(buffer, &present, &value);
      if (present) boolValue = value;
      return ok;
    }
    case MRVPARAM_GUID: {
      MrvGuid value{};
      const bool ok = ReadGuidEntry(buffer, &present, &value);
      if (present) guid = FromRecord(value);
      return ok;
    }
    case MRVPARAM_EVENT_TYPE_ID: {
      int64_t id = 0;
      const char16_t* name = nullptr;
      const bool ok = ReadEventTypeEntry(buffer, &present, &id, &name);
      if (present) {
        int64Value = id;
        wideText = CopyWideText(name);
      }
      return ok;
    }
    case MRVPARAM_MEDIA_CHANNEL_ID: {
      int64_t id = 0;
      int32_t number = 0;
      const char16_t* name = nullptr;
      const bool ok = ReadMediaChannelEntry(buffer, &present, &id, &number, &name);
      if (present) {
        int64Value = id;
        int32Value = number;
        wideText = CopyWideText(name);
      }
      return ok;
    }
    case MRVPARAM_RESOURCE_ID: {
      MrvGuid id{};
      const char16_t* name = nullptr;
      const bool ok = ReadResourceEntry(buffer, &present, &id, &name);
      if (present) {
        guid = FromRecord(id);
        wideText = CopyWideText(name);
      }
      return ok;
    }
    case MRVPARAM_DOUBLE: {
      double value = 0;
      const bool ok = ReadDoubleEntry(buffer, &present, &value);
      if (present) doubleValue = value;
      return ok;
    }
    default: {
      int32_t value = 0;
      const bool ok = ReadInt32Entry(buffer, &present, &value);
      if (present) enumValue = value;
      return ok;
    }
  }
}

bool TPlcParameterVariant::WriteToBuffer(CInternalDlgsMessageBuffer& buffer, bool present) const {
  switch (type) {
    case MRVPARAM_INT32:
      return WriteInt32Entry(buffer, present, int32Value);
    case MRVPARAM_INT64:
    case MRVPARAM_INT16X4:
      return WriteInt64Entry(buffer, present, &int64Value);
    case MRVPARAM_DATE_TIME: {
      const TZantorDateTimeRecord value = ToRecord(dateTime);
      return WriteDateTimeEntry(buffer, present, &value);
    }
    case MRVPARAM_STRING:
      return WriteStringEntry(buffer, present, ansiText.c_str());
    case MRVPARAM_WIDE_STRING:
      return WriteWideStringEntry(buffer, present, wideText.c_str());
    case MRVPARAM_ENTRY_LIST:
      return WriteWideStringEntry(buffer, present, wideText.empty() ? kEmptyItemListText : wideText.c_str());
    case MRVPARAM_BOOL:
      return WriteBoolEntry(buffer, present, boolValue);
    case MRVPARAM_GUID: {
      const MrvGuid value = ToRecord(guid);
      return WriteGuidEntry(buffer, present, &value);
    }
    case MRVPARAM_EVENT_TYPE_ID:
      return WriteEventTypeEntry(buffer, present, &int64Value, wideText.c_str());
    case MRVPARAM_MEDIA_CHANNEL_ID:
      return WriteMediaChannelEntry(buffer, present, &int64Value, int32Value, wideText.c_str());
    case MRVPARAM_RESOURCE_ID: {
      const MrvGuid id = ToRecord(guid);
      return WriteResourceEntry(buffer, present, &id, wideText.c_str());
    }
    case MRVPARAM_DOUBLE:
      return WriteDoubleEntry(buffer, present, &doubleValue);
    default:
      return WriteInt32Entry(buffer, present, enumValue);
  }
}

}  // namespace MrvPLC
