#include "platform/dbi/data/field_defs.h"

#include <cstring>
#include <utility>

#include "compat/win_error.h"
#include "framework/base/exception.h"
#include "framework/base/system_info.h"
#include "platform/dbi/data/dbi_errors.h"
#include "platform/dbi/sql/select_analysis.h"

namespace {

// A bounded copy with its terminating NUL; a name that does not fit raises.
void CopyName(char (&out)[TSQLFieldDef::kNameSize], const char* name) {
  const size_t length = name == nullptr ? 0 : std::strlen(name);
  if (length >= TSQLFieldDef::kNameSize) {
    Zantor::ThrowSystemError(compat::kErrorInsufficientBuffer, "TSQLFieldDef::TSQLFieldDef");
  }
  if (length != 0) std::memcpy(out, name, length);
  out[length] = '\0';
}

std::string Upper(const char* text) {
  std::string upper = text == nullptr ? std::string() : std::string(text);
  Zantor::Text::UpperCaseAscii(upper);
  return upper;
}

std::string Key(const char* name, const char* field_name) {
  std::string key = Upper(name);
  if (field_name != nullptr && field_name[0] != '\0') key += "." + Upper(field_name);
  return key;
}

}  // namespace

TSQLFieldDef::TSQLFieldDef(int32_t type, int32_t attribute1, int32_t attribute2, int32_t index,
                           const char* table_name, const char* field_name)
    : Type(type), Attribute1(attribute1), Attribute2(attribute2), Index(index) {
  CopyName(TableName, table_name);
  CopyName(FieldName, field_name);
}

void TPlxSQLFieldDefs::Add(int32_t type, int32_t attribute1, int32_t attribute2, const char* table_name,
                           const char* field_name) {
  Zantor::ScopedLock guard(lock_);
  const std::string table = Upper(table_name);
  const std::string field = Upper(field_name);
  const auto index = static_cast<int32_t>(fields_.size());
  fields_.emplace_back(type, attribute1, attribute2, index, table.c_str(), field.c_str());
  keys_.emplace(table + "." + field, index);
}

void TPlxSQLFieldDefs::AddColumns(const Zantor::Sql::CResultColumn* const* columns) {
  if (columns == nullptr) return;
  for (; *columns != nullptr; ++columns) {
    const Zantor::Sql::CResultColumn& column = **columns;
    Add(column.Type, column.MaxLength, column.IsXml, column.TableName, column.FieldName);
  }
}

bool TPlxSQLFieldDefs::Find(TSQLFieldDef& out, const char* name, const char* field_name) const {
  Zantor::ScopedLock guard(lock_);
  CheckAccess();
  const auto found = keys_.find(Key(name, field_name));
  if (found == keys_.end()) return false;
  out = fields_[static_cast<size_t>(found->second)];
  return true;
}

bool TPlxSQLFieldDefs::FindField(TSQLFieldDef& out, const char* field_name, const char* table_name) const {
  Zantor::ScopedLock guard(lock_);
  if (table_name != nullptr && table_name[0] != '\0') return Find(out, table_name, field_name);
  if (Find(out, field_name, nullptr)) return true;
  const std::string name = Upper(field_name);
  for (const TSQLFieldDef& field : fields_) {
    if (name == field.FieldName) {
      out = field;
      return true;
    }
  }
  return false;
}

void TPlxSQLFieldDefs::Assign(const TPlxSQLFieldDefs& other) {
  if (&other == this) return;
  std::vector<TSQLFieldDef> fields;
  std::unordered_map<std::string, int32_t> keys;
  {
    Zantor::ScopedLock guard(other.lock_);
    fields = other.fields_;
    keys = other.keys_;
  }
  Zantor::ScopedLock guard(lock_);
  fields_ = std::move(fields);
  keys_ = std::move(keys);
}

void TPlxSQLFieldDefs::ClearFields() {
  Zantor::ScopedLock guard(lock_);
  fields_.clear();
  keys_.clear();
}

size_t TPlxSQLFieldDefs::Count() const {
  Zantor::ScopedLock guard(lock_);
  return fields_.size();
}

void RaiseFieldNotFound(const char* name, const char* field_name) {
  std::string text = "Field " + std::string(name == nullptr ? "" : name);
  if (field_name != nullptr && field_name[0] != '\0') text += "." + std::string(field_name);
  RaiseEDBI(text + " not found.", kFieldNotFound);
}

void RaiseFieldNotFoundW(const char16_t* name, const char16_t* field_name) {
  std::u16string text = u"Field " + std::u16string(name == nullptr ? u"" : name);
  if (field_name != nullptr && field_name[0] != u'\0') text += u"." + std::u16string(field_name);
  RaiseEDBIW(text + u" not found.");
}
