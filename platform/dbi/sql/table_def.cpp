#include "platform/dbi/sql/table_def.h"

#include "platform/dbi/sql/text_case.h"

namespace Zantor::Sql {

CTableDef::CTableDef(std::string_view name) : Name(UpperName(name)) {}

CTableDef::~CTableDef() = default;

CFieldDef* CTableDef::FindField(std::string_view name) const {
  const auto found = FieldMap.find(UpperName(name));
  return found == FieldMap.end() ? nullptr : found->second;
}

void CTableDef::AddField(CFieldDef* field) {
  Fields.emplace_back(field);
  FieldMap[field->Name] = field;
}

}  // namespace Zantor::Sql
