// The runtime classes of the resources: the configuration classes plus what a
// resource is doing now. The server's setup holds them in its lists (built by
// CServerRessourceFactory); the dispatcher thread is their only writer, other
// threads (the alarm and event threads, the condition engine, the OPC driver,
// the state answers) read them, so every runtime field is an atomic.
//
// When a new setup replaces the running one, each new object takes over the
// runtime state of the old object with the same global number and owner.
#pragma once

#include <atomic>
#include <cstdint>

#include "messages/query_messages.h"
#include "server/dispatch/atomic_time_stamp.h"
#include "setupmodel/relations.h"
#include "server/match/setup_action_lists.h"
#include "setupmodel/device_interfaces.h"
#include "setupmodel/server_setup.h"
#include "setupmodel/setup_ressources.h"

class CDispatchSetup;
class CServerRemoteGroup;

// Contact states.
constexpr int32_t CONTACT_STATE_UNKNOWN = 0;
constexpr int32_t CONTACT_STATE_CLOSED = -1;
constexpr int32_t CONTACT_STATE_OPEN = 1;
constexpr int32_t CONTACT_STATE_ALTERNATING = 2;
constexpr int32_t CONTACT_STATE_SABOTAGE = 3;

// The runtime operations shared by every runtime class; a new setup's object
// takes over the runtime state of the one it replaces (TRuntimeStateCarrier).
class CRuntimeRessource : public TRuntimeStateCarrier {
 public:
  // The state answer, from the setup that holds the object, for a query of the
  // modes first, next, by number and by name (query null) or for a special
  // query; null when there is none.
  virtual TaviAPI_Namespace::CStateAnswer* BuildStateAnswer(CDispatchSetup& setup,
                                                            TaviAPI_Namespace::CStateQuery* query) = 0;
};

class CServerVideoInput : public TVideoInput, public CRuntimeRessource, public TContrastSupervised {
 public:
  CServerVideoInput(TRessourceOwner* owner, int32_t localId, int32_t globalId,
                    std::string name, std::string description, bool enabled, bool pictureDetection,
                    int32_t signalType, bool syncDetection, int32_t thresholdValue);

  TaviAPI_Namespace::CStateAnswer* BuildStateAnswer(CDispatchSetup& setup, TaviAPI_Namespace::CStateQuery* query) override;
  void TakeOverRuntimeState(TRessource& old_object) override;

  // Switches the contrast supervision on with both thresholds as given.
  void SetContrastSupervision(int32_t alarmThreshold, int32_t preAlarmThreshold) override;
  // Works the contrast flags out from the value and the thresholds: at or
  // below the alarm threshold an alarm, else at or below the pre-alarm
  // threshold a pre-alarm. A value of 0 leaves them.
  void UpdateContrastFlags();

  std::atomic<bool> RoutingLine{false};
  std::atomic<int32_t> AlarmLockCount{0};
  TAtomicTimeStamp LastChangeTime;
  std::atomic<bool> SyncOk{true};
  std::atomic<bool> NoSyncSupervision{true};
  std::atomic<bool> ContrastAlarm{false};
  std::atomic<bool> ContrastPreAlarm{false};
  std::atomic<int32_t> ContrastAlarmThreshold{0};
  std::atomic<int32_t> ContrastPreAlarmThreshold{0};
  std::atomic<int32_t> ContrastValue{0};
  std::atomic<bool> NoContrastSupervision{true};
  std::atomic<int32_t> Preset{-1};
  std::atomic<int32_t> CurrentTour{0};
  std::atomic<int32_t> PanDirection{0};
  std::atomic<int32_t> TiltDirection{0};
  std::atomic<bool> AutoPan{false};
  std::atomic<int64_t> ExclusiveOwner{0};
  TAtomicTimeStamp ExclusiveUntil;
  std::atomic<bool> Armed{true};
  std::atomic<bool> MotionDetectionOutOfOrder{true};
  std::atomic<bool> SyncSignal{true};
  std::atomic<bool> PictureDetect{true};
  std::atomic<bool> SensorAlarm{false};
  std::atomic<bool> SensorPreAlarm{false};
  std::atomic<int32_t> AlarmField{0};
  std::atomic<uint8_t> AlarmCharacter{64};
};

class CServerVideoOutput : public TVideoOutput, public CRuntimeRessource {
 public:
  CServerVideoOutput(TRessourceOwner* owner, int32_t localId, int32_t globalId,
                     std::string name, std::string description, bool enabled);

  TaviAPI_Namespace::CStateAnswer* BuildStateAnswer(CDispatchSetup& setup, TaviAPI_Namespace::CStateQuery* query) override;
  void TakeOverRuntimeState(TRessource& old_object) override;

  // Set and cleared by the video routing: the output feeds a tie line, or
  // belongs to a remote group.
  std::atomic<bool> RoutingLine{false};
  std::atomic<CServerRemoteGroup*> RemoteGroup{nullptr};
  std::atomic<int32_t> PreviousCamera{0};
  std::atomic<int32_t> CurrentCamera{0};
  std::atomic<int32_t> CurrentCycle{0};
  std::atomic<bool> CyclePaused{false};
  std::atomic<bool> AlarmFlag{false};
  TAtomicTimeStamp LastSwitchTime;
  std::atomic<int32_t> AfterAlarmMode{1};
  std::atomic<int32_t> AfterAlarmCamera{0};
  std::atomic<int32_t> AfterAlarmCycle{0};
};

