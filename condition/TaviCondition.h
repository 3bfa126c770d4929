// Public header of the condition engine library TaviCondition: its exports
// and the records that cross them. Field order as the library's users lay them out,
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


// Callbacks that single calls take; every pointer is valid only during the call.
typedef void (*TTaviConditionTextCallback)(uintptr_t user, const char* text, int32_t length);
typedef void (*TTaviConditionEnumerateCallback)(uintptr_t user, const char* template_name, int32_t count,
                                                const char* const* instance_names);
typedef void (*TTaviConditionRowCallback)(uintptr_t user, int32_t count, const char* const* texts);

// The exports: true when the call ran to its end, false when an exception stopped it.
bool TaviConditionInitialize(void);
bool TaviConditionDeinitialize(void);
bool TaviConditionImport(const char* document, TTaviConditionTextCallback report, uintptr_t user);
bool TaviConditionImportWithCallbacks(const char* document, TTaviConditionTextCallback report, uintptr_t user,
                                      const TTaviConditionCallbacks* callbacks);
bool TaviConditionExport(TTaviConditionTextCallback callback, uintptr_t user);
bool TaviConditionSetCallbacks(const TTaviConditionCallbacks* callbacks);
bool TaviConditionEnumerate(uintptr_t user, TTaviConditionEnumerateCallback callback);
bool TaviConditionCheck(void);
bool TaviConditionDeleteInstances(const char* template_name);
bool TaviConditionAddInstance(const char* template_name, const char* instance_name, uint32_t count,
                              const TTaviConditionReplacement* replacements);
bool TaviConditionQueryTemplate(uintptr_t user, const char* template_name, TTaviConditionRowCallback callback);
bool TaviConditionDisableTemplate(const char* name);
bool TaviConditionDisableInstance(const char* name);
bool TaviConditionSetMrvEventState(uint32_t count, const TTaviEventStateUpdate* states);
bool TaviConditionSetPlavikEventState(uint32_t count, const TTaviEventStateUpdate* states);

#ifdef __cplusplus
}
#endif
