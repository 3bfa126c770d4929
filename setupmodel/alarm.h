// Alarms: configured kinds of events an operator must see and handle, presented
// on a monitor group. An alarm holds a reference on its group, dropped once by
// ReleaseReferences.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "setupmodel/match_templates.h"
#include "setupmodel/resource.h"
#include "setupmodel/resource_list.h"
#include "setupmodel/tours_cycles.h"

class CMonitorGroup;

class CAlarm : public TRessource {
 public:
  // The alarm id "AlarmID" is both local and global id.
  CAlarm(TRessourceOwner* owner, int32_t alarmId, std::string name, std::string description, bool enabled,
         const TRessourceFactory& factory);
  ~CAlarm() override;

  // Binds the monitor group at once: the groups must be read first.
  static CAlarm* CreateFromNode(TRessourceOwner* owner, TSetupRessources* setup, const TQsmRegNode& node);
  void Save(TQsmRegNode& node) const override;
  void ReleaseReferences() override;

  // Holds the group (a reference is added) in place of the one before.
  void SetMonitorGroup(CMonitorGroup* group);
  CMonitorGroup* GetMonitorGroup() const { return m_group; }

  int32_t Priority = 0;
  bool Rettrigerable = false;
  bool UndoAck = false;
  bool Popup = true;
  bool RepeateOnStart = false;

  TCameraList& Cameras() const { return m_cameras; }
  TMatchTemplateList& StartBy() const { return *m_startBy; }
  TMatchTemplateList& AckBy() const { return *m_ackBy; }
  TMatchTemplateList& QuitBy() const { return *m_quitBy; }
  TMatchTemplateList& OnStart() const { return *m_onStart; }
  TMatchTemplateList& OnAck() const { return *m_onAck; }
  TMatchTemplateList& OnQuit() const { return *m_onQuit; }
  TMatchTemplateList& OnTrigger() const { return *m_onTrigger; }

  // fn(node name, list) for the template lists in their stored order.
  template <typename Fn>
  void ForEachTemplateList(Fn fn) const {
    fn("StartBy", *m_startBy);
    fn("AckBy", *m_ackBy);
    fn("QuitBy", *m_quitBy);
    fn("OnStart", *m_onStart);
    fn("OnAck", *m_onAck);
    fn("OnQuit", *m_onQuit);
    fn("OnTrigger", *m_onTrigger);
  }

  template <typename Visitor, typename Self>
  static void VisitValues(Visitor& v, Self& a) {
    v.Int("Priority", a.Priority);
    v.Bool("Rettrigerable", a.Rettrigerable);
    v.Bool("UndoAck", a.UndoAck);
    v.Bool("Popup", a.Popup);
    v.Bool("RepeateOnStart", a.RepeateOnStart);
  }

 private:
  CMonitorGroup* m_group = nullptr;
  mutable TCameraList m_cameras;
  std::unique_ptr<TMatchTemplateList> m_startBy;
  std::unique_ptr<TMatchTemplateList> m_ackBy;
  std::unique_ptr<TMatchTemplateList> m_quitBy;
  std::unique_ptr<TMatchTemplateList> m_onStart;
  std::unique_ptr<TMatchTemplateList> m_onAck;
  std::unique_ptr<TMatchTemplateList> m_onQuit;
  std::unique_ptr<TMatchTemplateList> m_onTrigger;
};

class TAlarmList : public TRessourceListOf<CAlarm> {
 public:
  TAlarmList(TRessourceOwner* context, TSetupRessources* setup) : TRessourceListOf(context, setup, true, nullptr) {}
};
