// The runtime state of a configured event: whether it runs, since when, until
// when, and what started it. The event thread writes it, the dispatcher and the
// state answers read it; a new setup's event takes it over from the old one.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "messages/action.h"
#include "server/dispatch/runtime_resources.h"
#include "server/match/setup_action_lists.h"
#include "setupmodel/events.h"
#include "setupmodel/relations.h"

class CTaviServerEvent : public CTaviEvent, public CRuntimeRessource, public TRelationLeafSource {
 public:
  CTaviServerEvent(TRessourceOwner* owner, int32_t eventId, std::string name, std::string description, bool enabled,
                   const TRessourceFactory& factory);
  ~CTaviServerEvent() override;

  TaviAPI_Namespace::CStateAnswer* BuildStateAnswer(CDispatchSetup& setup,
                                                    TaviAPI_Namespace::CStateQuery* query) override;
  void TakeOverRuntimeState(TRessource& old_object) override;
  // Builds the resolved copies of "StartBy" and "StopBy" (named actions
  // replaced by their templates).
  void ResolveReferences(TSetupRessources& setup) override;

  // Running, and the moment of the last start, stop or adjusted retrigger.
  bool IsRelationActive() const override { return Running.load(); }
  int64_t RelationChangeMoment() const override { return TriggerTime.load(); }

  // The configured duration in ms, or -1 when the event does not stop by itself.
  int32_t Duration() const { return AutoStopAfter ? AutoStopTime : -1; }

  // The action that started the event; the caller gets its own reference (null: none).
  TaviAPI_Namespace::CAction* GetStartingAction() const;
  // Keeps a reference of its own to action (null: none) and drops the previous one.
  void SetStartingAction(TaviAPI_Namespace::CAction* action);

  // Resolved copies of "StartBy" and "StopBy" (null before resolving).
  CMatchActionList* ResolvedStartBy() const { return m_resolved[0]; }
  CMatchActionList* ResolvedStopBy() const { return m_resolved[1]; }

  std::atomic<bool> Running{false};
  std::atomic<int64_t> StartTime{0};
  std::atomic<int64_t> PlannedStopTime{-1};
  std::atomic<int64_t> InstanceID{0};
  std::atomic<int32_t> StartCount{0};
  std::atomic<int64_t> TriggerTime{0};
  std::atomic<int64_t> AlarmContext{0};

 private:
  mutable std::mutex m_actionLock;
  TaviAPI_Namespace::CAction* m_startingAction = nullptr;
  CResolvedTemplateLists<2> m_resolved;
};
