#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/dbi/backup/backup_format.h"
#include "platform/dbi/backup/field_row.h"
#include "platform/dbi/backup/table_schemas.h"

class TPlxSQLFieldDefs;

// The columns a backup writer needs from a server data set, found by name.

// Type codes as the server reports them.
inline constexpr int32_t kServerTypeBool = 1;
inline constexpr int32_t kServerTypeUInt8 = 2;
inline constexpr int32_t kServerTypeUInt32 = 4;
inline constexpr int32_t kServerTypeInt32 = 6;
inline constexpr int32_t kServerTypeInt64 = 7;
inline constexpr int32_t kServerTypeDouble = 9;
inline constexpr int32_t kServerTypeString = 10;
inline constexpr int32_t kServerTypeDateTime = 11;
inline constexpr int32_t kServerTypeBlob = 12;
inline constexpr int32_t kServerTypeVector = 13;

// One expected column: its type code (0 when the data set lacks it), its
// index in the row and its name.
struct TBackupColumnDesc {
  int32_t Type = 0;
  int32_t Index = -1;
  const char* Name = nullptr;
};

// A column a table's check looks up; type 0: optional, only looked up.
struct TBackupColumnRequirement {
  const char* name;
  int32_t type;
};

std::span<const TBackupColumnRequirement> BackupColumnRequirements(TBackupTableKind table);

// Looks up the table's columns in the data set in the requirement order into
// `columns`. False at the first required column that is missing or has
// another type code (the columns before it are filled).
bool CheckBackupColumns(TBackupTableKind table, const TPlxSQLFieldDefs& data_set,
                        std::vector<TBackupColumnDesc>& columns);

// The field definitions of the two small tables, for the readers.
inline void AddEventTypesFields(Zantor::Sql::CSQLCatalog& catalog, Zantor::Sql::CTableDef* table) {
  RegisterEventTypesFields(catalog, table);
}
inline void AddMediaChannelsFields(Zantor::Sql::CSQLCatalog& catalog, Zantor::Sql::CTableDef* table) {
  RegisterMediaChannelsFields(catalog, table);
}

// Rows for an ID the server has no row for, one value per column of the data
// set (names compared without ASCII case); field numbers count 0, 1, 2 in the
// order the matching columns are met, every other column NULL.
TBufferedFieldRow::PtrType EmulateEventType(const TPlxSQLFieldDefs& columns, int64_t event_type_id);
TBufferedFieldRow::PtrType EmulateMediaChannel(const TPlxSQLFieldDefs& columns, int64_t channel_id);

inline constexpr char kEmulatedEventTypeText[] = "EventType not found, emulated record!";
inline constexpr char kEmulatedMediaChannelText[] = "MediaChannel not found, emulated record!";

// The EventData columns of a writer and the filter of an event's rows.
class TEventDataFieldDefs {
 public:
  // CheckBackupColumns for EventData.
  bool Check(const TPlxSQLFieldDefs& data_set);
  const std::vector<TBackupColumnDesc>& Columns() const { return columns_; }
  void SetKey(const TBackupColumnDesc& key);

  // "with EventData.EventID = <event> and EventData.<key> > <event>", with a
  // stop hint "... between(<event>,<stop hint + 5000>]"; empty unless the key
  // column is a 64-bit integer. At most 400 characters; a formatting failure
  // raises SystemException naming "TEventDataFieldDefs::CreateFilterSQL".
  std::string CreateFilterSQL(int64_t event_id, int64_t stop_hint_id) const;

 private:
  std::vector<TBackupColumnDesc> columns_;
};
