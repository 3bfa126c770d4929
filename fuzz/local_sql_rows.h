// The rows of a statement over a local catalogue, as the fuzz targets of the
// local devices fetch them: at most `limit`, forward or backward; the file
// error of a slot area that the file does not hold ends the fetch.
#pragma once

#include <cstddef>
#include <cstdlib>

#include "framework/base/reference.h"
#include "platform/dbi/data/dbi_errors.h"
#include "platform/dbi/sql/catalog.h"
#include "platform/dbi/sql/session.h"

inline size_t FetchRows(Zantor::Sql::CSQLCatalog& catalog, const char* text, bool backward, int limit) {
  namespace sql = Zantor::Sql;
  Zantor::ReferencePointer<sql::CSQLSession> session;
  sql::TSqlError error;
  if (!catalog.OpenSession(text, session, error)) std::abort();
  int32_t mode = backward ? sql::CSQLSession::kFetchLast : sql::CSQLSession::kFetchFirst;
  size_t rows = 0;
  try {
    for (int i = 0; i < limit; ++i) {
      int32_t count = backward ? -1 : 1;
      int64_t position = 0;
      sql::CResultColumns columns = nullptr;
      sql::TSQLBookmark bookmark;
      if (!session->Fetch(mode, count, position, columns, nullptr, error, bookmark) || columns == nullptr) break;
      ++rows;
      mode = sql::CSQLSession::kFetchCurrent;
    }
  } catch (const EDbiFileError&) {
  }
  return rows;
}
