/*
 * Ties cursor identifiers to engine sessions and, for some of them, to a server object that serves
 * the statement. An identifier is the session handle cast to a signed number and cast back for
 * lookups. The server map owns one reference per entry, which is given up on replacement, close or
 * destruction. Engine refusals are raised as exceptions by the functions that open or look up a
 * cursor, and handed back in the error record by those that take one.
 */
#include "platform/dbi/data/engine_access.h"

#include "framework/base/text_convert.h"
#include "platform/dbi/data/dbi_errors.h"
#include "platform/dbi/data/field_defs.h"
#include "platform/dbi/data/local_fetch.h"
#include "platform/dbi/data/server_cursor.h"
#include "platform/dbi/sql/scanner.h"
#include "platform/dbi/sql/vocabulary.h"

using Zantor::ReferencePointer;
using Zantor::ScopedLock;
using Zantor::Sql::CResultColumns;
using Zantor::Sql::CSQLSession;
using Zantor::Sql::TSqlError;

namespace {

[[noreturn]] void RaiseEngineError(const TSqlError& error) { RaiseSqlError(error.error_class, error.text); }

}  // namespace

TLocalSqlAccess::TLocalSqlAccess(const char16_t* name) : catalog_(name) {}

TLocalSqlAccess::~TLocalSqlAccess() {
  for (const auto& [cursor, server] : servers_) server->Release();
}

void TLocalSqlAccess::SetServerCursor(int32_t cursor, Korrin::IServerCursor* server) {
  const ScopedLock guard(lock_);
  // Taken before the old reference is released, so setting the same server again cannot drop its
  // count to zero in between.
  if (server != nullptr) server->AddRef();
  const auto entry = servers_.find(cursor);
  if (entry != servers_.end()) {
    entry->second->Release();
    servers_.erase(entry);
  }
  if (server != nullptr) servers_.emplace(cursor, server);
}

Korrin::IServerCursor* TLocalSqlAccess::ServerCursor(int32_t cursor) {
  const ScopedLock guard(lock_);
  const auto entry = servers_.find(cursor);
  if (entry == servers_.end()) return nullptr;
  // Counted under the lock; otherwise a close on another thread could release the server before
  // the caller holds it.
  entry->second->AddRef();
  return entry->second;
}

int32_t TLocalSqlAccess::OpenLocalStatement(const std::string& text, TPlxSQLFieldDefs& fields) {
  CResultColumns columns = nullptr;
  // The leading :: picks the free function; the member of the same name would hide it.
  const int32_t cursor = ::OpenLocalStatement(*this, text, columns);
  fields.AddColumns(columns);
  return cursor;
}

void TLocalSqlAccess::CloseLocalCursor(int32_t cursor) {
  TSqlError error;
  CloseEngineCursor(*this, cursor, error);
}

void TLocalSqlAccess::RunLocalFetch(const TLocalFetchCommand& command, CSQLAbortHandler& abort,
                                    Zantor::Buffer& result, TSqlBlobTransferList* blobs) {
  ::RunLocalFetch(command, *this, abort, result, blobs);
}

int32_t OpenLocalStatement(TLocalSqlAccess& engine, const std::string& text, CResultColumns& columns) {
  const ScopedLock guard(engine.Lock());
  ReferencePointer<CSQLSession> session;
  TSqlError error;
  if (!engine.Catalog().OpenSession(text.c_str(), session, error)) RaiseEngineError(error);
  columns = session->Statement.Analysis.ResultColumns();
  return static_cast<int32_t>(session->Handle);
}

ReferencePointer<CSQLSession> OpenEngineCursor(TLocalSqlAccess& engine, int32_t cursor) {
  const ScopedLock guard(engine.Lock());
  ReferencePointer<CSQLSession> session;
  TSqlError error;
  if (!engine.Catalog().FindSession(static_cast<uint32_t>(cursor), session, error)) RaiseEngineError(error);
  return session;
}

bool CloseEngineCursor(TLocalSqlAccess& engine, int32_t cursor, TSqlError& error) {
  Korrin::IServerCursor* server = nullptr;
  bool closed;
  {
    const ScopedLock guard(engine.lock_);
    error = TSqlError{};
    closed = engine.Catalog().CloseSession(static_cast<uint32_t>(cursor));
    const auto entry = engine.servers_.find(cursor);
    if (entry != engine.servers_.end()) {
      // The map's reference passes to the local pointer, so there is no AddRef. It is released
      // after this scope's lock is left, which keeps whatever a last release runs out of the
      // locked part.
      server = entry->second;
      engine.servers_.erase(entry);
      // An identifier known just to the server map counts as a closed cursor too.
      closed = true;
    }
  }
  if (server != nullptr) server->Release();
  return closed;
}

bool PrepareForCursor(TLocalSqlAccess& engine, ReferencePointer<CSQLSession>& statement, const std::string& condition,
                      CSQLSession& cursor, TSqlError& error) {
  // This locks the cursor's session, not the engine.
  const ScopedLock guard(cursor.Lock);
  return engine.Catalog().OpenFilteredSession(statement, condition.c_str(), cursor, error);
}

bool StatementText(CSQLSession& statement, std::u16string& text, TSqlError& error) {
  const ScopedLock guard(statement.Lock);
  const auto& compiled = statement.Statement;
  // A statement whose compilation failed is refused as well, even if it has a scanner.
  if (!compiled.Scanner || compiled.ErrorClass != Zantor::Sql::kErrNoErr) {
    Zantor::Sql::SetParserError(Zantor::Sql::kErrNotExecAble, 0, 0, error);
    return false;
  }
  text = Zantor::Utf8ToWide(compiled.Scanner->Source());
  return true;
}
