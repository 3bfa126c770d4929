#include "setupmodel/resource_link.h"

#include "setupmodel/setup_ressources.h"
#include "setupmodel/setup_values.h"
#include "setupmodel/video_resource.h"

namespace {

// Counts an attachment on the target's owner.
void AddOwnerRef(const TRessource* target) {
  if (target->GetOwner() != nullptr) target->GetOwner()->AddRef();
}
void ReleaseOwnerRef(TRessourceOwner* owner) {
  if (owner != nullptr) owner->Release();
}

// The values that every link node starts with.
struct TLinkValues {
  int32_t GlobalID = 0;
  int32_t LocalID = 0;
  bool Enabled = false;

  bool Read(TSetupValueReader& r) {
    return r.Int("GlobalID", GlobalID) && r.Int("LocalID", LocalID) && r.Bool("Enabled", Enabled);
  }
};

}  // namespace

TRessourceLink::TRessourceLink(TRessourceOwner* owner, int32_t localId, int32_t globalId, bool enabled,
                               TRessourceLinkKind linkKind)
    : m_owner(owner),
      m_ownerId(owner != nullptr ? owner->GetUserID() : 0),
      m_localId(localId),
      m_globalId(globalId),
      m_enabled(enabled),
      m_linkKind(linkKind) {
  if (m_owner != nullptr) m_owner->AddRef();
}

TRessourceLink::~TRessourceLink() {
  if (m_holdsOwner && m_owner != nullptr) m_owner->Release();
}

void TRessourceLink::ReleaseReferences() {
  CopyTargetID();
  Detach();
  if (m_holdsOwner) {
    m_holdsOwner = false;
    ReleaseOwnerRef(m_owner);
  }
}

void TRessourceLink::SaveLinkBase(TQsmRegNode& node) {
  CopyTargetID();
  node.WriteInt("GlobalID", m_globalId);
  node.WriteInt("LocalID", m_localId);
  node.WriteBool("Enabled", m_enabled);
}

void TRessourceLink::CopyTargetID() {
  if (const TRessource* target = GetTarget()) m_globalId = target->GetGlobalID();
}

TVideoInput* TRessourceLink::LookUpVideoInput() const {
  TSetupRessources* setup = m_owner != nullptr ? m_owner->GetOwnerSetup() : nullptr;
  return setup != nullptr ? setup->VideoInputs().Find(m_globalId) : nullptr;
}

TVideoOutput* TRessourceLink::LookUpVideoOutput() const {
  TSetupRessources* setup = m_owner != nullptr ? m_owner->GetOwnerSetup() : nullptr;
  return setup != nullptr ? setup->VideoOutputs().Find(m_globalId) : nullptr;
}

// --- video sensor ---

TVideoSensor::TVideoSensor(TRessourceOwner* owner, int32_t localId, int32_t globalId, bool enabled)
    : TRessourceLink(owner, localId, globalId, enabled, TRessourceLinkKind::VideoSensor) {}

TVideoSensor::~TVideoSensor() { TVideoSensor::Detach(); }

TVideoSensor* TVideoSensor::CreateFromNode(TRessourceOwner* owner, const TQsmRegNode& node) {
  TSetupValueReader r(node);
  TLinkValues v;
  bool multi = false;
  if (!(v.Read(r) && r.Bool("Multi", multi))) return nullptr;
  auto* sensor = new TVideoSensor(owner, v.LocalID, v.GlobalID, v.Enabled);
  sensor->m_multi = multi;
  r.Bool("ReactionRescann", sensor->m_reactionRescann);
  r.Bool("ReactionSetup", sensor->m_reactionSetup);
  return sensor;
}

void TVideoSensor::Save(TQsmRegNode& node) {
  SaveLinkBase(node);
  node.WriteBool("Multi", m_multi);
  node.WriteBool("ReactionRescann", m_reactionRescann);
  node.WriteBool("ReactionSetup", m_reactionSetup);
  node.WriteBool("- Linked", m_target != nullptr);
}

void TVideoSensor::ResolveReferences() {
  if (!WantsTarget()) return;
  if (TVideoInput* input = LookUpVideoInput()) AttachTo(input);
}

TRessource* TVideoSensor::GetTarget() const { return m_target; }

void TVideoSensor::AttachTo(TVideoInput* input) {
  if (m_target == input) return;
  Detach();
  m_target = input;
  AddOwnerRef(input);
  input->SetSensor(this);
}

void TVideoSensor::Detach() {
  if (m_target == nullptr) return;
  TVideoInput* input = m_target;
  m_target = nullptr;
  TVideoSensor* current = nullptr;
  if (input->GetSensor(current) && current == this) input->DropSensor();
  ReleaseOwnerRef(input->GetOwner());
}

// --- video input link ---

