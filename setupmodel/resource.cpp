#include "setupmodel/resource.h"

#include <utility>

#include "setupmodel/setup_ressources.h"
#include "setupmodel/setup_values.h"

TRessource::TRessource(TRessourceOwner* owner, int32_t localId, int32_t globalId, std::string name,
                       std::string description, bool enabled, TRessourceKind kind)
    : m_owner(owner),
      m_ownerId(owner != nullptr ? owner->GetUserID() : 0),
      m_localId(localId),
      m_globalId(globalId),
      m_name(std::move(name)),
      m_description(std::move(description)),
      m_enabled(enabled),
      m_kind(kind) {
  if (m_owner != nullptr) m_owner->AddRef();
}

TRessource::~TRessource() {
  if (!m_released && m_owner != nullptr) m_owner->Release();
}

void TRessource::ReleaseReferences() {
  if (m_released) return;
  m_released = true;
  if (m_owner != nullptr) m_owner->Release();
}

bool TRessource::SaveDeviceBase(TQsmRegNode& node) const {
  return node.WriteInt("GlobalID", m_globalId) && node.WriteInt("LocalID", m_localId) &&
         node.WriteString("Name", m_name) && node.WriteString("Description", m_description) &&
         node.WriteBool("Enabled", m_enabled);
}

bool TDeviceBaseValues::Read(const TQsmRegNode& node) {
  TSetupValueReader r(node);
  return r.Int("GlobalID", GlobalID) && r.Int("LocalID", LocalID) && r.Text("Name", Name) &&
         r.Text("Description", Description) && r.Bool("Enabled", Enabled);
}

TInputContact::TInputContact(TRessourceOwner* owner, int32_t localId, int32_t globalId, std::string name,
                             std::string description, bool enabled, bool reactionRescann, bool reactionSetup,
                             int16_t operationType)
    : TRessource(owner, localId, globalId, std::move(name), std::move(description), enabled,
                 TRessourceKind::InputContact),
      m_reactionRescann(reactionRescann),
      m_reactionSetup(reactionSetup),
      m_operationType(operationType) {}

TInputContact* TInputContact::CreateFromNode(TRessourceOwner* owner, TSetupRessources* setup, const TQsmRegNode& node) {
  TDeviceBaseValues base;
  bool rescann = false;
  bool reactionSetup = false;
  int16_t operation = 0;
  TSetupValueReader r(node);
  if (!(base.Read(node) && r.Bool("ReactionRescann", rescann) && r.Bool("ReactionSetup", reactionSetup) &&
        r.Short("OperationType", operation)))
    return nullptr;
  return FactoryOf(setup).NewInputContact(owner, base.LocalID, base.GlobalID, std::move(base.Name),
                                          std::move(base.Description), base.Enabled, rescann, reactionSetup, operation);
}

void TInputContact::Save(TQsmRegNode& node) const {
  (void)(SaveDeviceBase(node) && node.WriteBool("ReactionRescann", m_reactionRescann) &&
         node.WriteBool("ReactionSetup", m_reactionSetup) && node.WriteShort("OperationType", m_operationType));
}

TOutputContact::TOutputContact(TRessourceOwner* owner, int32_t localId, int32_t globalId, std::string name,
                               std::string description, bool enabled, int32_t blinkOnTime, int32_t blinkPeriod,
                               int16_t startState)
    : TRessource(owner, localId, globalId, std::move(name), std::move(description), enabled,
                 TRessourceKind::OutputContact),
      m_blinkOnTime(blinkOnTime),
      m_blinkPeriod(blinkPeriod),
      m_startState(startState) {}

TOutputContact* TOutputContact::CreateFromNode(TRessourceOwner* owner, TSetupRessources* setup,
                                               const TQsmRegNode& node) {
  TDeviceBaseValues base;
  int32_t onTime = 0;
  int32_t period = 0;
  int16_t startState = 0;
  TSetupValueReader r(node);
  if (!(base.Read(node) && r.Int("BlinkOnTime", onTime) && r.Int("BlinkPeriod", period) &&
        r.Short("StartState", startState)))
    return nullptr;
  return FactoryOf(setup).NewOutputContact(owner, base.LocalID, base.GlobalID, std::move(base.Name),
                                           std::move(base.Description), base.Enabled, onTime, period, startState);
}

void TOutputContact::Save(TQsmRegNode& node) const {
  (void)(SaveDeviceBase(node) && node.WriteInt("BlinkOnTime", m_blinkOnTime) &&
         node.WriteInt("BlinkPeriod", m_blinkPeriod) && node.WriteShort("StartState", m_startState));
}

TIlluminator::TIlluminator(TRessourceOwner* owner, int32_t localId, int32_t globalId, std::string name,
                           std::string description, bool enabled, bool hasInputContact)
    : TRessource(owner, localId, globalId, std::move(name), std::move(description), enabled,
                 TRessourceKind::Illuminator),
      m_hasInputContact(hasInputContact) {}

TIlluminator* TIlluminator::CreateFromNode(TRessourceOwner* owner, TSetupRessources* setup, const TQsmRegNode& node) {
  TDeviceBaseValues base;
  bool hasContact = false;
  if (!(base.Read(node) && TSetupValueReader(node).Bool("HasInputContact", hasContact))) return nullptr;
  return FactoryOf(setup).NewIlluminator(owner, base.LocalID, base.GlobalID, std::move(base.Name),
                                         std::move(base.Description), base.Enabled, hasContact);
}

void TIlluminator::Save(TQsmRegNode& node) const {
  (void)(SaveDeviceBase(node) && node.WriteBool("HasInputContact", m_hasInputContact));
}
