#pragma once

#include <cstdint>
#include <span>

// The six tables through which the local SQL engine reads a backup file or a
// recorder card: their columns in index order, and the routines that register
// a table object with its column definitions in an engine catalogue.

namespace Zantor::Sql {
class CSQLCatalog;
class CTableDef;
}  // namespace Zantor::Sql

// Table ids: the order of registration.
enum TBackupTableId : int32_t {
  kBackupSamples = 0,
  kBackupEvents = 1,
  kBackupEventData = 2,
  kBackupVCAData = 3,
  kBackupEventTypes = 4,
  kBackupMediaChannels = 5,
};

// Column classes.
inline constexpr int32_t kColumnKey = 0;
inline constexpr int32_t kColumnOrdinary = 1;
inline constexpr int32_t kColumnBlob = 0x7FFFFFFF;  // never tested by the engine

struct TBackupColumn {
  const char* name;
  int32_t type;  // the engine's type code
  int32_t column_class;
  int32_t max_length;  // STRING columns, in UTF-16 code units
  bool xml;
  bool hidden;
};

struct TBackupTableSchema {
  const char* name;
  std::span<const TBackupColumn> columns;
};

// The six tables in table-id order.
std::span<const TBackupTableSchema> BackupTableSchemas();

// Each registers the table, then its columns in index order, with the blob
// descriptor of backup files; a column given another index than its own
// throws the text "Internal error: Unexpected field index!".
void RegisterSamplesFields(Zantor::Sql::CSQLCatalog& catalog, Zantor::Sql::CTableDef* table);
void RegisterEventsFields(Zantor::Sql::CSQLCatalog& catalog, Zantor::Sql::CTableDef* table);
void RegisterEventDataFields(Zantor::Sql::CSQLCatalog& catalog, Zantor::Sql::CTableDef* table);
void RegisterVCADataFields(Zantor::Sql::CSQLCatalog& catalog, Zantor::Sql::CTableDef* table);
void RegisterEventTypesFields(Zantor::Sql::CSQLCatalog& catalog, Zantor::Sql::CTableDef* table);
void RegisterMediaChannelsFields(Zantor::Sql::CSQLCatalog& catalog, Zantor::Sql::CTableDef* table);
// The card's forms of the two tables with blob columns.
void RegisterCardSamplesFields(Zantor::Sql::CSQLCatalog& catalog, Zantor::Sql::CTableDef* table);
void RegisterCardEventDataFields(Zantor::Sql::CSQLCatalog& catalog, Zantor::Sql::CTableDef* table);

using TRegisterFieldsRoutine = void (*)(Zantor::Sql::CSQLCatalog& catalog, Zantor::Sql::CTableDef* table);
// The six routines in table-id order, of backup files or of cards.
std::span<const TRegisterFieldsRoutine> BackupRegisterRoutines(bool card);
