// The callbacks the setup program hands the condition engine: no actions are
// run, resources and recording-product servers are looked up in the current
// setup; the live state of a resource is never given (the program has none).
#pragma once

#include "condition/TaviCondition.h"

// User value 0, no action callback, the four resource resolvers and the
// recording-product server check; the rest none.
TTaviConditionCallbacks SetupConditionCallbacks();

// The resolvers and the server check over the current setup (none: not found).
bool ResolveSetupInputContact(uintptr_t user, const char* name, int32_t* id, void** state);
bool ResolveSetupOutputContact(uintptr_t user, const char* name, int32_t* id, void** state);
bool ResolveSetupEvent(uintptr_t user, const char* name, int32_t* id, void** state);
bool ResolveSetupAlarm(uintptr_t user, const char* name, int32_t* id, void** state);
bool ResolveSetupMrvServer(uintptr_t user, const char* name);
