// TaviServer: the server program.

#include "compat/service.h"
#include "server/event_log.h"
#include "server/pipe/server_pipe_thread.h"
#include "server/program_entry.h"

// The process-wide event log, there from program load to unload.
TWindowsEventLog g_EventLog("TaviServer");

int main(int argc, char** argv) {
  // Stop signals go to the service host's watcher thread only.
  compat::BlockControlSignals();
  return TaviServerMain(argc, argv, DefaultServerObjectFactory(), StartServerPipeThread);
}
