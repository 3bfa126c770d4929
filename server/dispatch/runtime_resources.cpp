#include "server/dispatch/runtime_resources.h"

#include "server/dispatch/ptz_globals.h"
#include "messages/foreign_action_library.h"
#include "server/dispatch/alarm_model.h"
#include "server/dispatch/server_event.h"
#include "setupmodel/resource_link.h"

CServerVideoInput::CServerVideoInput(TRessourceOwner* owner, int32_t localId,
                                     int32_t globalId, std::string name, std::string description, bool enabled,
                                     bool pictureDetection, int32_t signalType, bool syncDetection,
                                     int32_t thresholdValue)
    : TVideoInput(owner, localId, globalId, std::move(name), std::move(description), enabled, pictureDetection,
                  signalType, syncDetection, thresholdValue){
  // A Brillax III matrix without a sync output tests no sync.
  auto* matrix = dynamic_cast<CBrillaxIIIInterface*>(owner);
  NoSyncSupervision.store(!syncDetection || (matrix != nullptr && matrix->SyncOutputNumber == 0));
}

void CServerVideoInput::SetContrastSupervision(int32_t alarmThreshold, int32_t preAlarmThreshold) {
  ContrastAlarmThreshold.store(alarmThreshold);
  ContrastPreAlarmThreshold.store(preAlarmThreshold);
  NoContrastSupervision.store(false);
}

void CServerVideoInput::UpdateContrastFlags() {
  const int32_t value = ContrastValue.load();
  if (value == 0) return;
  const bool alarm = ContrastAlarmThreshold.load() >= value;
  ContrastAlarm.store(alarm);
  ContrastPreAlarm.store(!alarm && ContrastPreAlarmThreshold.load() >= value);
}

namespace {
// Both links exist and name the same resource of the same interface.
bool SameLink(const TRessourceLink* a, const TRessourceLink* b) {
  return a != nullptr && b != nullptr && a->GetOwnerID() == b->GetOwnerID() && a->GetLocalID() == b->GetLocalID();
}
}  // namespace

void CServerVideoInput::TakeOverRuntimeState(TRessource& old_object) {
  auto* old = dynamic_cast<CServerVideoInput*>(&old_object);
  if (old == nullptr) return;
  SyncOk.store(old->SyncOk.load());
  if (!NoContrastSupervision.load() && !old->NoContrastSupervision.load()) {
    ContrastValue.store(old->ContrastValue.load());
    UpdateContrastFlags();
  }
  Preset.store(old->Preset.load());
  CurrentTour.store(old->CurrentTour.load());
  TVideoInputLink* ptz = nullptr;
  TVideoInputLink* old_ptz = nullptr;
  if (GetPTZLink(ptz) && old->GetPTZLink(old_ptz) && SameLink(ptz, old_ptz)) {
    LastChangeTime.Store(old->LastChangeTime.Load());
    ExclusiveOwner.store(old->ExclusiveOwner.load());
    ExclusiveUntil.Store(old->ExclusiveUntil.Load());
  }
  TVideoSensor* sensor = nullptr;
  TVideoSensor* old_sensor = nullptr;
  if (GetSensor(sensor) && old->GetSensor(old_sensor) && SameLink(sensor, old_sensor)) {
    Armed.store(old->Armed.load());
    MotionDetectionOutOfOrder.store(old->MotionDetectionOutOfOrder.load());
    SyncSignal.store(old->SyncSignal.load());
    PictureDetect.store(old->PictureDetect.load());
    SensorAlarm.store(old->SensorAlarm.load());
    SensorPreAlarm.store(old->SensorPreAlarm.load());
    AlarmField.store(old->AlarmField.load());
    AlarmCharacter.store(old->AlarmCharacter.load());
  }
}

CServerVideoOutput::CServerVideoOutput(TRessourceOwner* owner, int32_t localId,
                                       int32_t globalId, std::string name, std::string description, bool enabled)
    : TVideoOutput(owner, localId, globalId, std::move(name), std::move(description), enabled){}

void CServerVideoOutput::TakeOverRuntimeState(TRessource& old_object) {
  auto* old = dynamic_cast<CServerVideoOutput*>(&old_object);
  if (old == nullptr) return;
  PreviousCamera.store(old->PreviousCamera.load());
  CurrentCamera.store(old->CurrentCamera.load());
  CurrentCycle.store(old->CurrentCycle.load());
  CyclePaused.store(old->CyclePaused.load());
  AlarmFlag.store(old->AlarmFlag.load());
  LastSwitchTime.Store(old->LastSwitchTime.Load());
  AfterAlarmMode.store(old->AfterAlarmMode.load());
  AfterAlarmCamera.store(old->AfterAlarmCamera.load());
  AfterAlarmCycle.store(old->AfterAlarmCycle.load());
}

void TContactRuntime::TakeOver(const TContactRuntime& old) {
  State.store(old.State.load());
  BlinkPeriod.store(old.BlinkPeriod.load());
  BlinkOnTime.store(old.BlinkOnTime.load());
  LastChangeTime.Store(old.LastChangeTime.Load());
}

