/* The public header as a C program sees it. */
#include "platform/bridge/TaviPlavik.h"

static void on_states(void* user, int32_t count, const TTaviPlavikEventState* states) {
  (void)user;
  (void)count;
  (void)states;
}

int taviplavik_header_check(void) {
  TTaviPlavikServer server = {"plx1", "127.0.0.1:13003", "admin", "N", 0, 1, 0, 0};
  char stored[1024];
  return TaviPlavikSetEventStateCallback(0, on_states) &&
         TaviPlavikEncodePass("secret", stored, (int32_t)sizeof stored) && TaviPlavikSetConnectionList(&server, 1);
}
