#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/base/reference.h"
#include "textserver/TRAVO.h"
#include "textserver/action_server_listener.h"
#include "textserver/action_server_settings.h"

// The process-wide server object: current settings, the roster of text
// clients and, while TCP is enabled, the listener.

namespace travo {

class TTravo : public Zantor::ReferenceBaseClass<> {
 public:
  TTravo(void* user, ActionCallback callback);
  ~TTravo() override;

  // Takes the record; restarts the listener when a text, the port or a flag changed.
  void NewSettings(const ActionServerSettingsRecord& record);
  // Copies the text for the clients; nothing is made while there is none.
  void DistributeAction(std::string_view action);
  // Without a lock: a client connected now would be sent a distributed action
  // (TCP enabled, actions sent to clients, a client registered).
  bool TakesActions() const {
    return sends_actions_.load(std::memory_order_acquire) && handlers_->HasHandlers();
  }
  // Stops the listener, which stops every client, and waits for it.
  void CloseListener();

  void* user = nullptr;
  ActionCallback callback = nullptr;
  ActionServerSettings settings;

 private:
  Zantor::ReferencePointer<ActionServerTCPHandlerList> handlers_;
  Zantor::ReferencePointer<ActionServerTCPListener> listener_;
  std::atomic<bool> sends_actions_{false};  // TCPEnabled and SendAllActions of the settings
};

// The process-wide reference; the library's four entries work on it.
void Initialize(void* user, ActionCallback callback);
void NewSettings(const ActionServerSettingsRecord& record);
void DistributeAction(const char* text, int32_t length, int32_t origin);
void Destroy();
// Whether DistributeAction with this origin would reach anyone: a text client
// that is sent actions, or (origin 0) a gate that takes texts.
bool TakesActions(int32_t origin);

}  // namespace travo
