#include "platform/dbi/backup/columns.h"

#include <cinttypes>
#include <cstdio>
#include <string>

#include "framework/base/exception.h"
#include "platform/dbi/data/field_defs.h"

namespace {

constexpr TBackupColumnRequirement kSamplesColumns[] = {
    {"SampleID", kServerTypeInt64},        {"ChannelID", kServerTypeInt64},
    {"TimeStamp", kServerTypeInt64},       {"Time", kServerTypeDateTime},
    {"MediaClass", kServerTypeUInt8},      {"MediaSubClass", kServerTypeUInt8},
    {"DifferentialType", kServerTypeUInt8}, {"MediaFlags", kServerTypeUInt8},
    {"EventIDs", kServerTypeVector},       {"EventTypeIDs", kServerTypeVector},
    {"PrehistEventID", kServerTypeInt64},  {"PrehistEventTypeID", kServerTypeInt64},
    {"SampleData", kServerTypeBlob},       {"BackLink", kServerTypeInt64},
    {"RingNo", 0},                         {"ArchiveLevel", 0},
};

constexpr TBackupColumnRequirement kEventsColumns[] = {
    {"EventID", kServerTypeInt64},        {"EventTypeID", kServerTypeInt64}, {"StartTime", kServerTypeDateTime},
    {"PrehistTime", kServerTypeDateTime}, {"StopTime", kServerTypeDateTime}, {"StopHintID", kServerTypeInt64},
    {"MediaChannels", kServerTypeVector}, {"ForeignKey", kServerTypeInt64},
};

constexpr TBackupColumnRequirement kEventDataColumns[] = {
    {"EventDataID", kServerTypeInt64},     {"EventID", kServerTypeInt64},
    {"EventTypeID", kServerTypeInt64},     {"EventDataTime", kServerTypeDateTime},
    {"EventDataKind", kServerTypeInt32},   {"EventInt32_A", kServerTypeInt32},
    {"EventInt32_B", kServerTypeInt32},    {"EventInt32_C", kServerTypeInt32},
    {"EventInt32_D", kServerTypeInt32},    {"EventInt64_A", kServerTypeInt64},
    {"EventInt64_B", kServerTypeInt64},    {"EventInt64_C", kServerTypeInt64},
    {"EventInt64_D", kServerTypeInt64},    {"EventDouble_A", kServerTypeDouble},
    {"EventDouble_B", kServerTypeDouble},  {"EventTime_A", kServerTypeDateTime},
    {"EventTime_B", kServerTypeDateTime},  {"EventString_A", kServerTypeString},
    {"EventString_B", kServerTypeString},  {"EventString_C", kServerTypeString},
    {"EventString_D", kServerTypeString},  {"FirstUser", kServerTypeString},
    {"SecondUser", kServerTypeString},     {"WindowsUser", kServerTypeString},
    {"WindowsHost", kServerTypeString},    {"EventData", kServerTypeBlob},
};

constexpr TBackupColumnRequirement kVCADataColumns[] = {
    {"DataID", kServerTypeInt64},    {"DataKind", kServerTypeUInt32}, {"ChannelID", kServerTypeInt64},
    {"StartTime", kServerTypeDateTime}, {"EndTime", kServerTypeDateTime}, {"XLeft", kServerTypeDouble},
    {"YTop", kServerTypeDouble},     {"XRight", kServerTypeDouble},   {"YBottom", kServerTypeDouble},
    {"Data", kServerTypeString},
};

constexpr TBackupColumnRequirement kEventTypesColumns[] = {
    {"EventTypeID", kServerTypeInt64},
    {"EventName", kServerTypeString},
    {"Description", kServerTypeString},
};

constexpr TBackupColumnRequirement kMediaChannelsColumns[] = {
    {"ChannelID", kServerTypeInt64},
    {"GlobalNumber", kServerTypeUInt32},
    {"ChannelName", kServerTypeString},
    {"Description", kServerTypeString},
    {"DewarpSettings", 0},
    {"PrivacyMaskingSettings", 0},
    {"PrivacyMaskingMode", 0},
};

bool SameName(const char* a, const char* b) {
  for (; *a != 0 && *b != 0; ++a, ++b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(*a) != lower(*b)) return false;
  }
  return *a == *b;
}

std::u16string Widened(const std::string& text) {
  return std::u16string(text.begin(), text.end());
}

// One value of an emulated row: a 64-bit integer, or a text when it has one.
struct TEmulatedValue {
  const char* column;
  int64_t number;
  std::u16string text;
  bool is_text;
};

