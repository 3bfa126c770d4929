#include "setupmodel/state_profile.h"

#include <utility>

#include "setupmodel/profile_io.h"

CStateProfile::CStateProfile(TRessourceOwner* owner, int32_t globalId, std::string name, std::string description,
                             bool enabled)
    : TRessource(owner, globalId, globalId, std::move(name), std::move(description), enabled,
                 TRessourceKind::StateProfile) {}

CStateProfile* CStateProfile::CreateFromNode(TRessourceOwner* owner, TSetupRessources* setup, const TQsmRegNode& node) {
  return ReadProfile<CStateProfile>(owner, setup, node);
}

void CStateProfile::Save(TQsmRegNode& node) const { SaveProfile(*this, node); }
