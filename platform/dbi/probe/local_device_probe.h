#pragma once

// What the probe's commands over local devices (backup files, recorder cards)
// share: the file and key options, a counting connect thread and the query
// loop over a catalogue's tables.

#include <cstdint>
#include <functional>
#include <string>

#include "framework/base/huge_stream.h"
#include "framework/base/reference.h"
#include "framework/probe/probe.h"
#include "platform/dbi/backup/backup_reader.h"
#include "platform/dbi/backup/decrypter.h"
#include "platform/dbi/server/connect_thread.h"

namespace Zantor::Sql {
class CSQLCatalog;
struct CResultColumn;
}  // namespace Zantor::Sql

namespace zantor_probe {

// A connect thread that is never started: it counts the progress reports and
// signals its stop event once `stop_after` of them were made (0: at once).
class TProbeConnectThread : public TCustomConnectThread {
 public:
  explicit TProbeConnectThread(int64_t stop_after);
  void Execute() override {}
  void Abort() override {}
  void SetProgressPosition(uint64_t position) override;
  void SetProgressComplete() override;
  int64_t reports_ = 0;
  bool completed_ = false;

 private:
  int64_t stop_after_;
};

// FILE first, then --key HEX or --key-text TEXT; the other options and
// arguments are left in `rest`.
struct TLocalFileArgs {
  Zantor::ReferencePointer<Zantor::THugeFileStream> stream;
  Zantor::ReferencePointer<TDBIDecrypter> decrypter;
  Args rest;
};
TLocalFileArgs OpenLocalFileArgs(const Args& args);

// The query options: the statement, --abort-after ROWS, --backward,
// --count-only and --stop-after N (-1: not given); unknown options raise.
struct TLocalQueryArgs {
  std::string statement;
  int64_t abort_after = -1;
  bool backward = false;
  bool count_only = false;
  int64_t stop_after = -1;
};
TLocalQueryArgs ParseLocalQueryArgs(const Args& rest);

// "result R", "progress-reports N complete C", "counts ..." of the summary
// and "span TABLE ..." of its four time spans.
void PrintOpenReport(int32_t result, const TProbeConnectThread& thread, const TBackupSummary& summary);

using TCellText = std::function<std::string(const Zantor::Sql::CResultColumn& column)>;
// Runs the statement over the catalogue and prints the result column names,
// every row as TSV (none with count_only) and "# end ROWS", "# aborted ROWS"
// after the requested abort or "# error ..."; false after an error.
bool RunLocalQuery(Zantor::Sql::CSQLCatalog& catalog, const TLocalQueryArgs& query, const TCellText& cell);

}  // namespace zantor_probe
