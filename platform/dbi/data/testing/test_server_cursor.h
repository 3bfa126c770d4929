#pragma once

#include <atomic>
#include <cstdint>

#include "framework/base/reference.h"
#include "platform/dbi/data/server_cursor.h"
#include "platform/dbi/sql/session.h"

// A server cursor for the tests, the probe and the fuzz target: it serves an
// engine session's rows through the callback, each value by the method of
// its type (a blob by its descriptor's length in bytes of 0xB0 + k), as the
// engine's rows would be written. Test hooks: a failing result and an extra
// count of bookmark tables.

class TTestServerCursor : public Korrin::IServerCursor {
 public:
  explicit TTestServerCursor(Zantor::Sql::CSQLSession* session) : session_(session) {}
  virtual ~TTestServerCursor() = default;

  // A new object with one reference for the caller.
  static Korrin::IServerCursor* Create(Zantor::Sql::CSQLSession* session);

  HRESULT Fetch(int32_t mode, int32_t max_records, Korrin::IFetchCallback* callback, int32_t direction,
                int64_t* position) override;
  HRESULT LocateBookmark(int32_t mode, int32_t max_records, Korrin::IFetchCallback* callback, int32_t table_count,
                         const Korrin::TSQLBookmarkEntry* tables, int32_t step, int64_t* position) override;
  HRESULT LocateWhere(int32_t mode, int32_t max_records, Korrin::IFetchCallback* callback, int32_t table_count,
                      const Korrin::TSQLBookmarkEntry* tables, const char16_t* condition, int64_t* position) override;

  // Every call answers this result at once when it is negative.
  std::atomic<HRESULT> fail_with{0};
  // Rows carry this many more bookmark tables (copies of the last).
  std::atomic<int32_t> extra_tables{0};
  std::atomic<int> calls{0};

 private:
  // The rows from the one the session stands on, while the callback wants more.
  HRESULT Push(Korrin::IFetchCallback* callback, int32_t step, int64_t* position, Zantor::Sql::CResultColumns columns,
               const Zantor::Sql::TSQLBookmark& bookmark);
  HRESULT PushRow(Korrin::IFetchCallback* callback, Zantor::Sql::CResultColumns columns,
                  const Zantor::Sql::TSQLBookmark& bookmark, bool& stop);

  Zantor::ReferencePointer<Zantor::Sql::CSQLSession> session_;
};
