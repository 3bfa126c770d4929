#include "setupmodel/video_resource.h"

#include <utility>

#include "setupmodel/resource_link.h"
#include "setupmodel/setup_ressources.h"
#include "setupmodel/setup_values.h"
#include "setupmodel/tours_cycles.h"

template <class Link>
Link* TAttachedLinkList<Link>::FindLinkOfInterface(int64_t interfaceId) {
  CAutoLock<TAttachedLinkList> lock(*this);
  Link* found = nullptr;
  this->ForEach([&](Link* link) {
    if (found == nullptr && link->GetOwnerID() == interfaceId) found = link;
  });
  return found;
}

template class TAttachedLinkList<TVideoInputLink>;
template class TAttachedLinkList<TVideoOutputLink>;

namespace {

template <class Link>
void AddAttached(TAttachedLinkList<Link>& list, Link* link) {
  CAutoLock<TAttachedLinkList<Link>> lock(list);
  list.Add(link);
}

template <class Link>
void RemoveAttached(TAttachedLinkList<Link>& list, Link* link) {
  CAutoLock<TAttachedLinkList<Link>> lock(list);
  list.RemoveElement(link);
}

// The global id of a held object, 0 for none.
int32_t GlobalIdOf(const TRessource* resource) { return resource != nullptr ? resource->GetGlobalID() : 0; }

}  // namespace

// --- video input ---

TVideoInput::TVideoInput(TRessourceOwner* owner, int32_t localId, int32_t globalId, std::string name,
                         std::string description, bool enabled, bool pictureDetection, int32_t signalType,
                         bool syncDetection, int32_t thresholdValue)
    : TRessource(owner, localId, globalId, std::move(name), std::move(description), enabled,
                 TRessourceKind::VideoInput),
      m_pictureDetection(pictureDetection),
      m_thresholdValue(thresholdValue),
      m_syncDetection(syncDetection),
      m_signalType(signalType) {}

TVideoInput::~TVideoInput() {
  // Links that are still attached must not point at a freed input.
  while (TVideoInputLink* link = m_links.TakeFirst()) link->Detach();
  if (m_sensor != nullptr) m_sensor->Detach();
  DropPTZLink();
  ReleaseAndClear(m_defaultTour);
  ReleaseAndClear(m_startupTour);
}

TVideoInput* TVideoInput::CreateFromNode(TRessourceOwner* owner, TSetupRessources* setup, const TQsmRegNode& node) {
  TDeviceBaseValues base;
  int32_t defaultTour = 0;
  bool pictureDetection = false;
  int32_t signalType = 0;
  bool syncDetection = false;
  int32_t threshold = 0;
  TSetupValueReader r(node);
  if (!(base.Read(node) && r.Int("DefaultTour", defaultTour) && r.Bool("PictureDetection", pictureDetection) &&
        r.Int("SignalType", signalType) && r.Bool("SyncDetection", syncDetection) &&
        r.Int("ThresholdValue", threshold)))
    return nullptr;
  TVideoInput* input = FactoryOf(setup).NewVideoInput(owner, base.LocalID, base.GlobalID, std::move(base.Name),
                                                      std::move(base.Description), base.Enabled, pictureDetection,
                                                      signalType, syncDetection, threshold);
  if (input == nullptr) return nullptr;
  input->m_defaultTourId = defaultTour;
  r.Bool("ReactionRescann", input->m_reactionRescann);
  r.Bool("ReactionSetup", input->m_reactionSetup);
  r.Int("StartupState", input->m_startupState);
  r.Int("StartupTour", input->m_startupTourId);
  r.Int("StartupPosition", input->m_startupPosition);
  return input;
}

void TVideoInput::Save(TQsmRegNode& node) const {
  SaveDeviceBase(node);
  node.WriteInt("DefaultTour", GlobalIdOf(m_defaultTour));
  node.WriteBool("PictureDetection", m_pictureDetection);
  node.WriteInt("SignalType", m_signalType);
  node.WriteBool("SyncDetection", m_syncDetection);
  node.WriteInt("ThresholdValue", m_thresholdValue);
  node.WriteBool("ReactionRescann", m_reactionRescann);
  node.WriteBool("ReactionSetup", m_reactionSetup);
  node.WriteInt("StartupTour", GlobalIdOf(m_startupTour));
  node.WriteInt("StartupState", m_startupState);
  node.WriteInt("StartupPosition", m_startupPosition);
  node.WriteBool("- Has PTZ", m_ptzLink != nullptr);
  node.WriteInt("- Count Of MDask Links", m_links.Count());
}

void TVideoInput::ResolveReferences(TSetupRessources& setup) {
  if (CCameraTour* tour = setup.CameraTours().Find(m_startupTourId)) ReplaceHeld(m_startupTour, tour);
  if (CCameraTour* tour = setup.CameraTours().Find(m_defaultTourId)) ReplaceHeld(m_defaultTour, tour);
}

void TVideoInput::ReleaseReferences() {
  TRessource::ReleaseReferences();
  while (TVideoInputLink* link = m_links.TakeFirst()) link->ReleaseReferences();
  DropPTZLink();
  // The sensor must not keep pointing at this input.
  if (m_sensor != nullptr) m_sensor->Detach();
  ReleaseAndClear(m_defaultTour);
  ReleaseAndClear(m_startupTour);
}

