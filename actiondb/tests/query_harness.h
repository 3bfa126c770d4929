// A running engine on a temporary database with a query list whose answers are
// collected: the fixture of the query tests. Resources are named "Res<kind>-<id>"
// ("resource <id> of kind <kind>"), clients "Client <id>" ("operator <id>").
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "actiondb/db_engine.h"
#include "actiondb/query_list.h"
#include "actiondb/query_tables.h"
#include "actiondb/tests/test_support.h"
#include "messages/tavi_message.h"

// One answer record as the callback saw it.
struct Answer {
  int64_t tag = 0;
  int32_t client = 0;
  int32_t type = 0;
  std::vector<uint8_t> body;  // behind the answer type

  int64_t I64(size_t at) const;
  int32_t I32(size_t at) const;
  // The entries' key, the error answer's code, the handle answer's handle.
  int64_t Key() const { return I64(0); }
  int32_t Code() const { return I32(0); }
  // count strings (int32 length, bytes) from at; *end behind the last.
  std::vector<std::string> Strings(size_t at, int count, size_t* end = nullptr) const;
};

class QueryHarness {
 public:
  // A fresh database of pages x 128 KiB pages.
  explicit QueryHarness(int32_t pages = 64);
  ~QueryHarness();

  // Logging through the engine; waits for nothing (see WaitLogged).
  int64_t LogAction(TaviAPI_Namespace::CTaviMessage* action, const char* text, int64_t alarm = 0, uint8_t kind = 0,
                    int32_t ms = 1000, int32_t day = 739000);
  int64_t LogAlarm(int32_t type, int32_t group, const char* text, int32_t ms = 1000, int32_t day = 739000);
  // Until the log thread has written every queued request.
  void WaitLogged();

  // Stops the engine, runs between on the closed file, starts it again.
  void Restart(const std::function<void(const std::string& path)>& between);

  // Sends message (released here) as client with the tag; the list's result.
  int32_t Send(TaviAPI_Namespace::CTaviMessage* message, int64_t tag, int32_t client = 7);
  int32_t SendRaw(const std::vector<uint8_t>& record);
  // The next answer (fails the test after 10 s without one).
  Answer Next();
  // True when no answer arrives within ms.
  bool Quiet(int ms);
  // Creates a query of the given create message; its handle.
  int64_t Create(TaviAPI_Namespace::CTaviMessage* create, int32_t client = 7);

  CDB_Engine& Engine() { return *engine_; }
  CDB_QueryList& List() { return *list_; }
  CDB_QueryTables& Tables() { return *tables_; }

 private:
  static void Callback(void* context, bool answer, const TDB_DataBlock* block);

  void Start();

  TempDir dir_;
  std::string path_;
  std::unique_ptr<CDB_Engine> engine_;
  std::unique_ptr<CDB_QueryTables> tables_;
  std::unique_ptr<CDB_QueryList> list_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<Answer> answers_;
  int64_t next_tag_ = 1000;
};

// Binary form of a message.
std::vector<uint8_t> Binary(TaviAPI_Namespace::CTaviMessage* message);