TVideoInputLink::TVideoInputLink(TRessourceOwner* owner, int32_t localId, int32_t globalId, bool enabled, bool ptz)
    : TRessourceLink(owner, localId, globalId, enabled, TRessourceLinkKind::VideoInputLink), m_ptz(ptz) {}

TVideoInputLink::~TVideoInputLink() { TVideoInputLink::Detach(); }

TVideoInputLink* TVideoInputLink::CreateFromNode(TRessourceOwner* owner, const TQsmRegNode& node) {
  TSetupValueReader r(node);
  TLinkValues v;
  bool ptz = false;
  if (!(v.Read(r) && r.Bool("PTZ", ptz))) return nullptr;
  return new TVideoInputLink(owner, v.LocalID, v.GlobalID, v.Enabled, ptz);
}

void TVideoInputLink::Save(TQsmRegNode& node) {
  SaveLinkBase(node);
  node.WriteBool("PTZ", m_ptz);
  node.WriteBool("- Linked", m_target != nullptr);
  node.WriteBool("- PTZ Linked", m_ptzLinked);
}

void TRessourceLink::Reassign(bool enabled, int32_t globalId) {
  Detach();
  m_enabled = enabled;
  m_globalId = globalId;
  ResolveReferences();
}

void TVideoInputLink::Reassign(bool enabled, bool ptz, int32_t globalId) {
  Detach();
  m_ptz = ptz;
  TRessourceLink::Reassign(enabled, globalId);
}

void TRessourceLink::Change(bool enabled, int32_t globalId) {
  if (GetTarget() != nullptr) return Reassign(enabled, globalId);
  m_enabled = enabled;
  m_globalId = globalId;
}

void TVideoInputLink::Change(bool enabled, bool ptz, int32_t globalId) {
  if (GetTarget() != nullptr) return Reassign(enabled, ptz, globalId);
  m_ptz = ptz;
  TRessourceLink::Change(enabled, globalId);
}

void TVideoInputLink::ResolveReferences() {
  if (!WantsTarget()) return;
  if (TVideoInput* input = LookUpVideoInput()) AttachTo(input);
}

TRessource* TVideoInputLink::GetTarget() const { return m_target; }

void TVideoInputLink::AttachTo(TVideoInput* input) {
  if (m_target == input) return;
  Detach();
  m_target = input;
  input->AddLink(this);
  AddOwnerRef(input);
  if (m_ptz) {
    m_ptzLinked = true;
    AddOwnerRef(input);
    input->SetPTZLink(this);
  }
}

void TVideoInputLink::LosePTZRole() {
  if (!m_ptzLinked) return;
  m_ptzLinked = false;
  if (m_target != nullptr) ReleaseOwnerRef(m_target->GetOwner());
}

void TVideoInputLink::Detach() {
  if (m_target == nullptr) return;
  TVideoInput* input = m_target;
  m_target = nullptr;
  input->RemoveLink(this);
  TRessourceOwner* owner = input->GetOwner();
  if (m_ptzLinked) {
    m_ptzLinked = false;
    TVideoInputLink* holder = nullptr;
    if (input->GetPTZLink(holder) && holder == this) input->DropPTZLink();
    ReleaseOwnerRef(owner);
  }
  ReleaseOwnerRef(owner);
}

// --- video output link ---

TVideoOutputLink::TVideoOutputLink(TRessourceOwner* owner, int32_t localId, int32_t globalId, bool enabled)
    : TRessourceLink(owner, localId, globalId, enabled, TRessourceLinkKind::VideoOutputLink) {}

TVideoOutputLink::~TVideoOutputLink() { TVideoOutputLink::Detach(); }

TVideoOutputLink* TVideoOutputLink::CreateFromNode(TRessourceOwner* owner, const TQsmRegNode& node) {
  TSetupValueReader r(node);
  TLinkValues v;
  if (!v.Read(r)) return nullptr;
  return new TVideoOutputLink(owner, v.LocalID, v.GlobalID, v.Enabled);
}

void TVideoOutputLink::Save(TQsmRegNode& node) {
  SaveLinkBase(node);
  node.WriteBool("- Linked", m_target != nullptr);
}

void TVideoOutputLink::ResolveReferences() {
  if (!WantsTarget()) return;
  if (TVideoOutput* output = LookUpVideoOutput()) AttachTo(output);
}

TRessource* TVideoOutputLink::GetTarget() const { return m_target; }

void TVideoOutputLink::AttachTo(TVideoOutput* output) {
  if (m_target == output) return;
  Detach();
  m_target = output;
  output->AddLink(this);
  AddOwnerRef(output);
}

void TVideoOutputLink::Detach() {
  if (m_target == nullptr) return;
  TVideoOutput* output = m_target;
  m_target = nullptr;
  output->RemoveLink(this);
  ReleaseOwnerRef(output->GetOwner());
}
