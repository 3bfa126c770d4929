#include <gtest/gtest.h>

#include "pool_fixture.h"

#include <algorithm>
#include <cstdio>

#include "messages/action.h"
#include "messages/actions/act_system.h"
#include "messages/actions/act_video.h"

using namespace TaviAPI_Namespace;

void MessageLog::Callback(void* context, bool answer, const TDB_DataBlock* block) {
  auto* log = static_cast<MessageLog*>(context);
  int32_t error = 0, used = 0;
  CTaviMessage* message = CTaviMessage::CreateFromBinary(block->Data, block->Size, error, used);
  auto* action = dynamic_cast<CAction*>(message);
  std::string line = answer ? "answer"
                     : action ? std::string(action->GetName()) + " " + (action->GetText() ? action->GetText() : "")
                              : "unreadable";
  if (message) message->Release();
  if (log->on_message) log->on_message();
  std::lock_guard<std::mutex> guard(log->lock);
  log->lines.push_back(line);
}

std::vector<std::string> MessageLog::Lines() const {
  std::lock_guard<std::mutex> guard(lock);
  return lines;
}

size_t MessageLog::Count(const std::string& prefix) const {
  std::lock_guard<std::mutex> guard(lock);
  return size_t(std::count_if(lines.begin(), lines.end(),
                              [&](const std::string& l) { return l.compare(0, prefix.size(), prefix) == 0; }));
}

namespace {
bool Fill(Names* names, int64_t id, const char* what, char* name, char* description, int32_t size) {
  ++names->calls;
  if (std::find(names->refuse.begin(), names->refuse.end(), id) != names->refuse.end()) return false;
  if (id == 999 && !names->long_name.empty()) {
    std::snprintf(name, size_t(size), "%s", names->long_name.c_str());
  } else {
    std::snprintf(name, size_t(size), "%s %lld", what, static_cast<long long>(id));
  }
  std::snprintf(description, size_t(size), "about %s %lld", what, static_cast<long long>(id));
  return true;
}
}  // namespace

TDB_Resolvers Names::Resolvers(Names* names) {
  TDB_Resolvers r;
  r.Context = names;
  r.Resource = [](void* c, uint8_t, int32_t id, char* n, char* d, int32_t s) {
    return Fill(static_cast<Names*>(c), id, "resource", n, d, s);
  };
  r.Client = [](void* c, int32_t low, int32_t high, char* n, char* d, int32_t s) {
    return Fill(static_cast<Names*>(c), int64_t(uint64_t(uint32_t(low)) | uint64_t(uint32_t(high)) << 32), "client",
                n, d, s);
  };
  r.EventType = [](void* c, int32_t id, char* n, char* d, int32_t s) {
    return Fill(static_cast<Names*>(c), id, "event", n, d, s);
  };
  return r;
}

std::vector<uint8_t> ActionBytes(CAction* action, int64_t sender) {
  action->SetSender(sender);
  std::vector<uint8_t> bytes(4096);
  int32_t error = 0, used = 0;
  bool ok = CTaviMessage::WriteBinary(action, bytes.data(), int32_t(bytes.size()), error, used);
  action->Release();
  EXPECT_TRUE(ok);
  bytes.resize(size_t(used));
  return bytes;
}

std::vector<uint8_t> SwitchBytes(int32_t output, int64_t sender) {
  return ActionBytes(new CActCrossSwitch(3, output, 0), sender);
}

std::vector<uint8_t> PlainBytes() { return ActionBytes(new CActActionDataCorrupt()); }

void PoolTest::Open(int32_t pages, bool ring) {
  pool.reset();
  path = dir.File("TaviDB.mdb");
  std::remove(path.c_str());
  CDB_TabFile().Create(path.c_str(), int64_t(pages) * 0x20000, ring);
  Reopen();
}

void PoolTest::Reopen() {
  pool.reset();
  pool = std::make_unique<CDB_TabPool>(&messages, MessageLog::Callback, Names::Resolvers(&names), path.c_str(),
                                       queue, env);
}
