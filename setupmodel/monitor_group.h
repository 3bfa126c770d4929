// Monitor groups: monitors on which alarms are presented, with their queueing,
// cycling and timeout rules and the groups alarms can be diverted to.
//
// A group holds references on its two timeout target groups and on its exchange
// groups; these can form cycles (a group naming itself), which
// ReleaseReferences breaks before the setup is thrown away.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/ptr_vector.h"
#include "setupmodel/match_templates.h"
#include "setupmodel/resource.h"
#include "setupmodel/resource_list.h"
#include "setupmodel/tours_cycles.h"

class CMonitorGroup;

// Reactions to a timeout of an alarm.
enum TTimeoutReaction : int32_t {
  TIMEOUT_ACKNOWLEDGE = 1,
  TIMEOUT_QUIT = 2,
  TIMEOUT_MOVE = 3,
  TIMEOUT_COPY = 4,
  TIMEOUT_USER_ACTIONS = 5,
};

// One exchange group: its id ("MG") and, once bound, the group.
class CMonitorGroupRef : public CReferenceObject {
 public:
  explicit CMonitorGroupRef(int32_t groupId) : m_groupId(groupId) {}
  ~CMonitorGroupRef() override { Unbind(); }
  CMonitorGroupRef(const CMonitorGroupRef&) = delete;
  CMonitorGroupRef& operator=(const CMonitorGroupRef&) = delete;

  int32_t GetGroupID() const { return m_groupId; }
  CMonitorGroup* GetGroup() const { return m_group; }
  void Bind(CMonitorGroup* group);
  // Releases the bound group once.
  void Unbind();

 private:
  int32_t m_groupId;
  CMonitorGroup* m_group = nullptr;
};

// The groups alarms are diverted to, in order.
class CExchangeGroups : public CTRefPtrVector<CMonitorGroupRef, 16, 16> {
 public:
  // Children "1", "2", ... with "MG"; a child without it is skipped.
  void Load(const TQsmRegNode& node);
  // Children "1", "2", ... with the bound groups' global ids.
  void Save(TQsmRegNode& node);
  // Binds every entry to the group with its id; entries whose group does not
  // exist are removed.
  void Bind(TSetupRessources& setup);
  void Unbind();
};

class CMonitorGroup : public TRessource {
 public:
  // The group id "MGID" is both local and global id.
  CMonitorGroup(TRessourceOwner* owner, int32_t groupId, std::string name, std::string description, bool enabled,
                const TRessourceFactory& factory);
  ~CMonitorGroup() override;

  static CMonitorGroup* CreateFromNode(TRessourceOwner* owner, TSetupRessources* setup, const TQsmRegNode& node);
  void Save(TQsmRegNode& node) const override;
  // Binds both timeout targets and the exchange groups.
  void ResolveReferences(TSetupRessources& setup) override;
  void ReleaseReferences() override;

  bool AckByOverride = false;
  bool QuitByOverride = false;
  bool TimeoutNotPresentedActive = false;
  int32_t TimeoutNotPresentedValue = 0;
  int32_t TimeoutNotPresentedWhatToDo = TIMEOUT_ACKNOWLEDGE;
  int32_t TimeoutNotPresentedMGID = 0;
  bool TimeoutNotAckActive = false;
  int32_t TimeoutNotAckValue = 0;
  int32_t TimeoutNotAckWhatToDo = TIMEOUT_ACKNOWLEDGE;
  int32_t TimeoutNotAckMGID = 0;
  bool TryToFill = false;
  bool CanBeDisabled = false;
  bool PopupIfEqual = false;
  bool AckByMDask = true;
  bool LastToFirst = false;
  bool AutoCycleActive = false;
  int32_t AutoCycleTime = 0;
  bool OnlyIfAllAck = true;
  bool ShowNextAlarmOnSecondAck = true;

