#include "server/plugins/condition_bridge.h"

#include <cctype>
#include <climits>
#include <string>

#include "compat/library_loader.h"
#include "messages/action_registry.h"
#include "messages/actions/actions.h"
#include "messages/command_message.h"
#include "messages/foreign_actions.h"
#include "mrv_actions.h"
#include "platform/actions/include/plx_actions.h"
#include "server/dispatch/alarm_model.h"
#include "server/dispatch/runtime_resources.h"
#include "server/dispatch/server_event.h"
#include "server/global_vars.h"
#include "setupmodel/server_setup.h"

using namespace TaviAPI_Namespace;

namespace {

using compat::BindSymbol;

TConditionLibrary LoadConditionLibrary() {
  TConditionLibrary library{};
  void* module = compat::LoadLibrary("libTaviCondition.so");
  if (module == nullptr) return library;
  BindSymbol(module, "TaviConditionInitialize", library.Initialize);
  BindSymbol(module, "TaviConditionDeinitialize", library.Deinitialize);
  BindSymbol(module, "TaviConditionSetCallbacks", library.SetCallbacks);
  BindSymbol(module, "TaviConditionImportWithCallbacks", library.ImportWithCallbacks);
  BindSymbol(module, "TaviConditionDisableTemplate", library.DisableTemplate);
  BindSymbol(module, "TaviConditionDisableInstance", library.DisableInstance);
  BindSymbol(module, "TaviConditionCheck", library.Check);
  BindSymbol(module, "TaviConditionSetMrvEventState", library.SetMrvEventState);
  BindSymbol(module, "TaviConditionSetPlavikEventState", library.SetPlavikEventState);
  return library;
}

// The platform's event decoders, from its action library when that is there.
// The foreign key of a start is optional: a pointer into the action or null.
struct TPlatformEventDecoders {
  bool (*Started)(void* action, int64_t* event, TEventTypeID* type, const int64_t** key) = nullptr;
  bool (*Stopped)(void* action, int64_t* event, TEventTypeID* type) = nullptr;
};

const TPlatformEventDecoders& PlatformEventDecoders() {
  static const TPlatformEventDecoders decoders = [] {
    TPlatformEventDecoders bound;
    if (void* module = compat::LoadLibrary("libPlxActions.so")) {
      BindSymbol(module, "PlxAct_DecodeEventStartedEx", bound.Started);
      BindSymbol(module, "PlxAct_DecodeEventStopped", bound.Stopped);
    }
    return bound;
  }();
  return decoders;
}

// The resource of the name (any letter case), else of the global id the name
// reads as; null when neither is there.
TRessource* FindByNameOrNumber(TRessourceList& list, const char* name) {
  if (name == nullptr) return nullptr;
  if (TRessource* found = list.FindByName(name)) return found;
  return list.FindByGlobalID(ConditionNameNumber(name));
}

template <class Runtime, class StateOf>
bool Resolve(TRessourceList& list, const char* name, int32_t* id, void** state, StateOf stateOf) {
  auto* resource = dynamic_cast<Runtime*>(FindByNameOrNumber(list, name));
  if (resource == nullptr) return false;
  if (id != nullptr) *id = resource->GetGlobalID();
  if (state != nullptr) *state = stateOf(*resource);
  return true;
}

void* ContactState(CServerInputContact& contact) { return &contact.Runtime.State; }
void* OutputContactState(CServerOutputContact& contact) { return &contact.Runtime.State; }
void* EventState(CTaviServerEvent& event) { return &event.Running; }
void* AlarmState(CServerAlarm& alarm) { return &alarm.Active; }

static_assert(sizeof(std::atomic<int32_t>) == sizeof(int32_t) && std::atomic<int32_t>::is_always_lock_free);
static_assert(sizeof(std::atomic<bool>) == 1 && std::atomic<bool>::is_always_lock_free);

// The setup whose lists a resolver reads: the one in force (live) or the one
// being applied (import).
TSetupRessources* LiveSetup(uintptr_t user) {
  auto* globals = reinterpret_cast<TaviServerGlobalVarsRef*>(user);
  return globals != nullptr ? globals->GetSetup() : nullptr;
}
TSetupRessources* ImportSetup(uintptr_t user) { return reinterpret_cast<CServerServerSetup*>(user); }

template <TSetupRessources* (*SetupOf)(uintptr_t)>
struct TResolvers {
  static bool InputContact(uintptr_t user, const char* name, int32_t* id, void** state) {
    TSetupRessources* setup = SetupOf(user);
    return setup != nullptr && Resolve<CServerInputContact>(setup->InputContacts(), name, id, state, ContactState);
  }
  static bool OutputContact(uintptr_t user, const char* name, int32_t* id, void** state) {
    TSetupRessources* setup = SetupOf(user);
    return setup != nullptr &&
           Resolve<CServerOutputContact>(setup->OutputContacts(), name, id, state, OutputContactState);
  }
  static bool Event(uintptr_t user, const char* name, int32_t* id, void** state) {
    TSetupRessources* setup = SetupOf(user);
    return setup != nullptr && Resolve<CTaviServerEvent>(setup->Events(), name, id, state, EventState);
  }
  static bool Alarm(uintptr_t user, const char* name, int32_t* id, void** state) {
    TSetupRessources* setup = SetupOf(user);
    return setup != nullptr && Resolve<CServerAlarm>(setup->Alarms(), name, id, state, AlarmState);
  }
};

template <class R>
TTaviConditionCallbacks MakeCallbacks(uintptr_t user, TTaviConditionExecuteAction execute) {
  TTaviConditionCallbacks callbacks{};
  callbacks.user = user;
  callbacks.executeAction = execute;
  callbacks.resolveInputContact = R::InputContact;
  callbacks.resolveOutputContact = R::OutputContact;
  callbacks.resolveEvent = R::Event;
  callbacks.resolveAlarm = R::Alarm;
  return callbacks;
}

// The import's report: kept in the string the user value points at.
void StoreImportReport(uintptr_t user, const char* text, int32_t length) {
  auto* report = reinterpret_cast<std::string*>(user);
  if (report == nullptr) return;
  if (text == nullptr || length <= 0) {
    report->clear();
  } else {
    report->assign(text, static_cast<size_t>(length));
  }
}

// One event state of a wrapped foreign action, when it decodes as an event
// start or stop.
bool DecodeEventState(CAction* action, TTaviEventStateUpdate& update) {
  const int32_t typeId = action->GetTypeId();
  if (typeId != MRV_ACTION_TYPE_BASE + MRVACT_CODE_EVENT_STARTED &&
      typeId != MRV_ACTION_TYPE_BASE + MRVACT_CODE_EVENT_STOPPED && typeId != kPlatformEventStarted &&
      typeId != kPlatformEventStopped) {
    return false;
  }
  auto* foreign = dynamic_cast<CActForeignAction*>(action);
  if (foreign == nullptr) return false;
  int64_t event = 0;
  int64_t key = 0;
  MrvEventTypeRecord type{};
  TEventTypeID platform_type{};
  const int64_t* platform_key = nullptr;
  bool decoded = false;
  switch (typeId) {
    case MRV_ACTION_TYPE_BASE + MRVACT_CODE_EVENT_STARTED:
      decoded = MrvAct_DecodeEventStartedEx(foreign->GetHandle(), &event, &type, &key);
      update.state = 0;
      break;
    case MRV_ACTION_TYPE_BASE + MRVACT_CODE_EVENT_STOPPED:
      decoded = MrvAct_DecodeEventStopped(foreign->GetHandle(), &event, &type);
      update.state = 1;
      break;
    case kPlatformEventStarted: {
      const TPlatformEventDecoders& platform = PlatformEventDecoders();
      decoded = platform.Started != nullptr &&
                platform.Started(foreign->GetHandle(), &event, &platform_type, &platform_key);
      type.name = platform_type.name;
      update.state = 0;
      break;
    }
    case kPlatformEventStopped: {
      const TPlatformEventDecoders& platform = PlatformEventDecoders();
      decoded = platform.Stopped != nullptr && platform.Stopped(foreign->GetHandle(), &event, &platform_type);
      type.name = platform_type.name;
      update.state = 1;
      break;
    }
    default:
      return false;
  }
  if (!decoded) return false;
  update.server = foreign->GetServerName().c_str();
  update.event = type.name;
  return true;
}

}  // namespace

