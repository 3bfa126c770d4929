/*
 * Creates right profiles from their stored nodes, saves them and decides from a profile's five
 * lists whether a resource may be used.
 */
#include "setupmodel/right_profile.h"

#include <utility>

#include "setupmodel/profile_io.h"
#include "setupmodel/setup_ressources.h"

CRightProfile::CRightProfile(TRessourceOwner* owner, int32_t globalId, std::string name, std::string description,
                             bool enabled)
    : TRessource(owner, globalId, globalId, std::move(name), std::move(description), enabled,
                 TRessourceKind::RightProfile) {}

CRightProfile* CRightProfile::CreateFromNode(TRessourceOwner* owner, TSetupRessources* setup, const TQsmRegNode& node) {
  return ReadProfile<CRightProfile>(owner, setup, node);
}

void CRightProfile::Save(TQsmRegNode& node) const { SaveProfile(*this, node); }

bool RightProfileAllows(const CRightProfile* profile, TRightKind kind, int32_t globalId) {
  // No restriction applies without a resource id, without a profile or with a disabled profile.
  if (globalId == 0 || profile == nullptr || !profile->IsEnabled()) return true;
  auto check = [&](auto& list) {
    if (!list.Enabled) return true;
    // For cameras the ids -1 and -2 pass whatever the list holds; under the other kinds they are
    // looked up normally.
    if (kind == TRightKind::VideoInput && (globalId == -1 || globalId == -2)) return true;
    const bool found = list.Contains(globalId);
    // With 5 and 7 listed, an allowed list accepts 5 and refuses 6, a blocking list the reverse.
    return list.Allowed ? found : !found;
  };
  switch (kind) {
    case TRightKind::VideoInput:
      return check(profile->VideoInputs());
    case TRightKind::VideoOutput:
      return check(profile->VideoOutputs());
    case TRightKind::OutputContact:
      return check(profile->OutputContacts());
    case TRightKind::PTZ:
      return check(profile->PTZHeads());
    case TRightKind::VideoSensor:
      return check(profile->VideoSensors());
  }
  return false;
}
