#include "platform/dbi/probe/local_device_probe.h"

#include <iostream>
#include <vector>

#include "framework/base/exception.h"
#include "platform/dbi/server/plx_server.h"
#include "platform/dbi/sql/catalog.h"
#include "platform/dbi/sql/select_analysis.h"
#include "platform/dbi/sql/testing/test_abort_handler.h"

namespace zantor_probe {

namespace sql = Zantor::Sql;

TProbeConnectThread::TProbeConnectThread(int64_t stop_after)
    : TCustomConnectThread("backup-probe"), stop_after_(stop_after) {
  if (stop_after_ == 0) StopEvent().Set();
}

void TProbeConnectThread::SetProgressPosition(uint64_t position) {
  TCustomConnectThread::SetProgressPosition(position);
  if (++reports_ == stop_after_) StopEvent().Set();
}

void TProbeConnectThread::SetProgressComplete() {
  TCustomConnectThread::SetProgressComplete();
  completed_ = true;
}

void PrintOpenReport(int32_t result, const TProbeConnectThread& thread, const TBackupSummary& summary) {
  std::cout << "result " << result << "\n";
  std::cout << "progress-reports " << thread.reports_ << " complete " << (thread.completed_ ? 1 : 0) << "\n";
  std::cout << "counts";
  for (uint64_t c : summary.RecordCounts) std::cout << " " << c;
  std::cout << "\n";
  const std::pair<const char*, const TDBIRangeAccumulator*> spans[] = {
      {"Samples", &summary.Samples}, {"Events", &summary.Events},
      {"EventData", &summary.EventData}, {"VCAData", &summary.VCAData}};
  for (const auto& [name, span] : spans) {
    std::cout << "span " << name;
    for (uint64_t v : span->Values) std::cout << " " << v;
    std::cout << "\n";
  }
}

TLocalFileArgs OpenLocalFileArgs(const Args& args) {
  NeedArgs(args, 1);
  TLocalFileArgs parsed;
  std::vector<uint8_t> key;
  bool have_key = false, key_text = false;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--key" && i + 1 < args.size()) {
      key = FromHex(args[++i]);
      have_key = true;
    } else if (args[i] == "--key-text" && i + 1 < args.size()) {
      const std::string& text = args[++i];
      key.assign(text.begin(), text.end());
      key.push_back(0);
      have_key = key_text = true;
    } else {
      parsed.rest.push_back(args[i]);
    }
  }
  parsed.stream = new Zantor::THugeFileStream();
  parsed.stream->SetFileName(std::u16string(args[0].begin(), args[0].end()));
  if (parsed.stream->Open(Zantor::kGenericRead, Zantor::kFileShareRead, Zantor::kOpenExisting, 0) != 0) {
    std::cout << "cannot open " << args[0] << "\n";
    throw ExitCode(1);
  }
  if (have_key) parsed.decrypter = new TDBIDecrypter(key.data(), key_text ? 0 : uint32_t(key.size()));
  return parsed;
}

TLocalQueryArgs ParseLocalQueryArgs(const Args& rest) {
  TLocalQueryArgs query;
  for (size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] == "--abort-after" && i + 1 < rest.size()) {
      query.abort_after = int64_t(ToUInt(rest[++i]));
    } else if (rest[i] == "--backward") {
      query.backward = true;
    } else if (rest[i] == "--count-only") {
      query.count_only = true;
    } else if (rest[i] == "--stop-after" && i + 1 < rest.size()) {
      query.stop_after = int64_t(ToUInt(rest[++i]));
    } else if (query.statement.empty() && rest[i].rfind("--", 0) != 0) {
      query.statement = rest[i];
    } else {
      throw UsageError("unknown option " + rest[i]);
    }
  }
  if (query.statement.empty()) throw UsageError("no statement");
  return query;
}

namespace {

// Requests the engine's abort once `after` rows were delivered (-1: never; 0:
// before the first).
class TRowCountAbort : public sql::CTestAbortHandler {
 public:
  explicit TRowCountAbort(int64_t after) : after_(after) {
    if (after_ == 0) SetAbortLevel(0);
  }
  void Delivered() {
    if (++rows_ == after_) SetAbortLevel(0);
  }
  int64_t Rows() const { return rows_; }

 private:
  int64_t after_;
  int64_t rows_ = 0;
};

}  // namespace

bool RunLocalQuery(sql::CSQLCatalog& catalog, const TLocalQueryArgs& query, const TCellText& cell) {
  TRowCountAbort abort(query.abort_after);
  try {
    Zantor::ReferencePointer<sql::CSQLSession> session;
    sql::TSqlError error;
    if (!catalog.OpenSession(query.statement.c_str(), session, error)) {
      std::cout << "# error compile " << error.text << "\n";
      return false;
    }
    const sql::CSelectAnalysis& analysis = session->Statement.Analysis;
    for (size_t i = 0; i < analysis.ResultColumnCount(); ++i) {
      std::cout << (i ? "\t" : "") << analysis.ResultColumns()[i]->FieldName;
    }
    std::cout << "\n";
    int32_t mode = query.backward ? sql::CSQLSession::kFetchLast : sql::CSQLSession::kFetchFirst;
    for (;;) {
      int32_t count = query.backward ? -1 : 1;
      int64_t position = 0;
      sql::CResultColumns columns = nullptr;
      sql::TSQLBookmark bookmark;
      if (!session->Fetch(mode, count, position, columns, &abort, error, bookmark)) {
        std::cout << "# error fetch " << error.text << "\n";
        return false;
      }
      if (columns == nullptr) {
        std::cout << (abort.Requested() >= 0 ? "# aborted " : "# end ") << abort.Rows() << "\n";
        return true;
      }
      if (!query.count_only) {
        std::string row;
        for (bool first = true; *columns != nullptr; ++columns, first = false) {
          row += (first ? "" : "\t") + cell(**columns);
        }
        std::cout << row << "\n";
      }
      abort.Delivered();
      mode = sql::CSQLSession::kFetchCurrent;
    }
  } catch (const Zantor::ZantorException& e) {
    std::cout << "# error " << e.ClassValue() << " " << e.ErrorCode() << " " << e.Message() << "\n";
    return false;
  }
}

}  // namespace zantor_probe
