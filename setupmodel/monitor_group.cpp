#include "setupmodel/monitor_group.h"

#include <utility>

#include "setupmodel/numbered_list.h"
#include "setupmodel/setup_ressources.h"
#include "setupmodel/setup_values.h"

void CMonitorGroupRef::Bind(CMonitorGroup* group) { ReplaceHeld(m_group, group); }
void CMonitorGroupRef::Unbind() { ReleaseAndClear(m_group); }

void CExchangeGroups::Load(const TQsmRegNode& node) {
  CAutoLock<CExchangeGroups> lock(*this);
  ForEachNumberedChild(node, [this](const TQsmRegNode& child) {
    int32_t id = 0;
    if (TSetupValueReader(child).Int("MG", id)) Add(new CMonitorGroupRef(id));
  });
}

void CExchangeGroups::Save(TQsmRegNode& node) {
  CAutoLock<CExchangeGroups> lock(*this);
  int n = 0;
  ForEach([&](CMonitorGroupRef* ref) {
    TQsmRegNode* child = NumberedChild(node, ++n);
    if (child == nullptr) return;
    child->WriteInt("MG", ref->GetGroup() != nullptr ? ref->GetGroup()->GetGlobalID() : ref->GetGroupID());
  });
}

void CExchangeGroups::Bind(TSetupRessources& setup) {
  CAutoLock<CExchangeGroups> lock(*this);
  ForEach([&](CMonitorGroupRef* ref) {
    if (CMonitorGroup* group = setup.MonitorGroups().Find(ref->GetGroupID())) {
      ref->Bind(group);
    } else {
      RemoveElement(ref);
      ref->Release();
    }
  });
}

void CExchangeGroups::Unbind() {
  CAutoLock<CExchangeGroups> lock(*this);
  ForEach([](CMonitorGroupRef* ref) { ref->Unbind(); });
}

CMonitorGroup::CMonitorGroup(TRessourceOwner* owner, int32_t groupId, std::string name, std::string description,
                             bool enabled, const TRessourceFactory& factory)
    : TRessource(owner, groupId, groupId, std::move(name), std::move(description), enabled,
                 TRessourceKind::MonitorGroup),
      m_notPresentedUser(factory.NewTemplateList()),
      m_notAckUser(factory.NewTemplateList()),
      m_ackBy(factory.NewTemplateList()),
      m_quitBy(factory.NewTemplateList()),
      m_onNewAlarm(factory.NewTemplateList()),
      m_onNoMoreAlarms(factory.NewTemplateList()),
      m_onAlarmCannotBePresented(factory.NewTemplateList()),
      m_onEmptyQueue(factory.NewTemplateList()),
      m_showNextAlarmOn(factory.NewTemplateList()) {}

CMonitorGroup::~CMonitorGroup() {
  ReleaseAndClear(m_notPresentedTarget);
  ReleaseAndClear(m_notAckTarget);
}

CMonitorGroup* CMonitorGroup::CreateFromNode(TRessourceOwner* owner, TSetupRessources* setup, const TQsmRegNode& node) {
  bool enabled = false;
  int32_t id = 0;
  std::string name;
  std::string description;
  TSetupValueReader r(node);
  if (!(r.Bool("Enabled", enabled) && r.Int("MGID", id) && r.Text("Name", name) && r.Text("Description", description)))
    return nullptr;
  CMonitorGroup* group = FactoryOf(setup).NewMonitorGroup(owner, id, std::move(name), std::move(description), enabled);
  if (group == nullptr) return nullptr;
  VisitValues(r, *group);
  if (const TQsmRegNode* exchange = node.OpenKey("ExchangeGroups")) group->m_exchangeGroups.Load(*exchange);
  const TQsmRegNode* monitors = node.OpenKey("Monitors");
  if (monitors != nullptr && setup != nullptr) group->m_monitors.LoadFromNode(*monitors, *setup);
  LoadTemplateLists(node, *group);
  return group;
}

void CMonitorGroup::Save(TQsmRegNode& node) const {
  node.WriteBool("Enabled", IsEnabled());
  node.WriteInt("MGID", GetGlobalID());
  node.WriteString("Name", GetName());
  node.WriteString("Description", GetDescription());
  TSetupValueWriter w(node);
  VisitValues(w, *this);
  // The targets are written as bound: 0 without a bound group.
  node.WriteInt("TimeoutNotPresentedMGID", m_notPresentedTarget != nullptr ? m_notPresentedTarget->GetGlobalID() : 0);
  node.WriteInt("TimeoutNotAckMGID", m_notAckTarget != nullptr ? m_notAckTarget->GetGlobalID() : 0);
  if (TQsmRegNode* exchange = node.OpenKey("ExchangeGroups", true)) m_exchangeGroups.Save(*exchange);
  if (TQsmRegNode* monitors = node.OpenKey("Monitors", true)) m_monitors.SaveNumbered(*monitors);
  SaveTemplateLists(node, *this);
}

namespace {

// Binds a timeout target; a target that names no group switches a move or copy
// timeout off.
void BindTarget(TSetupRessources& setup, int32_t id, int32_t reaction, bool& active, CMonitorGroup*& target) {
  if (CMonitorGroup* group = setup.MonitorGroups().Find(id)) {
    ReplaceHeld(target, group);
  } else if (reaction == TIMEOUT_MOVE || reaction == TIMEOUT_COPY) {
    active = false;
  }
}

}  // namespace

void CMonitorGroup::ResolveReferences(TSetupRessources& setup) {
  BindTarget(setup, TimeoutNotPresentedMGID, TimeoutNotPresentedWhatToDo, TimeoutNotPresentedActive,
             m_notPresentedTarget);
  BindTarget(setup, TimeoutNotAckMGID, TimeoutNotAckWhatToDo, TimeoutNotAckActive, m_notAckTarget);
  m_exchangeGroups.Bind(setup);
}

void CMonitorGroup::SetNotPresentedTarget(CMonitorGroup* group) {
  ReplaceHeld(m_notPresentedTarget, group);
  TimeoutNotPresentedMGID = group != nullptr ? group->GetGlobalID() : 0;
}

void CMonitorGroup::SetNotAckTarget(CMonitorGroup* group) {
  ReplaceHeld(m_notAckTarget, group);
  TimeoutNotAckMGID = group != nullptr ? group->GetGlobalID() : 0;
}

void CMonitorGroup::ReleaseReferences() {
  ReleaseAndClear(m_notPresentedTarget);
  ReleaseAndClear(m_notAckTarget);
  m_exchangeGroups.Unbind();
  TRessource::ReleaseReferences();
}
