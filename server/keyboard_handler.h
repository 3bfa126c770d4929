// The console keyboard commands: single key presses manage the action
// database, print diagnostic tables and the version, and quit the server.
// Keys come from the terminal in raw mode, or from a pipe when standard input
// is not a terminal (an ended pipe gives no more keys).
#pragma once

#include <cstdint>
#include <functional>

#include "base/thread.h"
#include "compat/event.h"

class CTaviServer;

struct TKeyboardContext {
  compat::Event* stop_event = nullptr;  // the service's stop event
  int input_fd = 0;
  std::function<void()> request_stop;   // the service's Stop
  std::function<CTaviServer*()> server;  // the server object (may be null)
};

// The keyboard loop; returns 0 when the stop event was signalled or Q confirmed.
int KeybHandlerFunc(TKeyboardContext& context);
// The version lines.
void PrintVersion();

// The keyboard loop on a thread of its own. Ends by itself on the stop event.
class CKeyboardThread : public CThread {
 public:
  explicit CKeyboardThread(TKeyboardContext context) : CThread(true), m_context(std::move(context)) {}
  const char* GetTypeName() const override { return "CKeyboardThread"; }

 protected:
  void Execute() override;

 private:
  TKeyboardContext m_context;
};
