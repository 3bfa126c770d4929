// Commands that run a statement as a session of a catalogue over the TSV
// tables of a folder: a script of fetches and locates, and all rows.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "compat/clock.h"
#include "framework/base/exception.h"
#include "framework/base/text_convert.h"
#include "framework/probe/probe.h"
#include "platform/dbi/sql/catalog.h"
#include "platform/dbi/sql/select_analysis.h"
#include "platform/dbi/sql/testing/test_abort_handler.h"
#include "platform/dbi/sql/testing/tsv_table.h"
#include "platform/dbi/sql/vocabulary.h"

namespace zantor_probe {

namespace {

namespace sql = Zantor::Sql;

void LoadFolder(sql::CSQLCatalog& catalog, const std::string& folder) {
  std::string error;
  if (!sql::LoadTsvFolder(catalog.Tables(), folder, &error)) {
    std::cerr << error << "\n";
    throw ExitCode(1);
  }
}

void PrintError(const sql::TSqlError& error) {
  std::cout << "error\t" << sql::ErrorClassName(error.error_class) << '\t'
            << sql::TokenDisplayName(error.expected_token) << '\t' << error.position << '\t' << error.text << "\n";
}

std::string RowText(sql::CResultColumns columns) {
  std::string row;
  for (bool first = true; *columns != nullptr; ++columns, first = false) {
    const sql::CResultColumn& column = **columns;
    row += (first ? "" : "\t") + sql::TsvValueText(column.Buffer->FieldData(column.FieldIndex), column.Type);
  }
  return row;
}

sql::CMemoryTable& MemoryTable(sql::CSQLCatalog& catalog, const std::string& name) {
  auto* table = static_cast<sql::CMemoryTable*>(catalog.FindTable(name));
  if (table == nullptr) throw UsageError("no table " + name);
  return *table;
}

// Appends a row given as TAB-separated cells of the table's fields.
void AddRow(sql::CSQLCatalog& catalog, const std::string& table_name, const std::string& cells) {
  sql::CMemoryTable& table = MemoryTable(catalog, table_name);
  std::vector<sql::CMemoryCell> row;
  std::string error;
  if (!sql::ParseTsvRow(table, cells, &row, &error)) throw UsageError(table_name + ": " + error);
  table.AddRow(std::move(row));
}

// The pauses of a waiting fetch: each is printed as "sleep MS" and answered
// by one line of standard input: empty to go on, "add TABLE CELLS..." to add
// a row first, "abort LEVEL". The end of the input requests level 0, so a
// script without answers never waits for ever. Nothing really sleeps.
class ScriptedSleepClock final : public compat::Clock {
 public:
  ScriptedSleepClock(sql::CSQLCatalog& catalog, sql::CTestAbortHandler& abort) : catalog_(catalog), abort_(abort) {}
  uint64_t TickCount64() override { return real_.TickCount64(); }
  std::chrono::system_clock::time_point Now() override { return real_.Now(); }
  void Sleep(uint32_t ms) override {
    std::cout << "sleep\t" << ms << std::endl;
    std::string line;
    if (!std::getline(std::cin, line)) {
      abort_.SetAbortLevel(0);
      return;
    }
    if (line.rfind("add\t", 0) == 0) {
      const size_t table_end = line.find('\t', 4);
      if (table_end == std::string::npos) throw UsageError("add needs a table and cells");
      AddRow(catalog_, line.substr(4, table_end - 4), line.substr(table_end + 1));
    } else if (line.rfind("abort\t", 0) == 0) {
      abort_.SetAbortLevel(static_cast<int32_t>(ToInt(line.substr(6))));
    } else if (!line.empty()) {
      throw UsageError("unknown answer to a pause: " + line);
    }
  }

