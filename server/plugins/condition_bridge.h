// The server's side of the condition engine (libTaviCondition.so, bound at run
// time): the callbacks record registered while the dispatcher thread runs, the
// resolvers that bind condition names to the live state of contacts, events and
// alarms, the import of each applied setup's conditions, and the check after
// every carried-out action. Without the library (or one of its exports) the
// calls are empty.
#pragma once

#include <cstdint>
#include <set>

#include "condition/TaviCondition.h"
#include "messages/action.h"

class CServerServerSetup;

// Condition actions with at most this delay (ms) are dispatched at once.
constexpr uint32_t kConditionImmediateDelay = 100;
// The platform's event start and stop actions as wrapped type ids.
constexpr int32_t kPlatformEventStarted = 8192 + 1059;
constexpr int32_t kPlatformEventStopped = 8192 + 1060;
class TaviServerGlobalVarsRef;
class TSetupRessources;

// The library's exports; a null member is an export the library lacks.
struct TConditionLibrary {
  bool (*Initialize)();
  bool (*Deinitialize)();
  bool (*SetCallbacks)(const TTaviConditionCallbacks* callbacks);
  bool (*ImportWithCallbacks)(const char* document, TTaviConditionTextCallback report, uintptr_t user,
                              const TTaviConditionCallbacks* callbacks);
  bool (*DisableTemplate)(const char* name);
  bool (*DisableInstance)(const char* name);
  bool (*Check)();
  bool (*SetMrvEventState)(uint32_t count, const TTaviEventStateUpdate* states);
  bool (*SetPlavikEventState)(uint32_t count, const TTaviEventStateUpdate* states);
};
// Bound once, from the library folder; all members null without the library.
const TConditionLibrary& ConditionLibrary();

// Lives as long as the dispatcher thread's loop: the library initialised with
// the live callbacks record (user value: the directory), a zeroed record after.
class TTaviConditionDispatcherHandler {
 public:
  explicit TTaviConditionDispatcherHandler(TaviServerGlobalVarsRef& globals);
  ~TTaviConditionDispatcherHandler();
  TTaviConditionDispatcherHandler(const TTaviConditionDispatcherHandler&) = delete;
  TTaviConditionDispatcherHandler& operator=(const TTaviConditionDispatcherHandler&) = delete;
};

// The library's actions enter here (user: the directory). Delays above 100 ms
// go to the time scheduler as a delayed command; everything else to "dispatch
// normal" at once. A buffer that does not decode is dropped.
void ExecuteConditionAction(uintptr_t user, uint32_t delay, const void* data, uint32_t length);

// The records the server hands the library: live (user: the directory, whose
// setup in force is asked at every call) and for an import (user: the setup).
TTaviConditionCallbacks LiveConditionCallbacks(TaviServerGlobalVarsRef& globals);
TTaviConditionCallbacks ImportConditionCallbacks(CServerServerSetup& setup);

// A name of a condition read as a number: leading blanks skipped, optional
// sign, digits up to the first other character, saturated to 32 bits; 0 without
// digits.
int32_t ConditionNameNumber(const char* name);

// Hands the setup's condition document to the library with resolvers bound to
// that setup, then disables its disabled templates and instances (sorted).
void ImportConditions(CServerServerSetup& setup);

// The dispatcher shows each carried-out action: the foreign products' event
// starts and stops become event states, the trigger types make the library
// check all conditions.
class TTaviConditionDispatcherCheckHandler {
 public:
  TTaviConditionDispatcherCheckHandler();

  void CheckAction(TaviAPI_Namespace::CAction* action);
  bool SetMrvEventState(uint32_t count, const TTaviEventStateUpdate* states);
  bool SetPlavikEventState(uint32_t count, const TTaviEventStateUpdate* states);
  bool IsTrigger(int32_t typeId) const { return m_triggerTypes.count(typeId) != 0; }

 private:
  const std::set<int32_t> m_triggerTypes;
};
// The process-wide one.
TTaviConditionDispatcherCheckHandler& ConditionCheckHandler();
