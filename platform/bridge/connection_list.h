#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "framework/base/critical_section.h"
#include "framework/base/reference.h"
#include "platform/bridge/TaviPlavik.h"
#include "platform/bridge/bridge_context.h"
#include "platform/bridge/connection_thread.h"
#include "platform/bridge/text_compare.h"

namespace Plx {

// The running connections by alias (compared without regard to case) under
// one lock.
class ConnectionList {
 public:
  using Map = std::map<std::string, Zantor::ReferencePointer<TTaviPlavikConnectionThread>, NoCaseLess>;

  // stop_wait_ms: how long a stop waits for a connection thread to end.
  ConnectionList(std::shared_ptr<BridgeContext> context, uint32_t stop_wait_ms);
  ~ConnectionList();

  // Merges the records into the running connections (count 0: every one
  // stops). A failed comparison raises and ends the merge where it is.
  void Merge(const TTaviPlavikServer* records, int32_t count);
  // The action to the connection of the alias (an unknown one: to none), or
  // with a null or empty alias to every connection in map order. Only ready
  // connections are visited; a failure at one is logged and, without an
  // alias, the next one follows.
  void Distribute(const char* alias, const void* buffer, int32_t size);
  // Stops every connection (the list's unload).
  void Shutdown();

  // The connection of the alias, null when there is none.
  Zantor::ReferencePointer<TTaviPlavikConnectionThread> Find(const std::string& alias);
  size_t Count();

 private:
  // Stops the entry's connection, releases it and erases the entry; the entry after it.
  Map::iterator Stop(Map::iterator entry);
  static void SendTo(const Map::value_type& entry, const void* buffer, int32_t size);

  std::shared_ptr<BridgeContext> context_;
  const uint32_t stop_wait_ms_;
  Zantor::CriticalSection lock_{1000};
  Map map_;
};

}  // namespace Plx
