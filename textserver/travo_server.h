#pragma once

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
  // Stops the listener, which stops every client, and waits for it.
  void CloseListener();

  void* user = nullptr;
  ActionCallback callback = nullptr;
  ActionServerSettings settings;

 private:
  Zantor::ReferencePointer<ActionServerTCPHandlerList> handlers_;
  Zantor::ReferencePointer<ActionServerTCPListener> listener_;
};

// The process-wide reference; the library's four entries work on it.
void Initialize(void* user, ActionCallback callback);
void NewSettings(const ActionServerSettingsRecord& record);
void DistributeAction(const char* text, int32_t length, int32_t origin);
void Destroy();

}  // namespace travo
