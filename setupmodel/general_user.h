// CGeneralUser: a configured login of the system (an operator, the built-in
// administrator, an I/O or keyboard client or one interface of such a client).
//
// The 64-bit user id is also the user's address on the action bus and the owner
// id of the resources of an interface. A checksum binds the access profile, the
// name, the right profile and the password digest together: a user whose stored
// rights or password were changed without a new checksum is not checksum-valid,
// and the login refuses it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "setupmodel/access_profile.h"
#include "setupmodel/login_user.h"
#include "setupmodel/registry.h"
#include "setupmodel/resource_owner.h"
#include "setupmodel/setup_values.h"

class CRightProfile;
class CServerSetupObject;

// User kinds ("Type").
constexpr int32_t USER_KIND_DATA_ONLY = 0;
constexpr int32_t USER_KIND_OPERATOR = 1;
constexpr int32_t USER_KIND_INTERFACE = 2;
constexpr int32_t USER_KIND_CLIENT = 3;
constexpr int32_t USER_KIND_SYSADMIN = 4;

// MD5 of "%d,%s,%d,%s" (access profile, lower-cased name, right profile id,
// password text) as 32 lower-case hexadecimal characters.
std::string ComputeUserChecksum(int32_t accessProfile, std::string_view name, int32_t rightProfileId,
                                std::string_view password);

// The values of one "Users" entry.
struct TUserValues {
  int32_t Type = 0;
  int64_t UserID = 0;
  std::string Name;
  std::string Password;
  std::string Checksum;
  std::string FullName;
  std::string Description;
  int32_t RightProfileID = 0;
  int32_t AccessProfile = 0;
  int32_t Priority = 0;
  bool Modified = false;
  bool Configured = false;

  // Reads what is present; a missing or mistyped value keeps the member.
  void Read(const TQsmRegNode& node) { LoadSetupValues(&node, *this); }
  void Write(TQsmRegNode& node) const { SaveSetupValues(node, *this); }

  template <typename Visitor, typename Self>
  static void VisitValues(Visitor& v, Self& s) {
    v.Int("Type", s.Type);
    v.Int64("UserID", s.UserID);
    v.Text("Username", s.Name);
    v.Text("Password", s.Password);
    v.Text("Checksum", s.Checksum);
    v.Text("Fullname", s.FullName);
    v.Text("Description", s.Description);
    v.Int("RightProfile", s.RightProfileID);
    v.Int("AccessProfile", s.AccessProfile);
    v.Int("Priority", s.Priority);
    v.Bool("Modified", s.Modified);
    v.Bool("Configured", s.Configured);
  }
};

// The login part (CLoginUser) keeps the connections under which the user is
// logged in; it moves to the user object of a new setup when the setup changes.
class CGeneralUser : public TRessourceOwner, public CLoginUser {
 public:
  // The first form: the checksum is given and verified.
  CGeneralUser(CServerSetupObject* setup, int64_t id, std::string name, std::string password, std::string checksum,
               std::string fullName, std::string description, int32_t rightProfileId, int32_t accessProfile,
               int32_t kind);
  // The second form: the checksum is computed.
  CGeneralUser(CServerSetupObject* setup, int64_t id, std::string name, std::string password, std::string fullName,
               std::string description, int32_t rightProfileId, int32_t accessProfile, int32_t kind);
  ~CGeneralUser() override;
  CGeneralUser(const CGeneralUser&) = delete;
  CGeneralUser& operator=(const CGeneralUser&) = delete;

  int64_t GetUserID() const override { return m_values.UserID; }
  TSetupRessources* GetOwnerSetup() const override;

  // Looks up the objects the user names by id in its setup.
  virtual void ResolveReferences() = 0;
  // Drops what ResolveReferences took.
  virtual void ReleaseReferences() = 0;
  // Writes the user's values into its "Users" entry.
  virtual void Save(TQsmRegNode& node);
  virtual bool IsID(int64_t id) const { return id == m_values.UserID; }

