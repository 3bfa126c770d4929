// Commands of the local SQL engine: the scanner's tokens and clause texts,
// and the test tables of a folder.
#include <iostream>
#include <string>

#include "framework/base/text_convert.h"
#include "framework/probe/probe.h"
#include "platform/dbi/sql/language.h"
#include "platform/dbi/sql/scanner.h"
#include "platform/dbi/sql/table_set.h"
#include "platform/dbi/sql/testing/tsv_table.h"
#include "platform/dbi/sql/vocabulary.h"

namespace zantor_probe {

namespace {

namespace sql = Zantor::Sql;

// One line per token: id, display name, value, start position (TAB-separated);
// then the final status and the five clause texts in brackets.
void SqlTokens(const Args& args) {
  NeedArgs(args, 1);
  const sql::CSQLLanguage language;
  sql::CSQLScanner scanner(language);
  scanner.Init(args[0].c_str());
  sql::CSqlToken token;
  for (;;) {
    scanner.NextToken(token);
    if (token.id == sql::kTokNone) break;
    std::string value;
    if (token.id == sql::kTokIntNumb) {
      value = std::to_string(token.int_value);
    } else if (token.id == sql::kTokStr || token.id == sql::kTokFltNumb) {
      value = Zantor::WideToUtf8(token.text);
    } else if (sql::TokenName(token.id) != nullptr || token.id == sql::kTokIdent) {
      value = token.ident;
    }
    std::cout << token.id << '\t' << sql::TokenDisplayName(token.id) << '\t' << value << '\t'
              << scanner.TokenStart() << "\n";
  }
  std::cout << sql::ErrorClassName(scanner.Status()) << "\n";
  for (int clause = 0; clause < sql::CSQLScanner::kClauseCount; ++clause) {
    std::cout << '[' << scanner.ClauseText(static_cast<sql::CSQLScanner::Clause>(clause)) << "]\n";
  }
}

// Per table of the folder's TSV files, in name order: its name and row count
// (TAB-separated), then one line per field in its header form after a TAB. A
// bad file is named on stderr with its fault (exit code 1).
void SqlTables(const Args& args) {
  NeedArgs(args, 1);
  sql::CSQLTableSet tables;
  std::string error;
  if (!sql::LoadTsvFolder(tables, args[0], &error)) {
    std::cerr << error << "\n";
    throw ExitCode(1);
  }
  for (size_t i = 0; i < tables.TableCount(); ++i) {
    const auto& table = static_cast<const sql::CMemoryTable&>(*tables.Table(i));
    std::cout << table.Name << '\t' << table.RowCount() << "\n";
    for (const auto& field : table.Fields) std::cout << '\t' << sql::TsvFieldHeader(*field) << "\n";
  }
}

const Command kCommands[] = {
    {"sql-tokens", "<text>", SqlTokens},
    {"sql-tables", "<folder>", SqlTables},
};
const ProbeCommands kRegistered(kCommands);

}  // namespace

}  // namespace zantor_probe