const TConditionLibrary& ConditionLibrary() {
  static const TConditionLibrary library = LoadConditionLibrary();
  return library;
}

int32_t ConditionNameNumber(const char* name) {
  if (name == nullptr) return 0;
  const char* p = name;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  int64_t value = 0;
  for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
    value = value * 10 + (*p - '0');
    if (value > static_cast<int64_t>(INT32_MAX) + 1) value = static_cast<int64_t>(INT32_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT32_MAX) return INT32_MAX;
  return static_cast<int32_t>(value);
}

void ExecuteConditionAction(uintptr_t user, uint32_t delay, const void* data, uint32_t length) {
  auto* globals = reinterpret_cast<TaviServerGlobalVarsRef*>(user);
  if (globals == nullptr || data == nullptr || length > static_cast<uint32_t>(INT32_MAX)) return;
  int32_t error = 0;
  int32_t used = 0;
  CTaviMessage* message =
      CTaviMessage::CreateFromBinary(static_cast<const uint8_t*>(data), static_cast<int32_t>(length), error, used);
  if (message == nullptr) return;
  if (delay > kConditionImmediateDelay && message->GetKind() == TAVI_KIND_ACTION) {
    // The delay is carried whole: the command's delay has 64 bits.
    auto* action = static_cast<CAction*>(message);
    globals->PostToTimeScheduler(new CCommandDelayedExecute(static_cast<int64_t>(delay), action));
    return;
  }
  globals->Dispatch(message);
}

