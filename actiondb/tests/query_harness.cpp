#include "actiondb/tests/query_harness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "actiondb/tab_file.h"
#include "base/multi_lock.h"

using namespace TaviAPI_Namespace;

int64_t Answer::I64(size_t at) const { return int64_t(LeU64(body, at)); }
int32_t Answer::I32(size_t at) const { return int32_t(LeU32(body, at)); }

std::vector<std::string> Answer::Strings(size_t at, int count, size_t* end) const {
  std::vector<std::string> strings;
  for (int i = 0; i < count; ++i) {
    const size_t length = size_t(I32(at));
    strings.emplace_back(body.begin() + long(at) + 4, body.begin() + long(at + 4 + length));
    at += 4 + length;
  }
  if (end != nullptr) *end = at;
  return strings;
}

std::vector<uint8_t> Binary(CTaviMessage* message) {
  std::vector<uint8_t> bytes(20000);
  int32_t error = 0, used = 0;
  EXPECT_TRUE(CTaviMessage::WriteBinary(message, bytes.data(), int32_t(bytes.size()), error, used));
  bytes.resize(size_t(used));
  return bytes;
}

QueryHarness::QueryHarness(int32_t pages) : path_(dir_.File("TaviDB.mdb")) {
  CDB_TabFile file;
  file.Create(path_.c_str(), int64_t(pages) * 0x20000, false);
  Start();
}

void QueryHarness::Restart(const std::function<void(const std::string& path)>& between) {
  list_.reset();
  tables_.reset();
  engine_.reset();
  between(path_);
  Start();
}

void QueryHarness::Start() {
  TDB_EngineSetup setup;
  setup.ServerContext = this;
  setup.ActionCallback = &QueryHarness::Callback;
  setup.Path = path_;
  setup.Resolvers.Context = this;
  setup.Resolvers.Resource = [](void*, uint8_t kind, int32_t id, char* name, char* description, int32_t size) {
    std::snprintf(name, size_t(size), "Res%d-%d", kind, id);
    std::snprintf(description, size_t(size), "resource %d of kind %d", id, kind);
    return true;
  };
  setup.Resolvers.Client = [](void*, int32_t low, int32_t, char* name, char* description, int32_t size) {
    std::snprintf(name, size_t(size), "Client %d", low);
    std::snprintf(description, size_t(size), "operator %d", low);
    return true;
  };
  engine_ = std::make_unique<CDB_Engine>(setup);
  tables_ = std::make_unique<CDB_QueryTables>(engine_->Pool());
  list_ = std::make_unique<CDB_QueryList>(this, &QueryHarness::Callback, tables_.get());
}

QueryHarness::~QueryHarness() {
  list_.reset();
  engine_.reset();
}

void QueryHarness::Callback(void* context, bool answer, const TDB_DataBlock* block) {
  if (!answer || block->Size < 16) return;
  auto* self = static_cast<QueryHarness*>(context);
  std::vector<uint8_t> bytes(block->Data, block->Data + block->Size);
  Answer a;
  a.tag = int64_t(LeU64(bytes, 0));
  a.client = int32_t(LeU32(bytes, 8));
  a.type = int32_t(LeU32(bytes, 12));
  a.body.assign(bytes.begin() + 16, bytes.end());
  std::lock_guard<std::mutex> lock(self->mutex_);
  self->answers_.push_back(std::move(a));
  self->cv_.notify_all();
}

int64_t QueryHarness::LogAction(CTaviMessage* action, const char* text, int64_t alarm, uint8_t kind, int32_t ms,
                                int32_t day) {
  std::vector<uint8_t> bytes = Binary(action);
  action->Release();
  return engine_->LogAction(bytes.data(), int32_t(bytes.size()), TQsmNativeDateTime{ms, day}, text, alarm, kind, 0);
}

int64_t QueryHarness::LogAlarm(int32_t type, int32_t group, const char* text, int32_t ms, int32_t day) {
  return engine_->LogAlarm(TQsmNativeDateTime{ms, day}, type, group, text);
}

void QueryHarness::WaitLogged() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (engine_->Queue().Count() > 0) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline);
    std::this_thread::yield();
  }
  // The log thread takes and writes a request under the exclusive lock.
  CAutoExclusiveLock lock(engine_->Pool().MultiLock());
}

int32_t QueryHarness::SendRaw(const std::vector<uint8_t>& record) {
  return list_->HandleQuery(record.data(), int32_t(record.size()));
}

int32_t QueryHarness::Send(CTaviMessage* message, int64_t tag, int32_t client) {
  std::vector<uint8_t> record(12);
  PutLeU64(record, 0, uint64_t(tag));
  PutLeU32(record, 8, uint32_t(client));
  std::vector<uint8_t> bytes = Binary(message);
  message->Release();
  record.insert(record.end(), bytes.begin(), bytes.end());
  return SendRaw(record);
}

Answer QueryHarness::Next() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!cv_.wait_for(lock, std::chrono::seconds(10), [&] { return !answers_.empty(); })) {
    ADD_FAILURE() << "no answer";
    return Answer{};
  }
  Answer a = std::move(answers_.front());
  answers_.erase(answers_.begin());
  return a;
}

bool QueryHarness::Quiet(int ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  return !cv_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return !answers_.empty(); });
}

int64_t QueryHarness::Create(CTaviMessage* create, int32_t client) {
  const int64_t tag = ++next_tag_;
  EXPECT_EQ(Send(create, tag, client), 0);
  Answer a = Next();
  EXPECT_EQ(a.type, 15);
  EXPECT_EQ(a.tag, tag);
  // The thread lists itself before it answers: the handle is usable now.
  return a.Key();
}
