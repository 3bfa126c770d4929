#include "platform/dbi/data/field_list.h"

#include <string>

#include "platform/dbi/data/field_defs.h"

void ReadFieldList(Zantor::Buffer& buffer, TPlxSQLFieldDefs& fields) {
  const uint32_t count = buffer.ReadRawUInt32();
  std::string table;
  std::string field;
  for (uint32_t i = 0; i < count; ++i) {
    buffer.ReadString(table);
    buffer.ReadString(field);
    const int32_t type = buffer.ReadRawInt32();
    buffer.ReadRawInt32();
    const int32_t attribute = buffer.ReadRawInt32();
    fields.Add(type, attribute, 0, table.c_str(), field.c_str());
  }
}
