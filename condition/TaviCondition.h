// Public header of the condition engine library TaviCondition: the records
// that cross its exports. Field order as the library's users lay them out,
// with native sizes (pointer-sized words on 64-bit hosts).
#pragma once

#include <stdint.h>
#include <uchar.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Carries out one fired action: delay in ms, the action's binary transfer form.
typedef void (*TTaviConditionExecuteAction)(uintptr_t user, uint32_t delay, const void* buffer, uint32_t length);
// Finds a contact, event or alarm by name (or the decimal number it holds):
// fills its number and the address of its live state and returns true.
typedef bool (*TTaviConditionResolveResource)(uintptr_t user, const char* name, int32_t* id, void** state);
// Tells whether a foreign server of that name exists.
typedef bool (*TTaviConditionResolveServer)(uintptr_t user, const char* name);

typedef struct TTaviConditionCallbacks {
  uintptr_t user;
  TTaviConditionExecuteAction executeAction;
  TTaviConditionResolveResource resolveInputContact;
  TTaviConditionResolveResource resolveOutputContact;
  TTaviConditionResolveResource resolveEvent;
  TTaviConditionResolveResource resolveAlarm;
  TTaviConditionResolveServer resolveMrvServer;
  TTaviConditionResolveServer resolvePlavikServer;
  uintptr_t reserved;
} TTaviConditionCallbacks;

// One reported start (0) or stop (1) of a foreign server's event.
typedef struct TTaviEventStateUpdate {
  const char* server;
  const char16_t* event;
  int32_t state;
} TTaviEventStateUpdate;

// One parameter of a new instance: name and value.
typedef struct TTaviConditionReplacement {
  const char* name;
  const char* value;
} TTaviConditionReplacement;

#ifdef __cplusplus
}
#endif
