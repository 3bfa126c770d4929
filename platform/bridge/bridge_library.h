#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/bridge/TaviPlavik.h"
#include "platform/bridge/bridge_context.h"
#include "platform/bridge/connection_list.h"

namespace Plx {

struct BridgeSettings {
  uint32_t pass_interval_ms = 30000;
  uint32_t stop_wait_ms = 5000;
};

// What the library's exports work on: the callback table, the connections
// and the password encoder, over one table of platform calls. Going, it
// switches the callbacks off and stops every connection.
class BridgeLibrary {
 public:
  // local_host_name: the stamp of the loop guard; empty for this host's name.
  explicit BridgeLibrary(const PlatformCalls& calls, BridgeSettings settings = {},
                         const std::u16string& local_host_name = {});
  ~BridgeLibrary();
  BridgeLibrary(const BridgeLibrary&) = delete;
  BridgeLibrary& operator=(const BridgeLibrary&) = delete;

  // The bodies of the exports that can fail: false after one ERROR line.
  bool SetConnectionList(const TTaviPlavikServer* servers, int32_t count);
  bool DistributeAction(const char* alias, const void* buffer, int32_t size);
  bool EncodePass(const char* plain, char* out, int32_t out_size);

  CallbackTable& Callbacks() { return context_->callbacks; }
  ConnectionList& Connections() { return *connections_; }

 private:
  std::shared_ptr<BridgeContext> context_;
  std::unique_ptr<ConnectionList> connections_;
};

}  // namespace Plx
