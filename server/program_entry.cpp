#include "server/program_entry.h"

#include <strings.h>

#include <cstdio>

#include "base/debug_out.h"
#include "server/opc_calls.h"
#include "server/routing/kvr_object.h"
#include "server/routing/video_routing.h"
#include "server/server_options.h"

namespace {

void PrintUsage() {
  DebugOutNotice("Using:\n");
  DebugOutNotice("  taviserver parameter\n\n");
  DebugOutNotice("Valid parameters are:\n");
  DebugOutNotice("  INSTALL    - install the server serice\n");
  DebugOutNotice("  START      - start installed service\n");
  DebugOutNotice("  STOP       - stop a running service\n");
  DebugOutNotice("  DEINSTALL  - deinstall service\n");
  DebugOutNotice("  CONSOLE    - run the server in console\n");
}

// The routing lets go of the last setup's resources; the routing library hears
// that the process ends.
void EndRouting() {
  ServerVideoRouting().Clear();
  ServerKVR().Done();
}

void AllLevelsToConsole() { SetDebugOutputDestination(0, DEBUGOUT_DEST_CONSOLE); }

// Runs a host command that reports success and failure texts.
void RunReported(TaviServerService& service, const char* command, const char* success, const char* failure) {
  const int32_t result = service.Run(command);
  if (result == SERVICE_RESULT_OK) {
    DebugOutNotice("%s", success);
  } else {
    DebugOutError(failure, ServiceResultText(result));
  }
}

}  // namespace

int TaviServerMain(int argc, char** argv, TServerObjectFactory factory, TPipeThreadFactory pipe_factory) {
  TaviServerService service(std::move(factory), std::move(pipe_factory));
  if (argc < 2) {
    // No window system here: the message box goes to standard error.
    fputs("Halcyra SERVER\n", stderr);
    fputs("HALCYRA SERVER can\xC2\xB4t be started from console window\nPlease read the manual how to install/start "
          "the HALCYRA SERVER \n",
          stderr);
    fflush(stderr);
    return -1;
  }
  if (argc > 2) {
    AllLevelsToConsole();
    PrintUsage();
    return -2;
  }
  service.SetOutputEnabled(true);
  const char* word = argv[1];
  if (strcasecmp(word, "CONSOLE") == 0) {
    CallOPCPrepareConsoleMode();
    ServerKVR();
    const int32_t result = service.Run("CONSOLE");
    if (result != SERVICE_RESULT_OK) {
      AllLevelsToConsole();
      DebugOutError("Cannot start server in console (reason: %s)\n", ServiceResultText(result));
    }
    EndRouting();
    if (g_DatabaseNotClosedCleanly.load()) return kExitDatabaseNotClosed;
  } else if (strcasecmp(word, "SERVICE") == 0) {
    ServerKVR();
    const int32_t result = service.Run("SERVICE");
    if (result != SERVICE_RESULT_OK) {
      DebugOutError("Cannot run server as service (reason: %s)\n", ServiceResultText(result));
    }
    EndRouting();
    if (g_DatabaseNotClosedCleanly.load()) return kExitDatabaseNotClosed;
  } else if (strcasecmp(word, "INSTALL") == 0) {
    AllLevelsToConsole();
    CallOPCRegisterServer(argv[0]);
    RunReported(service, "INSTALL", "Server service installed successfully\n",
                "Install server as service failed (reason: %s)\n");
  } else if (strcasecmp(word, "START") == 0) {
    AllLevelsToConsole();
    RunReported(service, "START", "Server service started successfully\n",
                "Start server as service failed (reason: %s)\n");
  } else if (strcasecmp(word, "STOP") == 0) {
    AllLevelsToConsole();
    RunReported(service, "STOP", "Server service stopped successfully\n",
                "Stop server as service failed (reason: %s)\n");
  } else if (strcasecmp(word, "DEINSTALL") == 0) {
    AllLevelsToConsole();
    CallOPCUnregisterServer(argv[0]);
    RunReported(service, "DEINSTALL", "Server service deinstalled successfully\n",
                "Deinstall server service failed (reason: %s)\n");
  } else {
    AllLevelsToConsole();
    DebugOutError("Don't understand '%s' parameter\n\n", word);
    PrintUsage();
  }
  return 0;
}
