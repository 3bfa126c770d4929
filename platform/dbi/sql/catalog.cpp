#include "platform/dbi/sql/catalog.h"

#include <cstdlib>
#include <exception>
#include <utility>

#include "framework/base/debug_out_settings.h"
#include "platform/dbi/sql/vocabulary.h"

namespace Zantor::Sql {

CSQLCatalog::CSQLCatalog(const char16_t* source_name) : source_name_(source_name != nullptr ? source_name : u"") {}

CSQLCatalog::~CSQLCatalog() {
  // Sessions that outlive the catalogue would point at freed tables.
  sessions_.clear();
  ClearTables();
}

void CSQLCatalog::ClearTables() noexcept {
  try {
    tables_.ClearTables();
  } catch (const std::exception& e) {
    OutputDebugText(std::string("CSQLCatalog::ClearTables: ") + e.what());
    std::abort();
  } catch (...) {
    OutputDebugText(std::string_view("CSQLCatalog::ClearTables: unknown exception"));
    std::abort();
  }
}

ScopedLock CSQLCatalog::TakeLock() {
  lock_count_.fetch_add(1);
  return ScopedLock(lock_);
}

bool CSQLCatalog::OpenSession(const char* text, ReferencePointer<CSQLSession>& session, TSqlError& error) {
  SetParserError(kErrNoErr, 0, 0, error, true);
  ReferencePointer<CSQLSession> opened(new CSQLSession(this, &language_));
  CResultColumns columns = nullptr;
  if (!opened->Prepare(text, columns, error)) return false;
  {
    const ScopedLock lock = TakeLock();
    do {
      if (++next_handle_ == 0) ++next_handle_;
    } while (!sessions_.emplace(next_handle_, opened).second);
    opened->Handle = next_handle_;
  }
  session.MoveAssign(opened);
  return true;
}

bool CSQLCatalog::FindSession(uint32_t handle, ReferencePointer<CSQLSession>& session, TSqlError& error) {
  if (handle != 0) {
    const ScopedLock lock = TakeLock();
    const auto entry = sessions_.find(handle);
    if (entry != sessions_.end()) {
      session = entry->second;
      SetParserError(kErrNoErr, 0, 0, error, true);
      return true;
    }
  }
  SetParserError(kErrInvalCurHan, 0, 0, error);
  return false;
}

bool CSQLCatalog::CloseSession(uint32_t handle) {
  ReferencePointer<CSQLSession> closed;
  {
    const ScopedLock lock = TakeLock();
    const auto entry = sessions_.find(handle);
    if (entry == sessions_.end()) return false;
    entry->second->CancelOperation();
    closed.MoveAssign(entry->second);
    sessions_.erase(entry);
  }
  // The session dies here unless an operation or a caller still holds it.
  return true;
}

void CSQLCatalog::SetLastHandle(uint32_t handle) {
  const ScopedLock lock = TakeLock();
  next_handle_ = handle;
}

size_t CSQLCatalog::SessionCount() {
  const ScopedLock lock = TakeLock();
  return sessions_.size();
}

}  // namespace Zantor::Sql
