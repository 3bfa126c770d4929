/*
 * Describes the columns of the six backup tables as constant arrays and registers them with the
 * SQL engine's catalogue. A table id selects an entry of kSchemas, and RegisterTableFields turns
 * its columns into field definitions one after another, checking that each gets its array position
 * as index. The public routines bind a table id and a blob descriptor to that template, which
 * gives them one common signature. Two routine lists, for files and for cards, hold them in
 * table-id order, so array order matters throughout. Static assertions check the column counts and
 * type codes at compile time.
 */
#include "platform/dbi/backup/table_schemas.h"

#include <cstdlib>
#include <iterator>

#include "platform/dbi/backup/blob_desc.h"
#include "platform/dbi/sql/catalog.h"
#include "platform/dbi/sql/field_def.h"
#include "platform/dbi/sql/vocabulary.h"

using namespace Zantor::Sql;

namespace {

// A key column is a 64-bit integer here and comes first in its table, so it gets index 0.
constexpr TBackupColumn Key(const char* name) {
  return {name, kTypeInt64, kColumnKey, 0, false, false};
}
constexpr TBackupColumn Column(const char* name, int32_t type) {
  return {name, type, kColumnOrdinary, 0, false, false};
}
// The limit counts UTF-16 code units, not bytes; the other helpers pass 0 because their columns
// are not strings.
constexpr TBackupColumn Text(const char* name, int32_t max_length) {
  return {name, kTypeString, kColumnOrdinary, max_length, false, false};
}
constexpr TBackupColumn Blob(const char* name) {
  return {name, kTypeBlob, kColumnBlob, 0, false, false};
}

// Position is the column's index, so inserting a column in the middle shifts the index of those
// after it. RingAL is spelled out in full because the helpers cannot make a hidden column.
constexpr TBackupColumn kSamples[] = {
    Key("SampleID"),
    Column("ChannelID", kTypeInt64),
    Column("TimeStamp", kTypeInt64),
    Column("Time", kTypeDateTime),
    Column("MediaClass", kTypeUInt8),
    Column("MediaSubClass", kTypeUInt8),
    Column("DifferentialType", kTypeUInt8),
    Column("MediaFlags", kTypeUInt8),
    Column("EventIDs", kTypeVector),
    Blob("SampleData"),
    Column("BackLink", kTypeInt64),
    Column("EventTypeIDs", kTypeVector),
    Column("PrehistEventID", kTypeInt64),
    Column("PrehistEventTypeID", kTypeInt64),
    Column("RingNo", kTypeUInt8),
    Column("ArchiveLevel", kTypeUInt8),
    {"RingAL", kTypeUInt16, kColumnOrdinary, 0, false, true},
};

constexpr TBackupColumn kEvents[] = {
    Key("EventID"),
    Column("EventTypeID", kTypeInt64),
    Column("StartTime", kTypeDateTime),
    Column("PrehistTime", kTypeDateTime),
    Column("StopTime", kTypeDateTime),
    Column("StopHintID", kTypeInt64),
    Column("ForeignKey", kTypeInt64),
    Column("MediaChannels", kTypeVector),
};

// Besides Samples this is the one table with a blob column, which is why it too has a card
// routine.
constexpr TBackupColumn kEventData[] = {
    Key("EventDataID"),
    Column("EventID", kTypeInt64),
    Column("EventTypeID", kTypeInt64),
    Column("EventDataTime", kTypeDateTime),
    Column("EventDataKind", kTypeInt32),
    Column("EventInt32_A", kTypeInt32),
    Column("EventInt32_B", kTypeInt32),
    Column("EventInt32_C", kTypeInt32),
    Column("EventInt32_D", kTypeInt32),
    Column("EventInt64_A", kTypeInt64),
    Column("EventInt64_B", kTypeInt64),
    Column("EventInt64_C", kTypeInt64),
    Column("EventInt64_D", kTypeInt64),
    Column("EventDouble_A", kTypeDouble),
    Column("EventDouble_B", kTypeDouble),
    Column("EventTime_A", kTypeDateTime),
    Column("EventTime_B", kTypeDateTime),
    Text("EventString_A", 1024),
    Text("EventString_B", 1024),
    Text("EventString_C", 1024),
    Text("EventString_D", 1024),
    Text("FirstUser", 1024),
    Text("SecondUser", 1024),
    Text("WindowsUser", 1024),
    Text("WindowsHost", 1024),
    Blob("EventData"),
};

// Data is the one column with the xml flag, which Text() cannot set, so its initialiser is written
// out.
constexpr TBackupColumn kVCAData[] = {
    Key("DataID"),
    Column("DataKind", kTypeUInt32),
    Column("StartTime", kTypeDateTime),
    Column("EndTime", kTypeDateTime),
    Column("ChannelID", kTypeInt64),
    Column("XLeft", kTypeDouble),
    Column("YTop", kTypeDouble),
    Column("XRight", kTypeDouble),
    Column("YBottom", kTypeDouble),
    {"Data", kTypeString, kColumnOrdinary, 8192, true, false},
};

constexpr TBackupColumn kEventTypes[] = {
    Key("EventTypeID"),
    Text("EventName", 1024),
    Text("Description", 1024),
};

constexpr TBackupColumn kMediaChannels[] = {
    Key("ChannelID"),
    Column("GlobalNumber", kTypeUInt32),
    Text("ChannelName", 1024),
    Text("Description", 1024),
    Text("DewarpSettings", 16000),
    Text("PrivacyMaskingSettings", 65000),
    Column("PrivacyMaskingMode", kTypeUInt8),
    Column("ChannelActive", kTypeBool),
};

// Indexed directly by TBackupTableId: kSchemas[3] must be VCAData because kBackupVCAData is 3. A
// new order here needs the same order in the enum and in both routine lists.
constexpr TBackupTableSchema kSchemas[] = {
    {"Samples", kSamples},     {"Events", kEvents},         {"EventData", kEventData},
    {"VCAData", kVCAData},     {"EventTypes", kEventTypes}, {"MediaChannels", kMediaChannels},
};
// Catches a column that is added or lost by accident. Two swapped or renamed columns keep the
// counts and pass unnoticed.
static_assert(std::size(kSamples) == 17 && std::size(kEvents) == 8 && std::size(kEventData) == 26 &&
              std::size(kVCAData) == 10 && std::size(kEventTypes) == 3 && std::size(kMediaChannels) == 8);

// Every column has a type with a definition class.
constexpr bool KnownTypes() {
  for (const TBackupTableSchema& schema : kSchemas) {
    for (const TBackupColumn& column : schema.columns) {
      // The accepted codes are the range from kTypeBool to kTypeVector, less kTypeInt16 and
      // kTypeFloat inside it. The test relies on the numeric order of the type codes.
      if (column.type < kTypeBool || column.type > kTypeVector || column.type == kTypeInt16 ||
          column.type == kTypeFloat) {
        return false;
      }
    }
  }
  return true;
}
// An unsupported type in a schema thus stops the build instead of reaching the abort in
// RegisterTableFields.
static_assert(KnownTypes());

// TBlobDesc is the one difference between the file and card forms of a table; names, types and
// order come from the same schema.
template <typename TBlobDesc>
void RegisterTableFields(CSQLCatalog& catalog, CTableDef* table, TBackupTableId id) {
  // The table goes in before its fields, since each definition made below refers to it.
  catalog.RegisterTable(table);
  const std::span<const TBackupColumn> columns = kSchemas[id].columns;
  for (size_t index = 0; index < columns.size(); ++index) {
    const TBackupColumn& column = columns[index];
    CFieldDef* definition = NewFieldDef<TBlobDesc>(table, column.name, column.type, column.column_class,
                                                   column.max_length, column.xml ? 1 : 0, column.hidden);
    if (definition == nullptr) std::abort();  // KnownTypes() rules it out
    const CFieldDef* field = catalog.RegisterField(definition);
    // The index the catalogue gave must equal the array position, so that schema order and engine
    // order agree. The thrown object is a string literal, so a handler has to catch const char*;
    // one for std::exception does not match.
    if (field->Index != int32_t(index)) throw "Internal error: Unexpected field index!";
  }
}

constexpr TRegisterFieldsRoutine kFileRoutines[] = {RegisterSamplesFields,   RegisterEventsFields,
                                                    RegisterEventDataFields, RegisterVCADataFields,
                                                    RegisterEventTypesFields, RegisterMediaChannelsFields};
// Differs from kFileRoutines at positions 0 and 2, the tables with blob columns; the other four
// routines are shared by files and cards.
constexpr TRegisterFieldsRoutine kCardRoutines[] = {RegisterCardSamplesFields, RegisterEventsFields,
                                                    RegisterCardEventDataFields, RegisterVCADataFields,
                                                    RegisterEventTypesFields,  RegisterMediaChannelsFields};

}  // namespace

