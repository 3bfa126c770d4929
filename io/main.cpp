// TaviIO: the I/O device program.

#include <strings.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "base/debug_out.h"
#include "compat/service.h"
#include "io/proc_api.h"
#include "io/tavi_io.h"

namespace {

constexpr const char* kWords[] = {"CONSOLE", "SERVICE", "INSTALL", "DEINSTALL", "START", "STOP"};
constexpr const char* kUsageTail = " [server=Servername] [name=Clientname]";

// Ignores case, as the comparisons in main do.
bool IsCommandWord(const char* word) {
  for (const char* known : kWords)
    if (strcasecmp(word, known) == 0) return true;
  return false;
}

void PrintUsage(const char* program) {
  std::printf(" usage: %s INSTALL%s\n", program, kUsageTail);
  for (const char* word : {"DEINSTALL", "START", "STOP", "SERVICE", "CONSOLE"})
    std::printf("        %s %s%s\n", program, word, kUsageTail);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  compat::BlockControlSignals();
  // Switches on the low eight level bits except the general one.
  DebugOutLevelMask = ~DEBUGOUT_LEVEL_GENERAL & 0xFF;
  std::string server;
  std::string client;
  for (int i = 1; i < argc; ++i) {
    // Prefixes match in any case and the rest is taken as it stands: "server=alpha" gives "alpha".
    // If an option is repeated, the last one wins.
    if (strncasecmp(argv[i], "SERVER=", 7) == 0) server = argv[i] + 7;
    if (strncasecmp(argv[i], "NAME=", 5) == 0) client = argv[i] + 5;
  }
  const char* program = argc > 0 ? argv[0] : "TaviIO";
  // argc is tested first, since argv[1] may be read only when an argument exists.
  if (argc < 2 || !IsCommandWord(argv[1])) {
    PrintUsage(program);
    // Keeps the usage text visible for a while if the window closes with the program.
    std::this_thread::sleep_for(std::chrono::seconds(5));
    return 1;
  }
  CTaviIO service(server, client);
  service.SetOutputEnabled(true);
  // Only the console run loads the API here and ends with 1 when that fails; other words go
  // straight to Run.
  if (strcasecmp(argv[1], "CONSOLE") == 0) {
    SetDebugOutputDestination(0, DEBUGOUT_DEST_CONSOLE);
    if (!TryToLoadAPIDll()) {
      std::fputs("TaviProcAPI.dll not found! Unable to continue execution!\n", stdout);
      std::fflush(stdout);
      return 1;
    }
  }
  return service.Run(argv[1]);
}
