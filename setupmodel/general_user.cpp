#include "setupmodel/general_user.h"

#include <cctype>

#include "base/md5.h"
#include "setupmodel/resource.h"
#include "setupmodel/right_profile.h"
#include "setupmodel/server_setup.h"

std::string ComputeUserChecksum(int32_t accessProfile, std::string_view name, int32_t rightProfileId,
                                std::string_view password) {
  std::string lower(name);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::string text = std::to_string(accessProfile) + "," + lower + "," + std::to_string(rightProfileId) + "," +
                           std::string(password);
  TMD5Result result;
  return MD5Text(result, text.data(), text.size());
}

namespace {
TUserValues MakeValues(int64_t id, std::string name, std::string password, std::string checksum,
                       std::string fullName, std::string description, int32_t rightProfileId, int32_t accessProfile,
                       int32_t kind) {
  TUserValues v;
  v.Type = kind;
  v.UserID = id;
  v.Name = std::move(name);
  v.Password = std::move(password);
  v.Checksum = std::move(checksum);
  v.FullName = std::move(fullName);
  v.Description = std::move(description);
  v.RightProfileID = rightProfileId;
  v.AccessProfile = accessProfile;
  return v;
}
}  // namespace

CGeneralUser::CGeneralUser(CServerSetupObject* setup, int64_t id, std::string name, std::string password,
                           std::string checksum, std::string fullName, std::string description,
                           int32_t rightProfileId, int32_t accessProfile, int32_t kind)
    : m_setup(setup),
      m_values(MakeValues(id, std::move(name), std::move(password), std::move(checksum), std::move(fullName),
                          std::move(description), rightProfileId, accessProfile, kind)) {
  m_checksumValid = VerifyChecksum();
}

CGeneralUser::CGeneralUser(CServerSetupObject* setup, int64_t id, std::string name, std::string password,
                           std::string fullName, std::string description, int32_t rightProfileId,
                           int32_t accessProfile, int32_t kind)
    : m_setup(setup),
      m_values(MakeValues(id, std::move(name), std::move(password), "", std::move(fullName), std::move(description),
                          rightProfileId, accessProfile, kind)) {
  ComputeChecksum();
}

CGeneralUser::~CGeneralUser() { ReleaseAndClear(m_configuredProfile); }

TSetupRessources* CGeneralUser::GetOwnerSetup() const { return m_setup; }

void CGeneralUser::Save(TQsmRegNode& node) { Values().Write(node); }

bool CGeneralUser::MayUseVideoInput(int32_t globalId) const {
  return RightProfileAllows(m_activeProfile, TRightKind::VideoInput, globalId);
}
bool CGeneralUser::MayUseVideoOutput(int32_t globalId) const {
  return RightProfileAllows(m_activeProfile, TRightKind::VideoOutput, globalId);
}
bool CGeneralUser::MayUseOutputContact(int32_t globalId) const {
  return RightProfileAllows(m_activeProfile, TRightKind::OutputContact, globalId);
}
bool CGeneralUser::MayUsePTZ(int32_t globalId) const {
  return RightProfileAllows(m_activeProfile, TRightKind::PTZ, globalId);
}
bool CGeneralUser::MayUseVideoSensor(int32_t globalId) const {
  return RightProfileAllows(m_activeProfile, TRightKind::VideoSensor, globalId);
}

void CGeneralUser::ComputeChecksum() {
  m_values.Checksum = ComputeUserChecksum(m_values.AccessProfile, m_values.Name, m_values.RightProfileID,
                                         m_values.Password);
  m_checksumValid = true;
}

bool CGeneralUser::VerifyChecksum() const {
  return m_values.Checksum ==
         ComputeUserChecksum(m_values.AccessProfile, m_values.Name, m_values.RightProfileID, m_values.Password);
}

void CGeneralUser::TakeValues(const TUserValues& values) {
  const int32_t kind = m_values.Type;
  m_values = values;
  m_values.Type = kind;
}

void CGeneralUser::SetActiveRightProfile(CRightProfile* profile) {
  m_activeProfile = profile != nullptr ? profile : m_configuredProfile;
}

void CGeneralUser::SetRightProfile(int32_t id) {
  m_values.RightProfileID = id;
  LookUpRightProfile();
}

void CGeneralUser::LookUpRightProfile() {
  ReleaseAndClear(m_configuredProfile);
  if (m_values.RightProfileID != 0 && m_setup != nullptr) {
    ReplaceHeld(m_configuredProfile, m_setup->RightProfiles().Find(m_values.RightProfileID));
  }
  m_activeProfile = m_configuredProfile;
}

void CGeneralUser::ReleaseRightProfile() {
  ReleaseAndClear(m_configuredProfile);
  m_activeProfile = nullptr;
}

CGeneralUserDataOnly::CGeneralUserDataOnly(const TUserValues& v)
    : CGeneralUser(nullptr, v.UserID, v.Name, v.Password, v.Checksum, v.FullName, v.Description, v.RightProfileID,
                   v.AccessProfile, USER_KIND_DATA_ONLY) {
  SetFlags(v.Modified, v.Configured);
}