// The four runtime fields of both contact kinds.
struct TContactRuntime {
  std::atomic<int32_t> State{CONTACT_STATE_UNKNOWN};
  std::atomic<int32_t> BlinkPeriod{0};
  std::atomic<int32_t> BlinkOnTime{0};
  TAtomicTimeStamp LastChangeTime;

  void TakeOver(const TContactRuntime& old);
  // State 0 or 1; the last change in absolute ms.
  bool IsRelationActive() const;
  int64_t RelationChangeMoment() const;
};

class CServerInputContact : public TInputContact, public CRuntimeRessource, public TRelationLeafSource {
 public:
  CServerInputContact(TRessourceOwner* owner, int32_t localId, int32_t globalId,
                      std::string name, std::string description, bool enabled, bool reactionRescann,
                      bool reactionSetup, int16_t operationType);

  TaviAPI_Namespace::CStateAnswer* BuildStateAnswer(CDispatchSetup& setup, TaviAPI_Namespace::CStateQuery* query) override;
  void TakeOverRuntimeState(TRessource& old_object) override;
  bool IsRelationActive() const override { return Runtime.IsRelationActive(); }
  int64_t RelationChangeMoment() const override { return Runtime.RelationChangeMoment(); }

  TContactRuntime Runtime;
};

class CServerOutputContact : public TOutputContact, public CRuntimeRessource, public TRelationLeafSource {
 public:
  CServerOutputContact(TRessourceOwner* owner, int32_t localId, int32_t globalId,
                       std::string name, std::string description, bool enabled, int32_t blinkOnTime,
                       int32_t blinkPeriod, int16_t startState);

  TaviAPI_Namespace::CStateAnswer* BuildStateAnswer(CDispatchSetup& setup, TaviAPI_Namespace::CStateQuery* query) override;
  void TakeOverRuntimeState(TRessource& old_object) override;
  bool IsRelationActive() const override { return Runtime.IsRelationActive(); }
  int64_t RelationChangeMoment() const override { return Runtime.RelationChangeMoment(); }

  TContactRuntime Runtime;
};

// No runtime fields and no state answer.
class CServerIlluminator : public TIlluminator, public CRuntimeRessource {
 public:
  CServerIlluminator(TRessourceOwner* owner, int32_t localId, int32_t globalId,
                     std::string name, std::string description, bool enabled, bool hasInputContact);

  TaviAPI_Namespace::CStateAnswer* BuildStateAnswer(CDispatchSetup&, TaviAPI_Namespace::CStateQuery*) override {
    return nullptr;
  }
  void TakeOverRuntimeState(TRessource&) override {}
};

// Builds the runtime classes for the server's setups (and, through the match
// library, the named actions, mapping rules and templates).
class CServerRessourceFactory : public CMatchServerSetupFactory {
 public:
  // "server internals applied": the PTZ settings of the new setup take effect.
  // and the action log settings of the new setup take effect.
  void ApplyToServer(CServerServerSetup& setup) const override;
  // The recording product's catalogue and, when its library is present, the platform's.
  const TForeignActionCatalogue* MrvCatalogue() const override;
  const TForeignActionCatalogue* PlxCatalogue() const override;

  TVideoInput* NewVideoInput(TRessourceOwner* owner, int32_t localId, int32_t globalId, std::string name,
                             std::string description, bool enabled, bool pictureDetection, int32_t signalType,
                             bool syncDetection, int32_t thresholdValue) const override;
  TVideoOutput* NewVideoOutput(TRessourceOwner* owner, int32_t localId, int32_t globalId, std::string name,
                               std::string description, bool enabled) const override;
  TInputContact* NewInputContact(TRessourceOwner* owner, int32_t localId, int32_t globalId, std::string name,
                                 std::string description, bool enabled, bool reactionRescann, bool reactionSetup,
                                 int16_t operationType) const override;
  TOutputContact* NewOutputContact(TRessourceOwner* owner, int32_t localId, int32_t globalId, std::string name,
                                   std::string description, bool enabled, int32_t blinkOnTime,
                                   int32_t blinkPeriod, int16_t startState) const override;
  TIlluminator* NewIlluminator(TRessourceOwner* owner, int32_t localId, int32_t globalId, std::string name,
                               std::string description, bool enabled, bool hasInputContact) const override;
  CTaviEvent* NewEvent(TRessourceOwner* owner, int32_t eventId, std::string name, std::string description,
                       bool enabled) const override;
  CMonitorGroup* NewMonitorGroup(TRessourceOwner* owner, int32_t groupId, std::string name, std::string description,
                                 bool enabled) const override;
  CAlarm* NewAlarm(TRessourceOwner* owner, int32_t alarmId, std::string name, std::string description,
                   bool enabled) const override;
};

// The factory of the server's setups.
const CServerRessourceFactory& ServerRessourceFactory();