// The span refers to a constant array with static lifetime, so callers may keep it.
std::span<const TBackupTableSchema> BackupTableSchemas() {
  return kSchemas;
}

// Either list can be indexed with a TBackupTableId, and entry i registers the table described by
// BackupTableSchemas()[i].
std::span<const TRegisterFieldsRoutine> BackupRegisterRoutines(bool card) {
  if (card) return kCardRoutines;
  return kFileRoutines;
}

void RegisterSamplesFields(CSQLCatalog& catalog, CTableDef* table) {
  RegisterTableFields<TZbkBlobDesc>(catalog, table, kBackupSamples);
}
// Events has no blob column, so this routine also stands in the card list.
void RegisterEventsFields(CSQLCatalog& catalog, CTableDef* table) {
  RegisterTableFields<TZbkBlobDesc>(catalog, table, kBackupEvents);
}
void RegisterEventDataFields(CSQLCatalog& catalog, CTableDef* table) {
  RegisterTableFields<TZbkBlobDesc>(catalog, table, kBackupEventData);
}
void RegisterVCADataFields(CSQLCatalog& catalog, CTableDef* table) {
  RegisterTableFields<TZbkBlobDesc>(catalog, table, kBackupVCAData);
}
void RegisterEventTypesFields(CSQLCatalog& catalog, CTableDef* table) {
  RegisterTableFields<TZbkBlobDesc>(catalog, table, kBackupEventTypes);
}
void RegisterMediaChannelsFields(CSQLCatalog& catalog, CTableDef* table) {
  RegisterTableFields<TZbkBlobDesc>(catalog, table, kBackupMediaChannels);
}
// Same columns as RegisterSamplesFields, but SampleData is defined through the card's blob
// descriptor.
void RegisterCardSamplesFields(CSQLCatalog& catalog, CTableDef* table) {
  RegisterTableFields<TCardBlobDesc>(catalog, table, kBackupSamples);
}
void RegisterCardEventDataFields(CSQLCatalog& catalog, CTableDef* table) {
  RegisterTableFields<TCardBlobDesc>(catalog, table, kBackupEventData);
}
