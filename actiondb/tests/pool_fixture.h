// A database file with an open table pool, the messages the pool hands back and
// helpers that build actions in their binary form.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "actiondb/log_queue.h"
#include "actiondb/tab_pool.h"
#include "test_support.h"

namespace TaviAPI_Namespace {
class CAction;
}

// Collects what the engine hands the host: "<action name> <text>" per message.
struct MessageLog {
  static void Callback(void* context, bool answer, const TDB_DataBlock* block);
  std::vector<std::string> Lines() const;
  size_t Count(const std::string& prefix) const;

  mutable std::mutex lock;
  std::vector<std::string> lines;
  // Runs in the callback, on the thread that sends, before the line is kept.
  std::function<void()> on_message;
};

// Resolvers that name everything "<what> <id>" and count their calls; a
// resolver fails for ids listed in refuse.
struct Names {
  static TDB_Resolvers Resolvers(Names* names);
  int calls = 0;
  std::string long_name;  // used for resource id 999 when not empty
  std::vector<int64_t> refuse;
};

// The binary form of action (released here) with the sender.
std::vector<uint8_t> ActionBytes(TaviAPI_Namespace::CAction* action, int64_t sender = 0);
// A switch of video output output by sender: a monitor group and a client to describe.
std::vector<uint8_t> SwitchBytes(int32_t output, int64_t sender);
// An action without sender, event and video output.
std::vector<uint8_t> PlainBytes();

class PoolTest : public ::testing::Test {
 protected:
  // A new file of pages pages, then the pool over it.
  void Open(int32_t pages = 64, bool ring = false);
  // Closes the pool (writing everything back) and opens it again.
  void Reopen();
  void Close() { pool.reset(); }

  TempDir dir;
  std::string path;
  MessageLog messages;
  Names names;
  CDB_LogQueue queue;
  TDB_Env* env = TDB_Env::Default();  // set before Open
  std::unique_ptr<CDB_TabPool> pool;
};
