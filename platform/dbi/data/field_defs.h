#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/base/critical_section.h"
#include "framework/base/reference.h"

// The field descriptions of a result: one TSQLFieldDef per result column, in
// column order, with a look-up by TABLE.FIELD.

namespace Zantor::Sql {
struct CResultColumn;
}

// The record that is also handed out to callers: 112 bytes, names upper case
// and NUL-terminated.
//   0 int32 field type (1 to 13)   4 int32 first attribute   8 int32 second
//   attribute   12 int32 index in the list   16 char[48] table   64 char[48] field
// The attributes come with the column and are only kept and handed out.
struct TSQLFieldDef {
  static constexpr size_t kNameSize = 48;

  int32_t Type = 0;
  int32_t Attribute1 = 0;
  int32_t Attribute2 = 0;
  int32_t Index = 0;
  char TableName[kNameSize] = {};
  char FieldName[kNameSize] = {};

  TSQLFieldDef() = default;
  // Names of 48 characters or more raise the system error 122 (insufficient
  // buffer) "TSQLFieldDef::TSQLFieldDef". Names are copied as given.
  TSQLFieldDef(int32_t type, int32_t attribute1, int32_t attribute2, int32_t index, const char* table_name,
               const char* field_name);
};
static_assert(sizeof(TSQLFieldDef) == 112);
static_assert(offsetof(TSQLFieldDef, Attribute1) == 4);
static_assert(offsetof(TSQLFieldDef, Attribute2) == 8);
static_assert(offsetof(TSQLFieldDef, Index) == 12);
static_assert(offsetof(TSQLFieldDef, TableName) == 16);
static_assert(offsetof(TSQLFieldDef, FieldName) == 64);

// The descriptions of a data set or packet and the lock that guards them and
// the rows that go with them. Names are upper-cased (ASCII letters) when they
// are stored and when a key is built, so look-ups ignore case.
class TPlxSQLFieldDefs : public Zantor::ReferenceBaseClass<> {
 public:
  TPlxSQLFieldDefs() = default;
  ~TPlxSQLFieldDefs() override = default;

  // The object's lock (re-entrant); every operation on the descriptions and
  // the rows takes it.
  Zantor::CriticalSection& Lock() const { return lock_; }

  // Appends a description with index Count(); the first key TABLE.FIELD
  // keeps its index. An over-long name raises and appends nothing.
  void Add(int32_t type, int32_t attribute1, int32_t attribute2, const char* table_name, const char* field_name);
  // Add for each column of a null-terminated column list of the local engine,
  // with its maximum length and XML flag as the attributes.
  void AddColumns(const Zantor::Sql::CResultColumn* const* columns);
  // Copies the description named by `name` and `field_name` into `out`; an
  // empty or null field name means `name` is the whole key ("VCAData.ChannelID").
  // False without a match, `out` unchanged.
  bool Find(TSQLFieldDef& out, const char* name, const char* field_name) const;
  // The description of a field of a table. Without a table name the field
  // name is the whole key ("VCAData.ChannelID") or, failing that, the name of
  // the first field so named. False without a match, `out` unchanged.
  bool FindField(TSQLFieldDef& out, const char* field_name, const char* table_name) const;
  // Replaces the descriptions and the keys by copies of `other`'s.
  void Assign(const TPlxSQLFieldDefs& other);
  void ClearFields();

  size_t Count() const;
  // The description at `index` (unchecked; under the lock).
  const TSQLFieldDef& Field(size_t index) const { return fields_[index]; }

 protected:
  // Called under the lock before a look-up; raises when the object may not
  // be used now.
  virtual void CheckAccess() const {}

 private:
  mutable Zantor::CriticalSection lock_;
  std::vector<TSQLFieldDef> fields_;
  std::unordered_map<std::string, int32_t> keys_;
};

// "Field " + name [+ "." + field name] + " not found.", EDBI class 1007 code 2.
[[noreturn]] void RaiseFieldNotFound(const char* name, const char* field_name);
[[noreturn]] void RaiseFieldNotFoundW(const char16_t* name, const char16_t* field_name);