TTaviConditionCallbacks LiveConditionCallbacks(TaviServerGlobalVarsRef& globals) {
  return MakeCallbacks<TResolvers<LiveSetup>>(reinterpret_cast<uintptr_t>(&globals), ExecuteConditionAction);
}

TTaviConditionCallbacks ImportConditionCallbacks(CServerServerSetup& setup) {
  return MakeCallbacks<TResolvers<ImportSetup>>(
      reinterpret_cast<uintptr_t>(static_cast<TSetupRessources*>(&setup)), nullptr);
}

TTaviConditionDispatcherHandler::TTaviConditionDispatcherHandler(TaviServerGlobalVarsRef& globals) {
  const TConditionLibrary& library = ConditionLibrary();
  if (library.Initialize != nullptr) library.Initialize();
  const TTaviConditionCallbacks callbacks = LiveConditionCallbacks(globals);
  if (library.SetCallbacks != nullptr) library.SetCallbacks(&callbacks);
}

TTaviConditionDispatcherHandler::~TTaviConditionDispatcherHandler() {
  const TConditionLibrary& library = ConditionLibrary();
  const TTaviConditionCallbacks none{};
  if (library.SetCallbacks != nullptr) library.SetCallbacks(&none);
  if (library.Deinitialize != nullptr) library.Deinitialize();
}

void ImportConditions(CServerServerSetup& setup) {
  const TConditionLibrary& library = ConditionLibrary();
  const TTaviConditionCallbacks callbacks = ImportConditionCallbacks(setup);
  std::string report;
  if (library.ImportWithCallbacks != nullptr) {
    library.ImportWithCallbacks(setup.SpecialConditions.ConditionText.c_str(), StoreImportReport,
                                reinterpret_cast<uintptr_t>(&report), &callbacks);
  }
  // std::set keeps the names sorted.
  if (library.DisableTemplate != nullptr) {
    for (const std::string& name : setup.SpecialConditions.DisabledTemplates) library.DisableTemplate(name.c_str());
  }
  if (library.DisableInstance != nullptr) {
    for (const std::string& name : setup.SpecialConditions.DisabledInstances) library.DisableInstance(name.c_str());
  }
}

TTaviConditionDispatcherCheckHandler::TTaviConditionDispatcherCheckHandler()
    : m_triggerTypes{CActSystemSettingsChanged::TypeId,
                     CActEventStarted::TypeId,
                     CActEventStopped::TypeId,
                     CActInputContact::TypeId,
                     CActCloseContact::TypeId,
                     CActOpenContact::TypeId,
                     CActAlternateContact::TypeId,
                     CActAlarmStarted::TypeId,
                     CActAlarmQuitted::TypeId,
                     CActMirraneServerConnected::TypeId,
                     CActMirraneServerDisconnected::TypeId,
                     CActPlavikServerConnected::TypeId,
                     CActPlavikServerDisconnected::TypeId,
                     MRV_ACTION_TYPE_BASE + MRVACT_CODE_EVENT_STARTED,
                     MRV_ACTION_TYPE_BASE + MRVACT_CODE_EVENT_STOPPED,
                     kPlatformEventStarted,
                     kPlatformEventStopped} {}

void TTaviConditionDispatcherCheckHandler::CheckAction(CAction* action) {
  if (action == nullptr) return;
  TTaviEventStateUpdate update{};
  if (DecodeEventState(action, update)) {
    if (action->GetTypeId() < PLAVIK_ACTION_TYPE_BASE) {
      SetMrvEventState(1, &update);
    } else {
      SetPlavikEventState(1, &update);
    }
  }
  if (IsTrigger(action->GetTypeId())) {
    const TConditionLibrary& library = ConditionLibrary();
    if (library.Check != nullptr) library.Check();
  }
}

bool TTaviConditionDispatcherCheckHandler::SetMrvEventState(uint32_t count, const TTaviEventStateUpdate* states) {
  const TConditionLibrary& library = ConditionLibrary();
  return library.SetMrvEventState != nullptr && library.SetMrvEventState(count, states);
}

bool TTaviConditionDispatcherCheckHandler::SetPlavikEventState(uint32_t count, const TTaviEventStateUpdate* states) {
  const TConditionLibrary& library = ConditionLibrary();
  return library.SetPlavikEventState != nullptr && library.SetPlavikEventState(count, states);
}

TTaviConditionDispatcherCheckHandler& ConditionCheckHandler() {
  static TTaviConditionDispatcherCheckHandler handler;
  return handler;
}
