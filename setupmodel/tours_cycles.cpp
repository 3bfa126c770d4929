#include "setupmodel/tours_cycles.h"

#include <utility>

#include "setupmodel/numbered_list.h"
#include "setupmodel/setup_ressources.h"
#include "setupmodel/setup_values.h"
#include "setupmodel/video_resource.h"

CCameraListEntry::CCameraListEntry(TVideoInput* input, bool enabled) : m_input(input), m_enabled(enabled) {
  m_input->AddRef();
}
CCameraListEntry::~CCameraListEntry() { m_input->Release(); }

CMonitorEntry::CMonitorEntry(TVideoOutput* output, bool enabled) : m_output(output), m_enabled(enabled) {
  m_output->AddRef();
}
CMonitorEntry::~CMonitorEntry() { m_output->Release(); }

void TPositionList::AddEntry(CCameraPositionEntry* entry) {
  CAutoLock<TPositionList> lock(*this);
  Add(entry);
}

void TCameraList::AddEntry(CCameraListEntry* entry) {
  CAutoLock<TCameraList> lock(*this);
  Add(entry);
}

void TCameraList::LoadFromNode(const TQsmRegNode& node, TSetupRessources& setup) {
  CAutoLock<TCameraList> lock(*this);
  ForEachNumberedChild(node, [&](const TQsmRegNode& child) {
    int32_t id = 0;
    bool enabled = false;
    TSetupValueReader r(child);
    if (!(r.Int("VideoInputID", id) && r.Bool("Enabled", enabled))) return;
    if (TVideoInput* input = setup.VideoInputs().Find(id)) Add(new CCameraListEntry(input, enabled));
  });
}

void TCameraList::SaveNumbered(TQsmRegNode& node) {
  CAutoLock<TCameraList> lock(*this);
  int n = 0;
  ForEach([&](CCameraListEntry* entry) {
    TQsmRegNode* child = NumberedChild(node, ++n);
    if (child == nullptr) return;
    child->WriteInt("VideoInputID", entry->GetVideoInput()->GetGlobalID());
    child->WriteBool("Enabled", entry->IsEnabled());
  });
}

void TMonitorList::LoadFromNode(const TQsmRegNode& node, TSetupRessources& setup) {
  CAutoLock<TMonitorList> lock(*this);
  ForEachNumberedChild(node, [&](const TQsmRegNode& child) {
    int32_t id = 0;
    bool enabled = false;
    TSetupValueReader r(child);
    if (!(r.Int("VideoOutputID", id) && r.Bool("Enabled", enabled))) return;
    TVideoOutput* output = setup.VideoOutputs().Find(id);
    if (output == nullptr || output->GetMonitorGroupMark() != 0) return;
    output->SetMonitorGroupMark(1);
    auto* entry = new CMonitorEntry(output, enabled);
    if (!AddUnique(entry)) entry->Release();
  });
}

void TMonitorList::SaveNumbered(TQsmRegNode& node) {
  CAutoLock<TMonitorList> lock(*this);
  int n = 0;
  ForEach([&](CMonitorEntry* entry) {
    TQsmRegNode* child = NumberedChild(node, ++n);
    if (child == nullptr) return;
    child->WriteInt("VideoOutputID", entry->GetVideoOutput()->GetGlobalID());
    child->WriteBool("Enabled", entry->IsEnabled());
  });
}

bool TMonitorList::AddUnique(CMonitorEntry* entry) {
  CAutoLock<TMonitorList> lock(*this);
  if (FindByGlobalID(entry->GetVideoOutput()->GetGlobalID()) != nullptr) return false;
  Add(entry);
  return true;
}

CMonitorEntry* TMonitorList::FindByGlobalID(int32_t id) {
  CAutoLock<TMonitorList> lock(*this);
  CMonitorEntry* found = nullptr;
  ForEach([&](CMonitorEntry* entry) {
    if (found == nullptr && entry->GetVideoOutput()->GetGlobalID() == id) found = entry;
  });
  return found;
}

// --- tours ---

namespace {

// The required values of a tour or cycle node: id, name, description, the dwell
// time and the enabled flag.
struct TSequenceValues {
  int32_t Id = 0;
  std::string Name;
  std::string Description;
  int32_t Time = 0;
  bool Enabled = false;