 private:
  compat::SystemClock real_;
  sql::CSQLCatalog& catalog_;
  sql::CTestAbortHandler& abort_;
};

// Installs the scripted clock for one command.
class ClockOverride {
 public:
  explicit ClockOverride(compat::Clock* clock) { compat::SetClock(clock); }
  ClockOverride(const ClockOverride&) = delete;
  ClockOverride& operator=(const ClockOverride&) = delete;
  ~ClockOverride() { compat::SetClock(nullptr); }
};

sql::TSQLBookmark BookmarkFromHex(const std::string& hex) {
  const std::vector<uint8_t> bytes = FromHex(hex);
  sql::TSQLBookmark bookmark;
  if (bytes.size() > sizeof(bookmark)) throw UsageError("a bookmark has at most 216 bytes");
  std::memcpy(&bookmark, bytes.data(), bytes.size());
  return bookmark;
}

// The session's script. Per step: "step TEXT", then for moves "result 0|1",
// "position N", "found 0|1|-", "row CELLS..." or "norow", the error record
// "error CLASS EXPECTED POSITION TEXT", and "exception TEXT" when the bookmark
// could not be filled. Steps:
//   fetch:MODE:COUNT   locate:MODE:COUNT:HEX (HEX "@": the last bookmark step's)
//   where:MODE:CONDITION   bookmark (prints "bookmark HEX")   abort[:LEVEL]
//   add:TABLE:CELLS (TAB-separated)   delete:TABLE:ROW
void SqlRun(const Args& args) {
  NeedArgs(args, 2);
  sql::CSQLCatalog catalog(u"plxdbi-probe");
  LoadFolder(catalog, args[0]);
  sql::CTestAbortHandler abort;
  ScriptedSleepClock clock(catalog, abort);
  const ClockOverride installed(&clock);
  Zantor::ReferencePointer<sql::CSQLSession> session;
  sql::TSqlError error;
  const bool opened = catalog.OpenSession(args[1].c_str(), session, error);
  std::cout << "open\t" << (opened ? session->Handle : 0) << "\n";
  PrintError(error);
  if (!opened) throw ExitCode(1);

  sql::TSQLBookmark saved;
  for (size_t i = 2; i < args.size(); ++i) {
    const std::string& step = args[i];
    const std::string verb = step.substr(0, step.find(':'));
    std::cout << "step\t" << step << "\n";
    if (verb == "bookmark") {
      session->GetBookmark(saved);
      std::cout << "bookmark\t" << ToHex(reinterpret_cast<const uint8_t*>(&saved), saved.Size()) << "\n";
      continue;
    }
    if (verb == "abort") {
      abort.SetAbortLevel(step == "abort" ? 0 : static_cast<int32_t>(ToInt(SplitStep(step, 2)[1])));
      continue;
    }
    if (verb == "add") {
      const Args parts = SplitStep(step, 3);
      AddRow(catalog, parts[1], parts[2]);
      continue;
    }
    if (verb == "delete") {
      const Args parts = SplitStep(step, 3);
      if (!MemoryTable(catalog, parts[1]).DeleteRow(ToUInt(parts[2]))) throw UsageError("no row " + parts[2]);
      continue;
    }
    error = sql::TSqlError{};
    int64_t position = 0;
    bool found = false;
    bool has_found = true;
    sql::CResultColumns columns = nullptr;
    sql::TSQLBookmark bookmark;
    bool result = false;
    std::string exception;
    try {
      if (verb == "fetch") {
        const Args parts = SplitStep(step, 3);
        int32_t count = static_cast<int32_t>(ToInt(parts[2]));
        has_found = false;
        result = session->Fetch(static_cast<int32_t>(ToInt(parts[1])), count, position, columns, &abort, error,
                                bookmark);
      } else if (verb == "locate") {
        const Args parts = SplitStep(step, 4);
        const sql::TSQLBookmark target = parts[3] == "@" ? saved : BookmarkFromHex(parts[3]);
        result = session->LocateBookmark(static_cast<int32_t>(ToInt(parts[1])), target,
                                         static_cast<int32_t>(ToInt(parts[2])), position, found, columns, &abort,
                                         error, bookmark);
      } else if (verb == "where") {
        const Args parts = SplitStep(step, 3);
        result = catalog.LocateWhere(*session, static_cast<int32_t>(ToInt(parts[1])), parts[2].c_str(), position,
                                     found, columns, &abort, error, bookmark);
      } else {
        throw UsageError("unknown step " + step);
      }
    } catch (const Zantor::ZantorException& e) {
      exception = e.what();
    }
    std::cout << "result\t" << (result ? 1 : 0) << "\nposition\t" << position << "\nfound\t"
              << (has_found ? (found ? "1" : "0") : "-") << "\n";
    if (columns != nullptr) {
      std::cout << "row\t" << RowText(columns) << "\n";
    } else {
      std::cout << "norow\n";
    }
    PrintError(error);
    if (!exception.empty()) std::cout << "exception\t" << exception << "\n";
  }
}

// The rows of a statement as TSV lines, fetched one at a time forward from the
// first row or backward from the last; false with the error record's text.
bool StatementRows(sql::CSQLCatalog& catalog, const std::string& text, bool backward, std::vector<std::string>* rows,
                   std::string* error_text) {
  Zantor::ReferencePointer<sql::CSQLSession> session;
  sql::TSqlError error;
  if (!catalog.OpenSession(text.c_str(), session, error)) {
    *error_text = error.text;
    return false;
  }
  int32_t mode = backward ? sql::CSQLSession::kFetchLast : sql::CSQLSession::kFetchFirst;
  for (;;) {
    int32_t count = backward ? -1 : 1;
    int64_t position = 0;
    sql::CResultColumns columns = nullptr;
    sql::TSQLBookmark bookmark;
    if (!session->Fetch(mode, count, position, columns, nullptr, error, bookmark)) {
      *error_text = error.text;
      return false;
    }
    if (columns == nullptr) return true;
    rows->push_back(RowText(columns));
    mode = sql::CSQLSession::kFetchCurrent;
  }
}

// Every row of the statement as TSV, forward, or with "backward" from the
// last row; a failing compile or fetch prints its error text on stderr (exit
// code 1). With the text "-" the statements come from standard input, one a
// line as "forward TEXT" or "backward TEXT" (TAB-separated), over tables
// loaded once; each answer is "rows N" and its N rows, or "error TEXT".
void SqlRows(const Args& args) {
  NeedArgs(args, 2);
  const bool backward = args.size() > 2 && args[2] == "backward";
  if (args.size() > 3 || (args.size() > 2 && !backward)) throw UsageError("the third argument can only be \"backward\"");
  sql::CSQLCatalog catalog(u"plxdbi-probe");
  LoadFolder(catalog, args[0]);
  std::vector<std::string> rows;
  std::string error;
  if (args[1] != "-") {
    const bool done = StatementRows(catalog, args[1], backward, &rows, &error);
    for (const std::string& row : rows) std::cout << row << '\n';
    if (!done) {
      std::cerr << error << "\n";
      throw ExitCode(1);
    }
    return;
  }
  std::string line;
  while (std::getline(std::cin, line)) {
    const size_t tab = line.find('\t');
    const std::string direction = line.substr(0, tab);
    if (tab == std::string::npos || (direction != "forward" && direction != "backward")) {
      throw UsageError("a statement line is \"forward TEXT\" or \"backward TEXT\"");
    }
    rows.clear();
    if (StatementRows(catalog, line.substr(tab + 1), direction == "backward", &rows, &error)) {
      std::cout << "rows\t" << rows.size() << '\n';
      for (const std::string& row : rows) std::cout << row << '\n';
    } else {
      std::cout << "error\t" << error << '\n';
    }
    std::cout.flush();
  }
}

const Command kCommands[] = {
    {"sql-run", "<folder> <text> <step>...", SqlRun},
    {"sql-rows", "<folder> <text>|- [backward]", SqlRows},
};
const ProbeCommands kRegistered(kCommands);

}  // namespace

}  // namespace zantor_probe