  bool MayAccessDatabase() const { return (m_values.AccessProfile & ACCESS_DATABASE) != 0; }
  bool MayControlDatabase() const { return (m_values.AccessProfile & ACCESS_CONTROL_DATABASE) != 0; }
  bool MaySendDirectActions() const { return (m_values.AccessProfile & ACCESS_DIRECT_ACTIONS) != 0; }
  bool MaySendSpecialActions() const { return (m_values.AccessProfile & ACCESS_SPECIAL_ACTIONS) != 0; }
  bool MaySendAlarmActions() const { return (m_values.AccessProfile & ACCESS_ALARM_ACTIONS) != 0; }
  bool AccessFlag19() const { return (m_values.AccessProfile & ACCESS_FLAG19) != 0; }
  bool HasAccess(int32_t bits) const { return (m_values.AccessProfile & bits) == bits; }

  // Right checks on the active right profile (none: everything allowed).
  bool MayUseVideoInput(int32_t globalId) const;
  bool MayUseVideoOutput(int32_t globalId) const;
  bool MayUseOutputContact(int32_t globalId) const;
  bool MayUsePTZ(int32_t globalId) const;
  bool MayUseVideoSensor(int32_t globalId) const;

  // Stores the computed checksum and sets checksum valid.
  void ComputeChecksum();
  // The stored checksum equals the computed one, byte by byte.
  bool VerifyChecksum() const;
  bool IsChecksumValid() const { return m_checksumValid; }
  // Sets checksum valid from VerifyChecksum (after stored values were taken).
  void VerifyStoredChecksum() { m_checksumValid = VerifyChecksum(); }

  CServerSetupObject* GetSetup() const { return m_setup; }
  int32_t GetKind() const { return m_values.Type; }
  const std::string& GetName() const { return m_values.Name; }
  const std::string& GetFullName() const { return m_values.FullName; }
  const std::string& GetDescription() const { return m_values.Description; }
  const std::string& GetPassword() const { return m_values.Password; }
  const std::string& GetChecksum() const { return m_values.Checksum; }
  int32_t GetRightProfileID() const { return m_values.RightProfileID; }
  int32_t GetAccessProfile() const { return m_values.AccessProfile; }
  void SetAccessProfile(int32_t bits) { m_values.AccessProfile = bits; }
  int32_t GetPriority() const { return m_values.Priority; }
  bool IsModified() const { return m_values.Modified; }
  void SetModified(bool modified) { m_values.Modified = modified; }
  bool IsConfigured() const { return m_values.Configured; }

  // Takes every user value of the record (the id too, not the kind); checksum
  // valid is left.
  void TakeValues(const TUserValues& values);
  // The user's values as a "Users" entry ("Type" is the user kind).
  const TUserValues& Values() const { return m_values; }

  // The profile that ResolveReferences found, and the one the right checks use.
  CRightProfile* GetConfiguredRightProfile() const { return m_configuredProfile; }
  CRightProfile* GetActiveRightProfile() const { return m_activeProfile; }
  // The dispatcher's change of the active profile; none restores the configured one.
  void SetActiveRightProfile(CRightProfile* profile);
  // Binds the right profile of that global id from the setup's list (0 or not
  // found: none) in place of the former one; the check value stays as it is.
  void SetRightProfile(int32_t id);

 protected:
  // Releases a profile held before; looks the right profile id up among the
  // setup's right profiles (id 0 or no setup: none); the active profile becomes
  // the configured one.
  void LookUpRightProfile();
  void ReleaseRightProfile();
  void SetChecksumValid(bool valid) { m_checksumValid = valid; }
  void SetPassword(std::string password) { m_values.Password = std::move(password); }
  void SetChecksum(std::string checksum) { m_values.Checksum = std::move(checksum); }
  void SetFullName(std::string text) { m_values.FullName = std::move(text); }
  void SetDescription(std::string text) { m_values.Description = std::move(text); }
  void SetFlags(bool modified, bool configured) {
    m_values.Modified = modified;
    m_values.Configured = configured;
  }

 private:
  CServerSetupObject* m_setup;
  TUserValues m_values;  // "Type" holds the user kind
  bool m_checksumValid = false;
  CRightProfile* m_configuredProfile = nullptr;
  CRightProfile* m_activeProfile = nullptr;
};
// A temporary record that holds one "Users" entry while the real object is built.
class CGeneralUserDataOnly : public CGeneralUser {
 public:
  explicit CGeneralUserDataOnly(const TUserValues& values);
  void ResolveReferences() override {}
  void ReleaseReferences() override {}
};
