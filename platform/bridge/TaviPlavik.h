/* libTaviPlavik.so: the bridge from the server to the platform servers.
 *
 * The server sets its callbacks, then hands the list of its platform servers
 * with TaviPlavikSetConnectionList (again after every setup change, and an
 * empty list before it sets the callbacks back to null). The library keeps one
 * connection thread per listed server and reports through the callbacks:
 * connection states and event states on the connection threads, received
 * actions on the platform library's notification threads. Every export returns
 * a one-byte boolean and lets no failure out; failures go to the debug output
 * (source "PLX", lines beginning "TaviPlavik: ").
 *
 * Records keep their field order with native sizes. Texts and arrays handed
 * to a callback belong to the library and are valid only during the call. */
#ifndef TAVIPLAVIK_H
#define TAVIPLAVIK_H

#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#include <uchar.h>
#endif

#define TAVIPLAVIK_API __attribute__((visibility("default")))

#ifdef __cplusplus
#define TAVIPLAVIK_STATIC_ASSERT static_assert
extern "C" {
#else
#define TAVIPLAVIK_STATIC_ASSERT _Static_assert
#endif

/* States of the connection callback. */
#define TAVIPLAVIK_CONNECTION_LOST 0
#define TAVIPLAVIK_NOT_CONNECTED 1
#define TAVIPLAVIK_CONNECTED 2

/* States of an event: 1 active, 0 inactive, this value while the connection is down. */
#define TAVIPLAVIK_EVENT_STATE_UNKNOWN 0x7fffffff

/* One platform server of the connection list. The library copies the texts
 * and flags; a null text counts as empty. */
typedef struct TTaviPlavikServer {
  const char* Alias;           /* key of the connection, compared without regard to case */
  const char* Host;            /* host[:port] of the platform server */
  const char* User;            /* login user */
  const char* Password;        /* the stored form that TaviPlavikEncodePass writes */
  int32_t DeactivateLiveCheck; /* handed back with every action received from the server */
  int32_t DeactivateEcho;      /* non-zero: the loop guard against this host's own actions */
  int32_t Reserved1;
  int32_t Reserved2;
} TTaviPlavikServer;
TAVIPLAVIK_STATIC_ASSERT(sizeof(TTaviPlavikServer) == 48, "TTaviPlavikServer size");
TAVIPLAVIK_STATIC_ASSERT(offsetof(TTaviPlavikServer, DeactivateLiveCheck) == 32,
                         "TTaviPlavikServer.DeactivateLiveCheck");
TAVIPLAVIK_STATIC_ASSERT(offsetof(TTaviPlavikServer, Reserved2) == 44, "TTaviPlavikServer.Reserved2");

/* One element of the event-state callback's array. */
typedef struct TTaviPlavikEventState {
  const char* Server;        /* alias of the connection */
  const char16_t* EventName; /* the platform's event name, zero-terminated */
  int32_t State;             /* 1, 0 or TAVIPLAVIK_EVENT_STATE_UNKNOWN */
} TTaviPlavikEventState;
TAVIPLAVIK_STATIC_ASSERT(sizeof(TTaviPlavikEventState) == 24, "TTaviPlavikEventState size");
TAVIPLAVIK_STATIC_ASSERT(offsetof(TTaviPlavikEventState, State) == 16, "TTaviPlavikEventState.State");

/* The callbacks; `user` is the value given with the callback. */
typedef void (*TaviPlavikConnectionCallback)(void* user, const char* alias, int32_t state);
/* alias is null for a connection whose alias is empty; the buffer holds the
 * action as received (never empty), valid only during the call. Called on the
 * platform library's notification threads, for several connections at once. */
typedef void (*TaviPlavikActionCallback)(void* user, const char* alias, const void* buffer, int32_t size,
                                         int32_t deactivateLiveCheck);
/* states is null when count is 0. */
typedef void (*TaviPlavikEventStateCallback)(void* user, int32_t count, const TTaviPlavikEventState* states);
/* Stored and never called. */
typedef void (*TaviPlavikWarningCallback)(void* user, int32_t code, const char* text);
typedef void (*TaviPlavikErrorCallback)(void* user, int32_t code, const char* text);

/* The action in the platform's binary form to the connection of the alias,
 * or to every ready connection when alias is null or empty; a connection with
 * DeactivateEcho gets a copy stamped with this host's name (none when the
 * stamped form exceeds 4096 bytes). True also when a send failed (logged);
 * false, nothing sent, for a null buffer or a size outside 1 to 1 MiB. */
TAVIPLAVIK_API bool TaviPlavikDistributeAction(const char* alias, const void* buffer, int32_t size);
/* Writes the stored form of a password and its terminating zero into out;
 * false (out untouched) when they do not fit into outSize bytes. */
TAVIPLAVIK_API bool TaviPlavikEncodePass(const char* plain, char* out, int32_t outSize);
/* Each set call stores the pair and returns true; a null callback switches it off. */
TAVIPLAVIK_API bool TaviPlavikSetActionCallback(void* user, TaviPlavikActionCallback callback);
TAVIPLAVIK_API bool TaviPlavikSetConnectionCallback(void* user, TaviPlavikConnectionCallback callback);
/* Merges the list into the running connections: a kept connection runs on,
 * a changed one is started anew, one not listed is stopped (count 0: all).
 * False when the list is invalid or the merge failed on the way. */
TAVIPLAVIK_API bool TaviPlavikSetConnectionList(const TTaviPlavikServer* servers, int32_t count);
TAVIPLAVIK_API bool TaviPlavikSetErrorCallback(void* user, TaviPlavikErrorCallback callback);
TAVIPLAVIK_API bool TaviPlavikSetEventStateCallback(void* user, TaviPlavikEventStateCallback callback);
TAVIPLAVIK_API bool TaviPlavikSetWarningCallback(void* user, TaviPlavikWarningCallback callback);

#ifdef __cplusplus
}
#endif

#endif
