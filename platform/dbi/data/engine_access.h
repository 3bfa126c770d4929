#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "framework/base/critical_section.h"
#include "framework/base/reference.h"
#include "platform/dbi/data/sql_access.h"
#include "platform/dbi/sql/catalog.h"

// The local engine as the local data sets, packets and the fetch driver use
// it: one catalogue whose sessions are the cursors (identifier = session
// handle), the engine's lock, and the SQL servers that serve statements.

namespace Korrin {
struct IServerCursor;
}

class TLocalSqlAccess : public TCustomSqlAccess {
 public:
  Zantor::Sql::CSQLCatalog& Catalog() { return catalog_; }
  Zantor::CriticalSection& Lock() { return lock_; }

  // From now until the cursor is closed its statement is served by `server`
  // (a reference is held; null: by the engine again).
  void SetServerCursor(int32_t cursor, Korrin::IServerCursor* server);
  // With a reference for the caller; null when the engine serves the cursor.
  Korrin::IServerCursor* ServerCursor(int32_t cursor);

  // The hooks of the transfer queue; the stop handle is the owner's.
  int32_t OpenLocalStatement(const std::string& text, TPlxSQLFieldDefs& fields) override;
  // An identifier without a cursor is not an error.
  void CloseLocalCursor(int32_t cursor) override;
  void RunLocalFetch(const TLocalFetchCommand& command, CSQLAbortHandler& abort, Zantor::Buffer& result,
                     TSqlBlobTransferList* blobs) override;

 protected:
  // The owner's alias names the catalogue.
  explicit TLocalSqlAccess(const char16_t* name);
  ~TLocalSqlAccess() override;

 private:
  friend bool CloseEngineCursor(TLocalSqlAccess& engine, int32_t cursor, Zantor::Sql::TSqlError& error);

  Zantor::CriticalSection lock_{1000};
  Zantor::Sql::CSQLCatalog catalog_;
  std::map<int32_t, Korrin::IServerCursor*> servers_;
};

// Engine operations, each under the engine's lock. Refusals raise the engine's
// error record as EDBISqlError (class 1006, the record's class as code).

// Runs the statement: the new cursor's identifier and its null-terminated
// result columns.
int32_t OpenLocalStatement(TLocalSqlAccess& engine, const std::string& text,
                           Zantor::Sql::CResultColumns& columns);
Zantor::ReferencePointer<Zantor::Sql::CSQLSession> OpenEngineCursor(TLocalSqlAccess& engine, int32_t cursor);
// Clears the error record; cancels an operation running on the cursor at
// once; removes the identifier's entries (its server too). Whether there was
// a cursor.
bool CloseEngineCursor(TLocalSqlAccess& engine, int32_t cursor, Zantor::Sql::TSqlError& error);
// The condition compiled against the cursor's statement, under the cursor's
// lock; false with the error record.
bool PrepareForCursor(TLocalSqlAccess& engine, Zantor::ReferencePointer<Zantor::Sql::CSQLSession>& statement,
                      const std::string& condition, Zantor::Sql::CSQLSession& cursor, Zantor::Sql::TSqlError& error);
// The text the statement was compiled from, under its lock; false (NotExecAble)
// for a statement never compiled.
bool StatementText(Zantor::Sql::CSQLSession& statement, std::u16string& text, Zantor::Sql::TSqlError& error);
