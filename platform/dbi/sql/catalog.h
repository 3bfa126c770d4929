#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "framework/base/abort_interface.h"
#include "framework/base/critical_section.h"
#include "framework/base/reference.h"
#include "platform/dbi/sql/bookmark.h"
#include "platform/dbi/sql/language.h"
#include "platform/dbi/sql/parser_error.h"
#include "platform/dbi/sql/session.h"
#include "platform/dbi/sql/table_set.h"

// The local SQL engine of one data source: the registered tables, the language
// every statement compiles with, and the open sessions by handle.

namespace Zantor::Sql {

class CSQLCatalog {
 public:
  // The source name is kept for the owner and not read here (null: empty).
  explicit CSQLCatalog(const char16_t* source_name);
  CSQLCatalog(const CSQLCatalog&) = delete;
  CSQLCatalog& operator=(const CSQLCatalog&) = delete;
  ~CSQLCatalog();

  // The catalogue owns what it registers until ClearTables.
  CTableDef* RegisterTable(CTableDef* table) { return tables_.RegisterTable(table); }
  CFieldDef* RegisterField(CFieldDef* field) { return tables_.RegisterField(field); }
  // Never throws: a fault inside ends the process with a debug line.
  void ClearTables() noexcept;
  CTableDef* FindTable(std::string_view name) const { return tables_.FindTable(name); }
  CFieldDef* FindField(std::string_view table_name, std::string_view field_name) const {
    return tables_.FindField(table_name, field_name);
  }
  bool AnyTableHasField(std::string_view field_name) const { return tables_.AnyTableHasField(field_name); }
  bool FieldNames(uint32_t field_id, std::string* table_name, std::string* field_name) const {
    return tables_.FieldNames(field_id, table_name, field_name);
  }
  CSQLTableSet& Tables() { return tables_; }
  const CSQLLanguage& Language() const { return language_; }
  const std::u16string& SourceName() const { return source_name_; }

  // Prepares the text in a new session and registers it under the next free
  // non-zero handle; `session` receives it.
  bool OpenSession(const char* text, ReferencePointer<CSQLSession>& session, TSqlError& error);
  // Handle 0 is never found (and the lock not taken); else InvalCurHan.
  bool FindSession(uint32_t handle, ReferencePointer<CSQLSession>& session, TSqlError& error);
  // Cancels the operation running on the session through its attached abort
  // interface (IAbortInterface::Cancel) and drops the map's reference; false
  // for an unknown handle.
  bool CloseSession(uint32_t handle);
  // A new unregistered session over the base's select and FROM lists with
  // the condition, by default joined to the base's own conditions, order and
  // WITH conditions; "STRIPORG " in front drops those. On success it replaces
  // `session`.
  bool OpenFilteredSession(ReferencePointer<CSQLSession>& session, const char* condition, CSQLSession& base,
                           TSqlError& error);
  // The first (mode 0), last (1), next (2) or prior (3) row of the session
  // that satisfies the condition, from the start bookmark or the current row.
  bool LocateWhere(CSQLSession& session, int32_t mode, const char* condition, int64_t& position, bool& found,
                   CResultColumns& columns, IAbortInterface* abort, TSqlError& error, TSQLBookmark& bookmark,
                   const TSQLBookmark* start = nullptr);

  // For tests: the last handle given out, and how often the lock was taken.
  void SetLastHandle(uint32_t handle);
  uint64_t LockCount() const { return lock_count_.load(); }
  size_t SessionCount();

 private:
  ScopedLock TakeLock();

  std::u16string source_name_;
  CSQLTableSet tables_;
  CSQLLanguage language_;
  uint32_t next_handle_ = 0;
  std::map<uint32_t, ReferencePointer<CSQLSession>> sessions_;
  CriticalSection lock_{1000};
  std::atomic<uint64_t> lock_count_{0};
};

// The texts a filtered session compiles: the base lists with the condition,
// and, unless the condition was stripped, that compile's WHERE and WITH texts
// joined to the base's clauses.
struct CFilterTexts {
  std::string first;
  bool stripped = false;
};
CFilterTexts FilterFirstText(const CSQLStatement& base, const char* condition);
std::string FilterCombinedText(const CSQLStatement& base, const CSQLStatement& first);

}  // namespace Zantor::Sql
