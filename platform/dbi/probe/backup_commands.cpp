// Commands of the backup tables.
#include <iostream>
#include <string>

#include "framework/probe/probe.h"
#include "platform/dbi/backup/blob_desc.h"
#include "platform/dbi/backup/table_schemas.h"
#include "platform/dbi/sql/catalog.h"
#include "platform/dbi/sql/field_def.h"
#include "platform/dbi/sql/testing/memory_table.h"
#include "platform/dbi/sql/vocabulary.h"

namespace zantor_probe {

namespace {

namespace sql = Zantor::Sql;

// The definition class of a field, as the engine's table families name it.
const char* DefinitionClass(const sql::CFieldDef& field) {
  switch (field.Type) {
    case sql::kTypeBool:
      return "CSimpleFieldDef<bool,1>";
    case sql::kTypeUInt8:
      return "CSimpleFieldDef<unsigned char,2>";
    case sql::kTypeUInt16:
      return "CSimpleFieldDef<unsigned short,3>";
    case sql::kTypeUInt32:
      return "CSimpleFieldDef<unsigned int,4>";
    case sql::kTypeInt32:
      return "CSimpleFieldDef<int,6>";
    case sql::kTypeInt64:
      return "CSimpleFieldDef<__int64,7>";
    case sql::kTypeDouble:
      return "CSimpleFieldDef<double,9>";
    case sql::kTypeString:
      return "CStringFieldDef";
    case sql::kTypeDateTime:
      return "CDateTimeFieldDef";
    case sql::kTypeBlob:
      return dynamic_cast<const sql::CBlobFieldDef<TCardBlobDesc>*>(&field) != nullptr
                 ? "CBlobFieldDef<TCardBlobDesc>"
                 : "CBlobFieldDef<TZbkBlobDesc>";
    case sql::kTypeVector:
      return "CVectorFieldDef<__int64,13>";
    default:
      return "?";
  }
}

// backup-schema [--card]: the six tables registered in a fresh catalogue, one
// line per column: table id, field id, name, type name, class, maximum length,
// XML flag, hidden flag and definition class (TAB-separated).
void BackupSchema(const Args& args) {
  bool card = false;
  for (const std::string& arg : args) {
    if (arg != "--card") throw UsageError("unknown option " + arg);
    card = true;
  }
  sql::CSQLCatalog catalog(u"backup");
  const auto schemas = BackupTableSchemas();
  const auto routines = BackupRegisterRoutines(card);
  for (size_t id = 0; id < schemas.size(); ++id) routines[id](catalog, new sql::CMemoryTable(schemas[id].name));
  sql::CSQLTableSet& tables = catalog.Tables();
  for (size_t id = 0; id < tables.TableCount(); ++id) {
    for (const auto& field : tables.Table(id)->Fields) {
      std::cout << tables.Table(id)->Index << '\t' << field->Id << '\t' << field->Name << '\t'
                << sql::ValueTypeName(field->Type) << '\t' << field->NonKey << '\t' << field->MaxLength << '\t'
                << field->IsXml << '\t' << (field->Hidden ? 1 : 0) << '\t' << DefinitionClass(*field) << "\n";
    }
  }
}

const Command kCommands[] = {
    {"backup-schema", "[--card]", BackupSchema},
};
const ProbeCommands kRegistered(kCommands);

}  // namespace

}  // namespace zantor_probe
