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

CGeneralUser::CGeneralUser(CServerSetupObject* setup, int64_t id, std::string name, std::string password,
                           std::string checksum, std::string fullName, std::string description,
                           int32_t rightProfileId, int32_t accessProfile, int32_t kind)
    : m_setup(setup),
      m_userId(id),
      m_name(std::move(name)),
      m_fullName(std::move(fullName)),
      m_description(std::move(description)),
      m_checksum(std::move(checksum)),
      m_password(std::move(password)),
      m_rightProfileId(rightProfileId),
      m_accessProfile(accessProfile),
      m_kind(kind) {
  m_checksumValid = VerifyChecksum();
}

CGeneralUser::CGeneralUser(CServerSetupObject* setup, int64_t id, std::string name, std::string password,
                           std::string fullName, std::string description, int32_t rightProfileId,
                           int32_t accessProfile, int32_t kind)
    : m_setup(setup),
      m_userId(id),
      m_name(std::move(name)),
      m_fullName(std::move(fullName)),
      m_description(std::move(description)),
      m_password(std::move(password)),
      m_rightProfileId(rightProfileId),
      m_accessProfile(accessProfile),
      m_kind(kind) {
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
  m_checksum = ComputeUserChecksum(m_accessProfile, m_name, m_rightProfileId, m_password);
  m_checksumValid = true;
}

bool CGeneralUser::VerifyChecksum() const {
  return m_checksum == ComputeUserChecksum(m_accessProfile, m_name, m_rightProfileId, m_password);
}

void CGeneralUser::TakeValues(const TUserValues& v) {
  m_userId = v.UserID;
  m_name = v.Name;
  m_password = v.Password;
  m_checksum = v.Checksum;
  m_fullName = v.FullName;
  m_description = v.Description;
  m_rightProfileId = v.RightProfileID;
  m_accessProfile = v.AccessProfile;
  m_priority = v.Priority;
  m_modified = v.Modified;
  m_configured = v.Configured;
}

TUserValues CGeneralUser::Values() const {
  TUserValues v;
  v.Type = m_kind;
  v.UserID = m_userId;
  v.Name = m_name;
  v.Password = m_password;
  v.Checksum = m_checksum;
  v.FullName = m_fullName;
  v.Description = m_description;
  v.RightProfileID = m_rightProfileId;
  v.AccessProfile = m_accessProfile;
  v.Priority = m_priority;
  v.Modified = m_modified;
  v.Configured = m_configured;
  return v;
}

void CGeneralUser::SetActiveRightProfile(CRightProfile* profile) {
  m_activeProfile = profile != nullptr ? profile : m_configuredProfile;
}

void CGeneralUser::LookUpRightProfile() {
  ReleaseAndClear(m_configuredProfile);
  if (m_rightProfileId != 0 && m_setup != nullptr) {
    ReplaceHeld(m_configuredProfile, m_setup->RightProfiles().Find(m_rightProfileId));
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