void TVideoInput::AddLink(TVideoInputLink* link) { AddAttached(m_links, link); }
void TVideoInput::RemoveLink(TVideoInputLink* link) { RemoveAttached(m_links, link); }

void TVideoInput::SetPTZLink(TVideoInputLink* link) {
  if (m_ptzLink == link) return;
  if (m_ptzLink != nullptr) {
    TVideoInputLink* previous = m_ptzLink;
    previous->SetEnabled(false);
    previous->LosePTZRole();
    DropPTZLink();
  }
  m_ptzLink = link;
  if (link->GetOwner() != nullptr) link->GetOwner()->AddRef();
}

void TVideoInput::DropPTZLink() {
  if (m_ptzLink == nullptr) return;
  TRessourceOwner* owner = m_ptzLink->GetOwner();
  m_ptzLink = nullptr;
  if (owner != nullptr) owner->Release();
}

void TVideoInput::SetSensor(TVideoSensor* sensor) {
  if (m_sensor == sensor) return;
  if (m_sensor != nullptr) {
    TVideoSensor* previous = m_sensor;
    previous->SetEnabled(false);
    previous->Detach();  // drops it from this input
  }
  m_sensor = sensor;
  if (sensor->GetOwner() != nullptr) sensor->GetOwner()->AddRef();
}

void TVideoInput::DropSensor() {
  if (m_sensor == nullptr) return;
  TRessourceOwner* owner = m_sensor->GetOwner();
  m_sensor = nullptr;
  if (owner != nullptr) owner->Release();
}

// --- video output ---

TVideoOutput::TVideoOutput(TRessourceOwner* owner, int32_t localId, int32_t globalId, std::string name,
                           std::string description, bool enabled)
    : TRessource(owner, localId, globalId, std::move(name), std::move(description), enabled,
                 TRessourceKind::VideoOutput) {}

TVideoOutput::~TVideoOutput() {
  while (TVideoOutputLink* link = m_links.TakeFirst()) link->Detach();
  ReleaseAndClear(m_defaultCycle);
  ReleaseAndClear(m_startupCycle);
  ReleaseAndClear(m_startupVideoInput);
}

TVideoOutput* TVideoOutput::CreateFromNode(TRessourceOwner* owner, TSetupRessources* setup, const TQsmRegNode& node) {
  TDeviceBaseValues base;
  if (!base.Read(node)) return nullptr;
  TVideoOutput* output = FactoryOf(setup).NewVideoOutput(owner, base.LocalID, base.GlobalID, std::move(base.Name),
                                                         std::move(base.Description), base.Enabled);
  if (output == nullptr) return nullptr;
  TSetupValueReader r(node);
  r.Int("StartupState", output->m_startupState);
  r.Int("DefaultCycle", output->m_defaultCycleId);
  r.Int("StartupCycle", output->m_startupCycleId);
  r.Int("StartupVideoInput", output->m_startupVideoInputId);
  return output;
}

void TVideoOutput::Save(TQsmRegNode& node) const {
  SaveDeviceBase(node);
  node.WriteInt("StartupState", m_startupState);
  node.WriteInt("DefaultCycle", GlobalIdOf(m_defaultCycle));
  node.WriteInt("StartupCycle", GlobalIdOf(m_startupCycle));
  node.WriteInt("StartupVideoInput", GlobalIdOf(m_startupVideoInput));
  node.WriteInt("- Count Of MDask Links", m_links.Count());
}

void TVideoOutput::ResolveReferences(TSetupRessources& setup) {
  if (CMonitorCycle* cycle = setup.MonitorCycles().Find(m_defaultCycleId)) ReplaceHeld(m_defaultCycle, cycle);
  if (CMonitorCycle* cycle = setup.MonitorCycles().Find(m_startupCycleId)) ReplaceHeld(m_startupCycle, cycle);
  if (TVideoInput* input = setup.VideoInputs().Find(m_startupVideoInputId)) ReplaceHeld(m_startupVideoInput, input);
}

void TVideoOutput::ReleaseReferences() {
  TRessource::ReleaseReferences();
  while (TVideoOutputLink* link = m_links.TakeFirst()) link->ReleaseReferences();
  ReleaseAndClear(m_defaultCycle);
  ReleaseAndClear(m_startupCycle);
  ReleaseAndClear(m_startupVideoInput);
}

void TVideoInput::SetDefaultTour(CCameraTour* tour) {
  ReplaceHeld(m_defaultTour, tour);
  m_defaultTourId = tour != nullptr ? tour->GetGlobalID() : 0;
}

void TVideoOutput::SetDefaultCycle(CMonitorCycle* cycle) {
  ReplaceHeld(m_defaultCycle, cycle);
  m_defaultCycleId = cycle != nullptr ? cycle->GetGlobalID() : 0;
}

void TVideoOutput::AddLink(TVideoOutputLink* link) { AddAttached(m_links, link); }
void TVideoOutput::RemoveLink(TVideoOutputLink* link) { RemoveAttached(m_links, link); }
