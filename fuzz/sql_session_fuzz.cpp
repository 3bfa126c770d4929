// A session of a catalogue moved by a caller's condition texts and bookmark
// blocks. Input: byte 0 picks the base statement, bytes 1 to 16 are eight
// moves of two bytes (the kind; the mode in the low 3 bits and the signed
// count in the high 5 bits), then the condition text up to a line feed, and
// the rest is a bookmark block (at most 216 bytes, zero-filled). Every move
// ends with NoErr exactly when it answers true, stands on a row exactly when
// it hands out columns, and keeps the position at -1, -2 or 0; filtered
// sessions compile or report an error.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "compat/clock.h"
#include "platform/dbi/sql/catalog.h"
#include "platform/dbi/sql/testing/test_abort_handler.h"
#include "platform/dbi/sql/testing/tsv_table.h"
#include "platform/dbi/sql/vocabulary.h"

namespace sql = Zantor::Sql;

namespace {

void AddTable(sql::CSQLCatalog& catalog, const char* name, const char* text) {
  sql::TTsvTable table;
  std::string error;
  if (!sql::ParseTsvTable(text, &table, &error)) abort();
  sql::RegisterTsvTable(catalog.Tables(), name, std::move(table));
}

// A waiting fetch's pause requests an abort instead of sleeping.
class AbortingClock final : public compat::Clock {
 public:
  uint64_t TickCount64() override { return 0; }
  std::chrono::system_clock::time_point Now() override { return {}; }
  void Sleep(uint32_t) override {
    if (abort != nullptr) abort->SetAbortLevel(0);
  }
  sql::CTestAbortHandler* abort = nullptr;
};

const char* const kStatements[] = {
    "SELECT * FROM T",
    "SELECT T.ID, U.N FROM T LEFT JOIN U ON U.UID = T.F WHERE T.G > 1 ORDER BY T.ID WITH T.ID >= 1",
    "NOTOPT SELECT ID, S FROM T WHERE S LIKE \"a*\" WITH T.G IN (2, 30)",
    "SELECT T.ID, W.WID FROM T, W WHERE T.ID = W.X",
};

void CheckMove(bool result, const sql::TSqlError& error, int64_t position, sql::CResultColumns columns,
               const bool* found) {
  if (result != (error.error_class == sql::kErrNoErr)) abort();
  if (position != 0 && position != sql::kBeforeFirst && position != sql::kAfterLast) abort();
  if (result && (columns != nullptr) != (position == 0)) abort();
  if (found != nullptr && *found && columns == nullptr) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static AbortingClock clock;
  static bool installed = (compat::SetClock(&clock), true);
  (void)installed;
  constexpr size_t kMoves = 8;
  constexpr size_t kHead = 1 + 2 * kMoves;
  if (size < kHead) return 0;
  sql::CSQLCatalog catalog(nullptr);
  AddTable(catalog, "T", "ID:INT64:key\tF:INT64\tG:UINT8\tS:STRING\n1\t7\t2\ta\n2\t\\N\t30\tab\n3\t8\t1\tb\n");
  AddTable(catalog, "U", "UID:INT64:key\tN:STRING\n7\tx\n8\ty\n");
  AddTable(catalog, "W", "WID:INT64:key\tX:INT64\n1\t1\n2\t3\n");
  Zantor::ReferencePointer<sql::CSQLSession> session;
  sql::TSqlError error;
  if (!catalog.OpenSession(kStatements[data[0] % 4], session, error)) abort();

  const char* rest = reinterpret_cast<const char*>(data + kHead);
  const size_t rest_size = size - kHead;
  const char* line_end = static_cast<const char*>(std::memchr(rest, '\n', rest_size));
  const size_t condition_size = line_end == nullptr ? rest_size : static_cast<size_t>(line_end - rest);
  const std::string condition(rest, condition_size);
  sql::TSQLBookmark given;
  if (line_end != nullptr) {
    const size_t bookmark_size = rest_size - condition_size - 1;
    std::memcpy(&given, line_end + 1, bookmark_size < sizeof(given) ? bookmark_size : sizeof(given));
  }

  sql::CTestAbortHandler abort_handler;
  clock.abort = &abort_handler;
  sql::TSQLBookmark own;
  for (size_t i = 0; i < kMoves; ++i) {
    const uint8_t move = data[1 + 2 * i];
    const int32_t mode = data[2 + 2 * i] & 7;
    int32_t count = static_cast<int8_t>(data[2 + 2 * i]) >> 3;
    int64_t position = 0;
    bool found = false;
    sql::CResultColumns columns = nullptr;
    sql::TSQLBookmark bookmark;
    error = sql::TSqlError{};
    bool result = false;
    switch (move & 7) {
      case 0:
        result = session->Fetch(mode, count, position, columns, &abort_handler, error, bookmark);
        CheckMove(result, error, position, columns, nullptr);
        break;
      case 1:
        result = session->LocateBookmark(mode, given, count, position, found, columns, &abort_handler, error,
                                         bookmark);
        CheckMove(result, error, position, columns, &found);
        break;
      case 2:
        session->GetBookmark(own);
        break;
      case 3:
        result = session->LocateBookmark(mode, own, count, position, found, columns, &abort_handler, error,
                                         bookmark);
        CheckMove(result, error, position, columns, &found);
        break;
      case 4:
      case 5:
        result = catalog.LocateWhere(*session, mode, condition.c_str(), position, found, columns,
                                     &abort_handler, error, bookmark, (move & 7) == 5 ? &given : nullptr);
        if (result != (error.error_class == sql::kErrNoErr)) abort();
        if (found && columns == nullptr) abort();
        break;
      case 6: {
        Zantor::ReferencePointer<sql::CSQLSession> filtered = session;
        result = catalog.OpenFilteredSession(filtered, condition.c_str(), *session, error);
        if (result != (error.error_class == sql::kErrNoErr) || (filtered == session) == result) abort();
        if (result && mode != 0) session = filtered;
        break;
      }
      default:
        abort_handler.SetAbortLevel(0);
        break;
    }
  }
  clock.abort = nullptr;
  return 0;
}