// Walks the data set's columns; a column named as one of the values gets it
// with the next field number.
TBufferedFieldRow::PtrType EmulateRow(const TPlxSQLFieldDefs& columns, const std::vector<TEmulatedValue>& values) {
  Zantor::ScopedLock lock(columns.Lock());
  TBufferedFieldRow::PtrType row(new TBufferedFieldRow(columns.Count()));
  uint16_t field_number = 0;
  for (size_t i = 0; i < columns.Count(); ++i) {
    for (const TEmulatedValue& value : values) {
      if (!SameName(columns.Field(i).FieldName, value.column)) continue;
      if (value.is_text) {
        row->AddText(i, field_number++, value.text);
      } else {
        row->AddInt64(i, field_number++, value.number);
      }
      break;
    }
  }
  row->Close();
  return row;
}

}  // namespace

std::span<const TBackupColumnRequirement> BackupColumnRequirements(TBackupTableKind table) {
  switch (table) {
    case kKindSamples:
      return kSamplesColumns;
    case kKindEvents:
      return kEventsColumns;
    case kKindEventData:
      return kEventDataColumns;
    case kKindEventTypes:
      return kEventTypesColumns;
    case kKindMediaChannels:
      return kMediaChannelsColumns;
    case kKindVCAData:
      return kVCADataColumns;
  }
  return {};
}

bool CheckBackupColumns(TBackupTableKind table, const TPlxSQLFieldDefs& data_set,
                        std::vector<TBackupColumnDesc>& columns) {
  const char* table_name = table < kBackupTableCount ? kBackupTableDirectory[table].name : "";
  columns.clear();
  for (const TBackupColumnRequirement& requirement : BackupColumnRequirements(table)) {
    TSQLFieldDef found;
    TBackupColumnDesc column;
    column.Name = requirement.name;
    if (data_set.Find(found, table_name, requirement.name)) {
      column.Type = found.Type;
      column.Index = found.Index;
    }
    columns.push_back(column);
    if (requirement.type != 0 && column.Type != requirement.type) return false;
  }
  return true;
}

TBufferedFieldRow::PtrType EmulateEventType(const TPlxSQLFieldDefs& columns, int64_t event_type_id) {
  return EmulateRow(columns, {{"EventTypeID", event_type_id, {}, false},
                              {"EventName", 0, Widened("Event#" + std::to_string(event_type_id)), true},
                              {"Description", 0, Widened(kEmulatedEventTypeText), true}});
}

TBufferedFieldRow::PtrType EmulateMediaChannel(const TPlxSQLFieldDefs& columns, int64_t channel_id) {
  return EmulateRow(columns, {{"ChannelID", channel_id, {}, false},
                              {"GlobalNumber", int64_t(uint32_t(channel_id)), {}, false},
                              {"ChannelName", 0, Widened("Channel#" + std::to_string(channel_id)), true},
                              {"Description", 0, Widened(kEmulatedMediaChannelText), true}});
}

bool TEventDataFieldDefs::Check(const TPlxSQLFieldDefs& data_set) {
  return CheckBackupColumns(kKindEventData, data_set, columns_);
}

void TEventDataFieldDefs::SetKey(const TBackupColumnDesc& key) {
  if (columns_.empty()) columns_.resize(1);
  columns_[0] = key;
}

std::string TEventDataFieldDefs::CreateFilterSQL(int64_t event_id, int64_t stop_hint_id) const {
  if (columns_.empty() || columns_[0].Type != kServerTypeInt64 || columns_[0].Name == nullptr) return {};
  constexpr size_t kMaxText = 400;
  char text[kMaxText + 1];
  int length;
  if (stop_hint_id == 0) {
    length = std::snprintf(text, sizeof text, "with %s.%s = %" PRId64 " and %s.%s > %" PRId64, "EventData", "EventID",
                           event_id, "EventData", columns_[0].Name, event_id);
  } else {
    const auto stop = static_cast<int64_t>(static_cast<uint64_t>(stop_hint_id) + 5000);
    length = std::snprintf(text, sizeof text, "with %s.%s = %" PRId64 " and %s.%s between(%" PRId64 ",%" PRId64 "]",
                           "EventData", "EventID", event_id, "EventData", columns_[0].Name, event_id, stop);
  }
  if (length < 0 || static_cast<size_t>(length) > kMaxText) {
    throw Zantor::SystemException(122, "TEventDataFieldDefs::CreateFilterSQL");
  }
  return std::string(text, static_cast<size_t>(length));
}
