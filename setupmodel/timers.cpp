#include "setupmodel/timers.h"

#include <utility>

#include "setupmodel/setup_ressources.h"
#include "setupmodel/setup_values.h"

CSystemTimer::CSystemTimer(TRessourceOwner* owner, int32_t timerId, std::string name, std::string description,
                           bool enabled)
    : TRessource(owner, timerId, timerId, std::move(name), std::move(description), enabled,
                 TRessourceKind::SystemTimer) {}

CSystemTimer* CSystemTimer::CreateFromNode(TRessourceOwner* owner, TSetupRessources* setup, const TQsmRegNode& node) {
  int32_t id = 0;
  std::string name;
  std::string description;
  bool enabled = false;
  bool oneTime = false;
  bool aperiodic = false;
  bool firstTick = false;
  int32_t period = 0;
  int32_t halfTime = 0;
  TSetupValueReader r(node);
  if (!(r.Int("TimerID", id) && r.Text("Name", name) && r.Text("Description", description) &&
        r.Bool("Enabled", enabled) && r.Bool("OneTime", oneTime) && r.Bool("Aperiodic", aperiodic) &&
        r.Bool("FirstTick", firstTick) && r.Int("Period", period) && r.Int("HalfTime", halfTime)))
    return nullptr;
  auto* timer = new CSystemTimer(owner, id, std::move(name), std::move(description), enabled);
  timer->OneTime = oneTime;
  timer->Aperiodic = aperiodic;
  timer->FirstTick = firstTick;
  timer->Period = period;
  timer->HalfTime = halfTime;
  const TRessourceFactory& factory = FactoryOf(setup);
  if (const TQsmRegNode* start = node.OpenKey("1")) timer->m_startAction = factory.ReadTemplate(*start);
  if (const TQsmRegNode* second = node.OpenKey("2")) timer->m_secondAction = factory.ReadTemplate(*second);
  return timer;
}

void CSystemTimer::Save(TQsmRegNode& node) const {
  node.WriteInt("TimerID", GetGlobalID());
  node.WriteString("Name", GetName());
  node.WriteString("Description", GetDescription());
  node.WriteBool("Enabled", IsEnabled());
  node.WriteBool("OneTime", OneTime);
  node.WriteBool("Aperiodic", Aperiodic);
  node.WriteBool("FirstTick", FirstTick);
  node.WriteInt("Period", Period);
  node.WriteInt("HalfTime", HalfTime);
  TQsmRegNode* start = node.OpenKey("1", true);
  if (start != nullptr && m_startAction != nullptr) m_startAction->Save(*start);
  TQsmRegNode* second = node.OpenKey("2", true);
  if (second != nullptr && m_secondAction != nullptr) m_secondAction->Save(*second);
}
