#include "setupmodel/alarm.h"

#include <utility>

#include "setupmodel/monitor_group.h"
#include "setupmodel/setup_ressources.h"
#include "setupmodel/setup_values.h"

CAlarm::CAlarm(TRessourceOwner* owner, int32_t alarmId, std::string name, std::string description, bool enabled,
               const TRessourceFactory& factory)
    : TRessource(owner, alarmId, alarmId, std::move(name), std::move(description), enabled, TRessourceKind::Alarm),
      m_startBy(factory.NewTemplateList()),
      m_ackBy(factory.NewTemplateList()),
      m_quitBy(factory.NewTemplateList()),
      m_onStart(factory.NewTemplateList()),
      m_onAck(factory.NewTemplateList()),
      m_onQuit(factory.NewTemplateList()),
      m_onTrigger(factory.NewTemplateList()) {}

CAlarm::~CAlarm() { ReleaseAndClear(m_group); }

void CAlarm::SetMonitorGroup(CMonitorGroup* group) { ReplaceHeld(m_group, group); }

CAlarm* CAlarm::CreateFromNode(TRessourceOwner* owner, TSetupRessources* setup, const TQsmRegNode& node) {
  bool enabled = false;
  int32_t id = 0;
  std::string name;
  std::string description;
  TSetupValueReader r(node);
  if (!(r.Bool("Enabled", enabled) && r.Int("AlarmID", id) && r.Text("Name", name) &&
        r.Text("Description", description)))
    return nullptr;
  CAlarm* alarm = FactoryOf(setup).NewAlarm(owner, id, std::move(name), std::move(description), enabled);
  if (alarm == nullptr) return nullptr;
  int32_t groupId = 0;
  r.Int("MonitorGroup", groupId);
  if (setup != nullptr) alarm->SetMonitorGroup(setup->MonitorGroups().Find(groupId));
  VisitValues(r, *alarm);
  LoadTemplateLists(node, *alarm);
  const TQsmRegNode* cameras = node.OpenKey("Cameras");
  if (cameras != nullptr && setup != nullptr) alarm->m_cameras.LoadFromNode(*cameras, *setup);
  return alarm;
}

void CAlarm::Save(TQsmRegNode& node) const {
  node.WriteBool("Enabled", IsEnabled());
  node.WriteInt("AlarmID", GetGlobalID());
  node.WriteString("Name", GetName());
  node.WriteString("Description", GetDescription());
  node.WriteInt("MonitorGroup", m_group != nullptr ? m_group->GetGlobalID() : 0);
  TSetupValueWriter w(node);
  VisitValues(w, *this);
  SaveTemplateLists(node, *this);
  if (TQsmRegNode* cameras = node.OpenKey("Cameras", true)) m_cameras.SaveNumbered(*cameras);
}

void CAlarm::ReleaseReferences() {
  ReleaseAndClear(m_group);
  TRessource::ReleaseReferences();
}
