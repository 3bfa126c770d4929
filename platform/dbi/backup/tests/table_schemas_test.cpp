// The six backup tables as the engine sees them after registration, and
// statements over them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "platform/dbi/backup/blob_desc.h"
#include "platform/dbi/backup/tests/backup_test_support.h"
#include "platform/dbi/sql/field_def.h"
#include "platform/dbi/sql/select_analysis.h"
#include "platform/dbi/sql/table_def.h"
#include "platform/dbi/sql/vocabulary.h"

namespace {

namespace sql = Zantor::Sql;

struct Column {
  const char* name;
  const char* type;
  int32_t column_class;
  int32_t max_length;
  bool xml;
  bool hidden;
};
struct Table {
  const char* name;
  std::vector<Column> columns;
};

constexpr int32_t kBlob = 2147483647;

// The tables as the file formats define them, in table-id order.
const std::vector<Table> kTables = {
    {"Samples",
     {{"SampleID", "INT64", 0, 0, false, false},
      {"ChannelID", "INT64", 1, 0, false, false},
      {"TimeStamp", "INT64", 1, 0, false, false},
      {"Time", "DATETIME", 1, 0, false, false},
      {"MediaClass", "UINT8", 1, 0, false, false},
      {"MediaSubClass", "UINT8", 1, 0, false, false},
      {"DifferentialType", "UINT8", 1, 0, false, false},
      {"MediaFlags", "UINT8", 1, 0, false, false},
      {"EventIDs", "VECTOR", 1, 0, false, false},
      {"SampleData", "BLOB", kBlob, 0, false, false},
      {"BackLink", "INT64", 1, 0, false, false},
      {"EventTypeIDs", "VECTOR", 1, 0, false, false},
      {"PrehistEventID", "INT64", 1, 0, false, false},
      {"PrehistEventTypeID", "INT64", 1, 0, false, false},
      {"RingNo", "UINT8", 1, 0, false, false},
      {"ArchiveLevel", "UINT8", 1, 0, false, false},
      {"RingAL", "UINT16", 1, 0, false, true}}},
    {"Events",
     {{"EventID", "INT64", 0, 0, false, false},
      {"EventTypeID", "INT64", 1, 0, false, false},
      {"StartTime", "DATETIME", 1, 0, false, false},
      {"PrehistTime", "DATETIME", 1, 0, false, false},
      {"StopTime", "DATETIME", 1, 0, false, false},
      {"StopHintID", "INT64", 1, 0, false, false},
      {"ForeignKey", "INT64", 1, 0, false, false},
      {"MediaChannels", "VECTOR", 1, 0, false, false}}},
    {"EventData",
     {{"EventDataID", "INT64", 0, 0, false, false},
      {"EventID", "INT64", 1, 0, false, false},
      {"EventTypeID", "INT64", 1, 0, false, false},
      {"EventDataTime", "DATETIME", 1, 0, false, false},
      {"EventDataKind", "INT32", 1, 0, false, false},
      {"EventInt32_A", "INT32", 1, 0, false, false},
      {"EventInt32_B", "INT32", 1, 0, false, false},
      {"EventInt32_C", "INT32", 1, 0, false, false},
      {"EventInt32_D", "INT32", 1, 0, false, false},
      {"EventInt64_A", "INT64", 1, 0, false, false},
      {"EventInt64_B", "INT64", 1, 0, false, false},
      {"EventInt64_C", "INT64", 1, 0, false, false},
      {"EventInt64_D", "INT64", 1, 0, false, false},
      {"EventDouble_A", "DOUBLE", 1, 0, false, false},
      {"EventDouble_B", "DOUBLE", 1, 0, false, false},
      {"EventTime_A", "DATETIME", 1, 0, false, false},
      {"EventTime_B", "DATETIME", 1, 0, false, false},
      {"EventString_A", "STRING", 1, 1024, false, false},
      {"EventString_B", "STRING", 1, 1024, false, false},
      {"EventString_C", "STRING", 1, 1024, false, false},
      {"EventString_D", "STRING", 1, 1024, false, false},
      {"FirstUser", "STRING", 1, 1024, false, false},
      {"SecondUser", "STRING", 1, 1024, false, false},
      {"WindowsUser", "STRING", 1, 1024, false, false},
      {"WindowsHost", "STRING", 1, 1024, false, false},
      {"EventData", "BLOB", kBlob, 0, false, false}}},
    {"VCAData",
     {{"DataID", "INT64", 0, 0, false, false},
      {"DataKind", "UINT32", 1, 0, false, false},
      {"StartTime", "DATETIME", 1, 0, false, false},
      {"EndTime", "DATETIME", 1, 0, false, false},
      {"ChannelID", "INT64", 1, 0, false, false},
      {"XLeft", "DOUBLE", 1, 0, false, false},
      {"YTop", "DOUBLE", 1, 0, false, false},
      {"XRight", "DOUBLE", 1, 0, false, false},
      {"YBottom", "DOUBLE", 1, 0, false, false},
      {"Data", "STRING", 1, 8192, true, false}}},
    {"EventTypes",
     {{"EventTypeID", "INT64", 0, 0, false, false},
      {"EventName", "STRING", 1, 1024, false, false},
      {"Description", "STRING", 1, 1024, false, false}}},
    {"MediaChannels",
     {{"ChannelID", "INT64", 0, 0, false, false},
      {"GlobalNumber", "UINT32", 1, 0, false, false},
      {"ChannelName", "STRING", 1, 1024, false, false},
      {"Description", "STRING", 1, 1024, false, false},
      {"DewarpSettings", "STRING", 1, 16000, false, false},
      {"PrivacyMaskingSettings", "STRING", 1, 65000, false, false},
      {"PrivacyMaskingMode", "UINT8", 1, 0, false, false},
      {"ChannelActive", "BOOL", 1, 0, false, false}}},
};

std::string Upper(std::string text) {
  for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

template <typename TBlobDesc>
bool BlobOf(const sql::CFieldDef& field) {
  return dynamic_cast<const sql::CBlobFieldDef<TBlobDesc>*>(&field) != nullptr;
}

TEST(BackupSchemaTest, TheSixTablesAsRegistered) {
  for (bool card : {false, true}) {
    BackupCatalog backup(card);
    sql::CSQLTableSet& tables = backup.catalog.Tables();
    ASSERT_EQ(tables.TableCount(), kTables.size());
    for (size_t id = 0; id < kTables.size(); ++id) {
      const sql::CTableDef& table = *tables.Table(id);
      EXPECT_EQ(table.Name, Upper(kTables[id].name));
      EXPECT_EQ(table.Index, int32_t(id));
      ASSERT_EQ(table.FieldCount(), kTables[id].columns.size()) << table.Name;
      for (size_t index = 0; index < table.FieldCount(); ++index) {
        const Column& column = kTables[id].columns[index];
        const sql::CFieldDef& field = *table.Fields[index];
        SCOPED_TRACE(table.Name + "." + column.name);
        EXPECT_EQ(field.Name, Upper(column.name));
        EXPECT_EQ(field.Index, int32_t(index));
        EXPECT_EQ(field.Id, int32_t(id * 65536 + index));
        EXPECT_STREQ(sql::ValueTypeName(field.Type), column.type);
        EXPECT_EQ(field.NonKey, column.column_class);
        EXPECT_EQ(field.MaxLength, column.max_length);
        EXPECT_EQ(field.IsXml, column.xml ? 1 : 0);
        EXPECT_EQ(field.Hidden, column.hidden);
        EXPECT_EQ(field.Table, &table);
        if (field.Type == sql::kTypeBlob) {
          // Only the blob descriptor class tells the card's tables apart.
          EXPECT_EQ(BlobOf<TCardBlobDesc>(field), card);
          EXPECT_EQ(BlobOf<TZbkBlobDesc>(field), !card);
        }
      }
    }
  }
}

// The result columns of a statement over the backup tables.
std::vector<std::string> ColumnNames(BackupCatalog& backup, const char* text) {
  Zantor::ReferencePointer<sql::CSQLSession> session;
  sql::TSqlError error;
  EXPECT_TRUE(backup.catalog.OpenSession(text, session, error)) << text << ": " << error.text;
  std::vector<std::string> names;
  if (session == nullptr) return names;
  for (sql::CResultColumn* const* column = session->Statement.Analysis.ResultColumns(); *column != nullptr;
       ++column) {
    names.push_back((*column)->FieldName);
  }
  return names;
}

TEST(BackupSchemaTest, StatementsOverTheTables) {
  BackupCatalog backup;
  const std::vector<std::string> all = ColumnNames(backup, "select * from Samples");
  EXPECT_EQ(all.size(), 16u);
  EXPECT_EQ(std::count(all.begin(), all.end(), "RINGAL"), 0);
  EXPECT_EQ(all.back(), "ARCHIVELEVEL");
  EXPECT_EQ(ColumnNames(backup, "select RingAL from Samples"), std::vector<std::string>{"RINGAL"});
  EXPECT_EQ(ColumnNames(backup, "select channelid from mediachannels"), std::vector<std::string>{"CHANNELID"});
  EXPECT_EQ(ColumnNames(backup, "select Events.EventID, EventTypes.EventName from Events, EventTypes "
                                "where Events.EventTypeID = EventTypes.EventTypeID")
                .size(),
            2u);
}

TEST(BackupSchemaTest, AColumnAtAnotherIndexStopsTheRegistration) {
  const auto routines = BackupRegisterRoutines(false);
  const auto card_routines = BackupRegisterRoutines(true);
  std::vector<TRegisterFieldsRoutine> all(routines.begin(), routines.end());
  all.push_back(card_routines[kBackupSamples]);
  all.push_back(card_routines[kBackupEventData]);
  for (size_t i = 0; i < all.size(); ++i) {
    sql::CSQLCatalog catalog(u"backup");
    auto* table = new sql::CMemoryTable("T");
    table->AddField(new sql::CInt64FieldDef(table, "Extra"));
    try {
      all[i](catalog, table);
      ADD_FAILURE() << "routine " << i << " registered behind a column";
    } catch (const char* text) {
      EXPECT_STREQ(text, "Internal error: Unexpected field index!");
    }
    // The table and its columns belong to the catalogue all the same.
    EXPECT_EQ(catalog.Tables().TableCount(), 1u);
    EXPECT_EQ(table->FieldCount(), 2u);
  }
}

}  // namespace