  bool Read(const TQsmRegNode& node, const char* idName, const char* timeName) {
    TSetupValueReader r(node);
    return r.Int(idName, Id) && r.Text("Name", Name) && r.Text("Description", Description) && r.Int(timeName, Time) &&
           r.Bool("Enabled", Enabled);
  }
};

// Writes them, each only when the one before it was written.
void SaveSequenceValues(TQsmRegNode& node, const TRessource& sequence, const char* idName, const char* timeName,
                        int32_t time) {
  (void)(node.WriteInt(idName, sequence.GetGlobalID()) && node.WriteString("Name", sequence.GetName()) &&
         node.WriteString("Description", sequence.GetDescription()) && node.WriteInt(timeName, time) &&
         node.WriteBool("Enabled", sequence.IsEnabled()));
}

}  // namespace

CCameraTour::CCameraTour(TRessourceOwner* owner, int32_t tourId, std::string name, std::string description,
                         bool enabled, int32_t waitingTime)
    : TRessource(owner, tourId, tourId, std::move(name), std::move(description), enabled, TRessourceKind::CameraTour),
      m_waitingTime(waitingTime) {}

CCameraTour* CCameraTour::CreateFromNode(TRessourceOwner* owner, TSetupRessources* /*setup*/, const TQsmRegNode& node) {
  TSequenceValues v;
  if (!v.Read(node, "TourID", "WaitingTime")) return nullptr;
  auto* tour = new CCameraTour(owner, v.Id, std::move(v.Name), std::move(v.Description), v.Enabled, v.Time);
  if (const TQsmRegNode* positions = node.OpenKey("PositionList")) {
    ForEachNumberedChild(*positions, [tour](const TQsmRegNode& child) {
      // An entry without a value gets position 0, disabled.
      int16_t position = 0;
      bool positionEnabled = false;
      TSetupValueReader entry(child);
      if (!(entry.Short("Position", position) && entry.Bool("Enabled", positionEnabled))) {
        position = 0;
        positionEnabled = false;
      }
      tour->m_positions.AddEntry(new CCameraPositionEntry(static_cast<uint16_t>(position), positionEnabled));
    });
  }
  return tour;
}

void CCameraTour::Save(TQsmRegNode& node) const {
  SaveSequenceValues(node, *this, "TourID", "WaitingTime", m_waitingTime);
  TQsmRegNode* list = node.OpenKey("PositionList", true);
  if (list == nullptr) return;
  CAutoLock<TPositionList> lock(m_positions);
  int n = 0;
  m_positions.ForEach([&](CCameraPositionEntry* entry) {
    TQsmRegNode* child = NumberedChild(*list, ++n);
    if (child == nullptr) return;
    child->WriteInt("Position", entry->GetPosition());
    child->WriteBool("Enabled", entry->IsEnabled());
  });
}

// --- cycles ---

CMonitorCycle::CMonitorCycle(TRessourceOwner* owner, int32_t cycleId, std::string name, std::string description,
                             bool enabled, int32_t cycleTime)
    : TRessource(owner, cycleId, cycleId, std::move(name), std::move(description), enabled,
                 TRessourceKind::MonitorCycle),
      m_cycleTime(cycleTime) {}

CMonitorCycle* CMonitorCycle::CreateFromNode(TRessourceOwner* owner, TSetupRessources* setup, const TQsmRegNode& node) {
  TSequenceValues v;
  if (!v.Read(node, "CycleID", "CycleTime")) return nullptr;
  auto* cycle = new CMonitorCycle(owner, v.Id, std::move(v.Name), std::move(v.Description), v.Enabled, v.Time);
  const TQsmRegNode* cameras = node.OpenKey("CameraList");
  if (cameras != nullptr && setup != nullptr) cycle->m_cameras.LoadFromNode(*cameras, *setup);
  return cycle;
}

void CMonitorCycle::Save(TQsmRegNode& node) const {
  SaveSequenceValues(node, *this, "CycleID", "CycleTime", m_cycleTime);
  if (TQsmRegNode* list = node.OpenKey("CameraList", true)) m_cameras.SaveNumbered(*list);
}
