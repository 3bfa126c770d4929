#include "server/dispatch/server_event.h"

#include <utility>

#include "messages/queries/query_classes.h"

using namespace TaviAPI_Namespace;

CTaviServerEvent::CTaviServerEvent(TRessourceOwner* owner, int32_t eventId, std::string name,
                                   std::string description, bool enabled, const TRessourceFactory& factory)
    : CTaviEvent(owner, eventId, std::move(name), std::move(description), enabled, factory) {}

CTaviServerEvent::~CTaviServerEvent() { SetStartingAction(nullptr); }

CAction* CTaviServerEvent::GetStartingAction() const {
  std::lock_guard<std::mutex> lock(m_actionLock);
  if (m_startingAction != nullptr) m_startingAction->AddRef();
  return m_startingAction;
}

void CTaviServerEvent::SetStartingAction(CAction* action) {
  if (action != nullptr) action->AddRef();
  CAction* previous = nullptr;
  {
    std::lock_guard<std::mutex> lock(m_actionLock);
    previous = std::exchange(m_startingAction, action);
  }
  if (previous != nullptr) previous->Release();
}

void CTaviServerEvent::ResolveReferences(TSetupRessources& setup) {
  CTaviEvent::ResolveReferences(setup);
  m_resolved.Resolve({&StartBy(), &StopBy()}, setup);
}

void CTaviServerEvent::TakeOverRuntimeState(TRessource& old_object) {
  auto* old = dynamic_cast<CTaviServerEvent*>(&old_object);
  if (old == nullptr) return;
  Running.store(old->Running.load());
  StartTime.store(old->StartTime.load());
  AlarmContext.store(old->AlarmContext.load());
  if (Running.load() && Duration() >= 0) {
    // A stop that a retrigger moved stays where it is; otherwise the new
    // duration counts from the start.
    const bool stop_moved =
        old->Duration() >= 0 && old->PlannedStopTime.load() != old->StartTime.load() + old->Duration();
    PlannedStopTime.store(stop_moved ? old->PlannedStopTime.load() : StartTime.load() + Duration());
  }
  CAction* action = old->GetStartingAction();
  SetStartingAction(action);
  if (action != nullptr) action->Release();
  InstanceID.store(old->InstanceID.load());
  StartCount.store(old->StartCount.load());
  TriggerTime.store(old->TriggerTime.load());
}

CStateAnswer* CTaviServerEvent::BuildStateAnswer(CDispatchSetup&, CStateQuery* query) {
  if (query != nullptr) return nullptr;
  const bool running = Running.load();
  return new CSAEventInfo(GetGlobalID(), GetName().c_str(), GetDescription().c_str(), running ? InstanceID.load() : 0,
                          running ? AlarmContext.load() : 0, running, running ? StartTime.load() : 0,
                          running ? TriggerTime.load() : 0, running ? StartCount.load() : 0);
}