CServerInputContact::CServerInputContact(TRessourceOwner* owner, int32_t localId,
                                         int32_t globalId, std::string name, std::string description,
                                         bool enabled, bool reactionRescann, bool reactionSetup,
                                         int16_t operationType)
    : TInputContact(owner, localId, globalId, std::move(name), std::move(description), enabled, reactionRescann,
                    reactionSetup, operationType){}

void CServerInputContact::TakeOverRuntimeState(TRessource& old_object) {
  if (auto* old = dynamic_cast<CServerInputContact*>(&old_object)) Runtime.TakeOver(old->Runtime);
}

CServerOutputContact::CServerOutputContact(TRessourceOwner* owner, int32_t localId,
                                           int32_t globalId, std::string name, std::string description,
                                           bool enabled, int32_t blinkOnTime, int32_t blinkPeriod,
                                           int16_t startState)
    : TOutputContact(owner, localId, globalId, std::move(name), std::move(description), enabled, blinkOnTime,
                     blinkPeriod, startState){}

void CServerOutputContact::TakeOverRuntimeState(TRessource& old_object) {
  if (auto* old = dynamic_cast<CServerOutputContact*>(&old_object)) Runtime.TakeOver(old->Runtime);
}

CServerIlluminator::CServerIlluminator(TRessourceOwner* owner, int32_t localId,
                                       int32_t globalId, std::string name, std::string description, bool enabled,
                                       bool hasInputContact)
    : TIlluminator(owner, localId, globalId, std::move(name), std::move(description), enabled, hasInputContact){}

TVideoInput* CServerRessourceFactory::NewVideoInput(TRessourceOwner* owner, int32_t localId, int32_t globalId,
                                                    std::string name, std::string description, bool enabled,
                                                    bool pictureDetection, int32_t signalType, bool syncDetection,
                                                    int32_t thresholdValue) const {
  return new CServerVideoInput(owner, localId, globalId, std::move(name), std::move(description), enabled,
                               pictureDetection, signalType, syncDetection, thresholdValue);
}

TVideoOutput* CServerRessourceFactory::NewVideoOutput(TRessourceOwner* owner, int32_t localId, int32_t globalId,
                                                      std::string name, std::string description,
                                                      bool enabled) const {
  return new CServerVideoOutput(owner, localId, globalId, std::move(name), std::move(description),
                                enabled);
}

TInputContact* CServerRessourceFactory::NewInputContact(TRessourceOwner* owner, int32_t localId, int32_t globalId,
                                                        std::string name, std::string description, bool enabled,
                                                        bool reactionRescann, bool reactionSetup,
                                                        int16_t operationType) const {
  return new CServerInputContact(owner, localId, globalId, std::move(name), std::move(description),
                                 enabled, reactionRescann, reactionSetup, operationType);
}

TOutputContact* CServerRessourceFactory::NewOutputContact(TRessourceOwner* owner, int32_t localId,
                                                          int32_t globalId, std::string name,
                                                          std::string description, bool enabled,
                                                          int32_t blinkOnTime, int32_t blinkPeriod,
                                                          int16_t startState) const {
  return new CServerOutputContact(owner, localId, globalId, std::move(name), std::move(description),
                                  enabled, blinkOnTime, blinkPeriod, startState);
}

TIlluminator* CServerRessourceFactory::NewIlluminator(TRessourceOwner* owner, int32_t localId, int32_t globalId,
                                                      std::string name, std::string description, bool enabled,
                                                      bool hasInputContact) const {
  return new CServerIlluminator(owner, localId, globalId, std::move(name), std::move(description),
                                enabled, hasInputContact);
}

CTaviEvent* CServerRessourceFactory::NewEvent(TRessourceOwner* owner, int32_t eventId, std::string name,
                                              std::string description, bool enabled) const {
  return new CTaviServerEvent(owner, eventId, std::move(name), std::move(description), enabled, *this);
}

void CServerRessourceFactory::ApplyToServer(CServerServerSetup& setup) const {
  PublishInternals(setup.Internals);
  setup.LogData.Apply();
}

const TForeignActionCatalogue* CServerRessourceFactory::MrvCatalogue() const {
  return TaviAPI_Namespace::MrvActionCatalogue();
}

const TForeignActionCatalogue* CServerRessourceFactory::PlxCatalogue() const {
  return TaviAPI_Namespace::PlxActionCatalogue();
}

CMonitorGroup* CServerRessourceFactory::NewMonitorGroup(TRessourceOwner* owner, int32_t groupId, std::string name,
                                                        std::string description, bool enabled) const {
  return new CServerMonitorGroup(owner, groupId, std::move(name), std::move(description), enabled, *this);
}

CAlarm* CServerRessourceFactory::NewAlarm(TRessourceOwner* owner, int32_t alarmId, std::string name,
                                          std::string description, bool enabled) const {
  return new CServerAlarm(owner, alarmId, std::move(name), std::move(description), enabled, *this);
}

const CServerRessourceFactory& ServerRessourceFactory() {
  static const CServerRessourceFactory factory;
  return factory;
}

bool TContactRuntime::IsRelationActive() const {
  const int32_t state = State.load();
  return state == 0 || state == 1;
}

int64_t TContactRuntime::RelationChangeMoment() const {
  const TQsmNativeDateTime stamp = LastChangeTime.Load();
  return (static_cast<int64_t>(stamp.Date) - 1) * kMillisecondsPerDay + stamp.Time;
}