  CMonitorGroup* GetNotPresentedTarget() const { return m_notPresentedTarget; }
  CMonitorGroup* GetNotAckTarget() const { return m_notAckTarget; }
  // The timeout targets: the group is held (a reference is added) in place of
  // the one before and its global id stored; none clears both.
  void SetNotPresentedTarget(CMonitorGroup* group);
  void SetNotAckTarget(CMonitorGroup* group);
  CExchangeGroups& ExchangeGroups() const { return m_exchangeGroups; }
  TMonitorList& Monitors() const { return m_monitors; }
  TMatchTemplateList& NotPresentedUser() const { return *m_notPresentedUser; }
  TMatchTemplateList& NotAckUser() const { return *m_notAckUser; }
  TMatchTemplateList& AckBy() const { return *m_ackBy; }
  TMatchTemplateList& QuitBy() const { return *m_quitBy; }
  TMatchTemplateList& OnNewAlarm() const { return *m_onNewAlarm; }
  TMatchTemplateList& OnNoMoreAlarms() const { return *m_onNoMoreAlarms; }
  TMatchTemplateList& OnAlarmCannotBePresented() const { return *m_onAlarmCannotBePresented; }
  TMatchTemplateList& OnEmptyQueue() const { return *m_onEmptyQueue; }
  TMatchTemplateList& ShowNextAlarmOn() const { return *m_showNextAlarmOn; }

  // fn(node name, list) for the template lists in their stored order.
  template <typename Fn>
  void ForEachTemplateList(Fn fn) const {
    fn("AckBy", *m_ackBy);
    fn("QuitBy", *m_quitBy);
    fn("OnNewAlarm", *m_onNewAlarm);
    fn("OnNoMoreAlarms", *m_onNoMoreAlarms);
    fn("OnAlarmCannotBePresented", *m_onAlarmCannotBePresented);
    fn("OnEmptyQueue", *m_onEmptyQueue);
    fn("ShowNextAlarmOn", *m_showNextAlarmOn);
    fn("TimeoutNotPresentedUser", *m_notPresentedUser);
    fn("TimeoutNotAckUser", *m_notAckUser);
  }

  // The optional values, listed once for reading and writing.
  template <typename Visitor, typename Self>
  static void VisitValues(Visitor& v, Self& g) {
    v.Bool("AckByOverride", g.AckByOverride);
    v.Bool("QuitByOverride", g.QuitByOverride);
    v.Bool("LastToFirst", g.LastToFirst);
    v.Bool("TimeoutNotPresentedActive", g.TimeoutNotPresentedActive);
    v.Int("TimeoutNotPresentedValue", g.TimeoutNotPresentedValue);
    v.Int("TimeoutNotPresentedWhatToDo", g.TimeoutNotPresentedWhatToDo);
    v.Int("TimeoutNotPresentedMGID", g.TimeoutNotPresentedMGID);
    v.Bool("TimeoutNotAckActive", g.TimeoutNotAckActive);
    v.Int("TimeoutNotAckValue", g.TimeoutNotAckValue);
    v.Int("TimeoutNotAckWhatToDo", g.TimeoutNotAckWhatToDo);
    v.Int("TimeoutNotAckMGID", g.TimeoutNotAckMGID);
    v.Bool("TryToFill", g.TryToFill);
    v.Bool("CanBeDisabled", g.CanBeDisabled);
    v.Bool("PopupIfEqual", g.PopupIfEqual);
    v.Bool("AckByMDask", g.AckByMDask);
    v.Bool("AutoCycleActive", g.AutoCycleActive);
    v.Int("AutoCycleTime", g.AutoCycleTime);
    v.Bool("OnlyIfAllAck", g.OnlyIfAllAck);
    v.Bool("ShowNextAlarmOnSecondAck", g.ShowNextAlarmOnSecondAck);
  }

 private:
  CMonitorGroup* m_notPresentedTarget = nullptr;
  CMonitorGroup* m_notAckTarget = nullptr;
  mutable CExchangeGroups m_exchangeGroups;
  mutable TMonitorList m_monitors;
  std::unique_ptr<TMatchTemplateList> m_notPresentedUser;
  std::unique_ptr<TMatchTemplateList> m_notAckUser;
  std::unique_ptr<TMatchTemplateList> m_ackBy;
  std::unique_ptr<TMatchTemplateList> m_quitBy;
  std::unique_ptr<TMatchTemplateList> m_onNewAlarm;
  std::unique_ptr<TMatchTemplateList> m_onNoMoreAlarms;
  std::unique_ptr<TMatchTemplateList> m_onAlarmCannotBePresented;
  std::unique_ptr<TMatchTemplateList> m_onEmptyQueue;
  std::unique_ptr<TMatchTemplateList> m_showNextAlarmOn;
};

class TMonitorGroupList : public TRessourceListOf<CMonitorGroup> {
 public:
  TMonitorGroupList(TRessourceOwner* context, TSetupRessources* setup)
      : TRessourceListOf(context, setup, true, nullptr) {}
};
