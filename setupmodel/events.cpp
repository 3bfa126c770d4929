#include "setupmodel/events.h"

#include <utility>

#include "setupmodel/setup_ressources.h"
#include "setupmodel/setup_values.h"

void CTaviUsedTimeRangeList::AddID(int64_t id) {
  CAutoLock<CTaviUsedTimeRangeList> lock(*this);
  Add(new int64_t(id));
}

void CTaviUsedTimeRangeList::LoadFromNode(const TQsmRegNode& node) {
  CAutoLock<CTaviUsedTimeRangeList> lock(*this);
  TQsmRegBase* value = nullptr;
  for (int32_t i = node.FirstValue(value); i >= 0; i = node.NextValue(i, value)) {
    if (value->TypeCode() == setfile::kTypeInt64) Add(new int64_t(static_cast<TQsmRegInt64Value*>(value)->Value()));
  }
}

void CTaviUsedTimeRangeList::SaveNumbered(TQsmRegNode& node) {
  CAutoLock<CTaviUsedTimeRangeList> lock(*this);
  int n = 0;
  ForEach([&](int64_t* id) { node.WriteInt64(ListChildName(++n), *id); });
}

bool CTaviUsedTimeRangeList::Contains(int64_t id) {
  CAutoLock<CTaviUsedTimeRangeList> lock(*this);
  bool found = false;
  ForEach([&](int64_t* value) { found = found || *value == id; });
  return found;
}

CTaviEvent::CTaviEvent(TRessourceOwner* owner, int32_t eventId, std::string name, std::string description, bool enabled,
                       const TRessourceFactory& factory)
    : TRessource(owner, eventId, eventId, std::move(name), std::move(description), enabled, TRessourceKind::Event),
      m_startBy(factory.NewTemplateList()),
      m_stopBy(factory.NewTemplateList()),
      m_onStart(factory.NewTemplateList()),
      m_onStop(factory.NewTemplateList()) {}

CTaviEvent* CTaviEvent::CreateFromNode(TRessourceOwner* owner, TSetupRessources* setup, const TQsmRegNode& node) {
  int32_t id = 0;
  std::string name;
  std::string description;
  bool enabled = false;
  bool autoStopOnLeave = false;
  bool retriggerable = false;
  bool repeateActions = false;
  TSetupValueReader r(node);
  if (!(r.Int("EventID", id) && r.Text("Name", name) && r.Text("Description", description) &&
        r.Bool("Enabled", enabled) && r.Bool("AutoStopOnLeave", autoStopOnLeave) &&
        r.Bool("Retriggerable", retriggerable) && r.Bool("RepeateActions", repeateActions)))
    return nullptr;
  bool stopBefore = false;
  bool adjustStartTime = false;
  bool adjustAutoStopTime = false;
  r.Bool("StopBefore", stopBefore);
  r.Bool("AdjustStartTime", adjustStartTime);
  r.Bool("AdjustAutoStopTime", adjustAutoStopTime);
  bool autoStopAfter = false;
  int32_t autoStopTime = 0;
  if (!(r.Bool("AutoStopAfter", autoStopAfter) && r.Int("AutoStopTime", autoStopTime))) return nullptr;

  CTaviEvent* event = FactoryOf(setup).NewEvent(owner, id, std::move(name), std::move(description), enabled);
  if (event == nullptr) return nullptr;
  event->AutoStopOnLeave = autoStopOnLeave;
  event->Retriggerable = retriggerable;
  event->RepeateActions = repeateActions;
  event->StopBefore = stopBefore;
  event->AdjustStartTime = adjustStartTime;
  event->AdjustAutoStopTime = adjustAutoStopTime;
  event->AutoStopAfter = autoStopAfter;
  event->AutoStopTime = autoStopTime;
  LoadTemplateLists(node, *event);
  if (const TQsmRegNode* livesIn = node.OpenKey("LivesIn")) event->m_livesIn.LoadFromNode(*livesIn);
  return event;
}

void CTaviEvent::Save(TQsmRegNode& node) const {
  node.WriteInt("EventID", GetGlobalID());
  node.WriteString("Name", GetName());
  node.WriteString("Description", GetDescription());
  node.WriteBool("Enabled", IsEnabled());
  node.WriteBool("AutoStopOnLeave", AutoStopOnLeave);
  node.WriteBool("Retriggerable", Retriggerable);
  node.WriteBool("RepeateActions", RepeateActions);
  node.WriteBool("AdjustStartTime", AdjustStartTime);
  node.WriteBool("AdjustAutoStopTime", AdjustAutoStopTime);
  node.WriteBool("AutoStopAfter", AutoStopAfter);
  node.WriteInt("AutoStopTime", AutoStopTime);
  node.WriteBool("StopBefore", StopBefore);
  SaveTemplateLists(node, *this);
  if (TQsmRegNode* livesIn = node.OpenKey("LivesIn", true)) m_livesIn.SaveNumbered(*livesIn);
}
