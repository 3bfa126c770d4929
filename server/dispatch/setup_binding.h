// The server's setup as the dispatcher sees it: CServerServerSetup with its
// user list, device clients and interfaces behind the dispatcher's views.
//
// The users' views live for the whole process, one per user id, so the
// sessions logged in under a user survive a setup change: a session adds
// itself to the view of its user (CSetupLogins), and each setup binds the
// views to its own user objects when the dispatcher first uses it.
#pragma once

#include <atomic>
#include <map>
#include <vector>
#include <memory>
#include <mutex>

#include "server/dispatch/dispatch_setup.h"
#include "server/dispatch/dispatch_user.h"

class CGeneralUser;
class CServerServerSetup;
class CUserList;

// A user, client or device interface of the setup.
class CSetupUser : public CDispatchUser {
 public:
  explicit CSetupUser(int64_t id) : m_id(id) {}

  // Binds the view to the user object of the setup in force (dispatcher, under
  // the setup lock).
  void Bind(CGeneralUser* user, class CSetupUserList* list);

  int64_t GetUserID() const override { return m_id; }
  int32_t GetUserKind() const override;
  const std::string& GetUserName() const override;
  const std::string& GetFullName() const override;
  const std::string& GetDescription() const override;
  int32_t GetAccessProfile() const override;
  int32_t GetClientType() const override;
  int32_t GetInterfaceType() const override;
  bool IsUserEnabled() const override;
  bool IsVirtualClient() const override;
  CDispatchUser* GetClientLogin() const override;
  bool IsIntact() const override;
  std::string GetPasswordDigest() const override;
  bool HasRight(TUserRight right) const override;
  bool MayUse(TResourceRight right, int32_t number) const override;
  bool FindLocalVideoOutput(int32_t global, int32_t& local) const override;
  bool FindLocalVideoInput(int32_t global, int32_t& local) const override;
  std::vector<int32_t> GetKeyboardVideoInputs() const override;
  int32_t GetKeyboardProtocol() const override;
  std::vector<std::pair<int32_t, int32_t>> GetKeyboardVideoOutputs() const override;
  void SetActiveRightProfile(CRightProfile* profile, bool restore) override;
  TaviAPI_Namespace::CAction* TranslateActivity(TaviAPI_Namespace::CActivity* activity) override;

 private:
  const int64_t m_id;
  CGeneralUser* m_user = nullptr;
  class CSetupUserList* m_list = nullptr;
};

// The process-wide views by user id.
class CSetupLogins {
 public:
  // The view of the user id (created on first use; a reference stays with the
  // registry).
  CSetupUser* View(int64_t id);
  // A session logs in under the user id, or ends.
  void AddSession(int64_t id, TSessionID session) { View(id)->AddSession(session); }
  // Looks in the other views too when the session has moved since it logged in.
  void RemoveSession(int64_t id, TSessionID session);
  // A login carried over to a user that a new setup gave another id.
  void MoveSession(int64_t from, int64_t to, TSessionID session);
  ~CSetupLogins();

 private:
  std::mutex m_lock;
  std::map<int64_t, CSetupUser*> m_views;
};
CSetupLogins& GetSetupLogins();

class CSetupUserList : public CDispatchUserList {
 public:
  explicit CSetupUserList(CUserList& users) : m_users(users) {}

  CDispatchUser* FindByAddress(int64_t id) override;
  CDispatchUser* FindByName(const std::string& name) override;
  void Lock() override;
  void Unlock() override;
  int32_t Count() override;
  CDispatchUser* At(int32_t index) override;
  // A setup's user list is never changed once in force.
  bool MembersFixed() const override { return true; }
  // The bound view of a user of this list.
  CSetupUser* ViewOf(CGeneralUser* user);

 private:
  CUserList& m_users;
  // The user FindByAddress found last, at its index; checked there first (ids
  // are unique in the list). Under the list's lock.
  struct TFound {
    CGeneralUser* User = nullptr;
    CSetupUser* View = nullptr;
    int32_t Index = -1;
  };
  TFound m_found;
  // The views At found, by index with the user they were found for (a
  // distribution walks every user per message); under the list's lock, as At.
  struct TKnownView {
    CGeneralUser* User = nullptr;
    CSetupUser* View = nullptr;
  };
  std::vector<TKnownView> m_known;
};

class CServerDispatchSetup : public CDispatchSetup {
 public:
  explicit CServerDispatchSetup(CServerServerSetup& setup);

  TSetupRessources& Ressources() override;
  CDispatchUserList& Users() override { return m_users; }
  TNamedActionList& NamedActions() override;
  TMappingRuleList& MappingRules() override;
  const TServerInternals& Internals() override;
  bool ConditionEnabled() override;
  int64_t GetPreviousTimeRange(std::string& name) override;
  CTimeRangeOptions* TimeRangeOptions() override;
  CRelationList* Relations() override;
  const std::map<int32_t, int32_t>* VirtualPTZChannels() override;
  TTimeRangeList* TimeRanges() override;
  int64_t GetActiveTimeRange() override;
  void SetActiveTimeRange(int64_t id) override;
  CQsmIIServerList* QsmServers() override;
  CServerServerSetup& Setup() { return m_setup; }

 private:
  CServerServerSetup& m_setup;
  CSetupUserList m_users;
};

// The setup source of the dispatcher over a getter of the setup in force: one
// view per setup object, rebuilt when the setup changes. The view of the setup
// seen last is found without a lock; the views made stay until the source ends,
// since another thread may still be looking at the one replaced.
class CServerSetupSource {
 public:
  using Getter = std::function<CServerServerSetup*()>;
  explicit CServerSetupSource(Getter getter) : m_getter(std::move(getter)) {}
  CDispatchSetup* operator()();

 private:
  struct TBinding {
    CServerServerSetup* Setup;
    std::unique_ptr<CServerDispatchSetup> View;  // none for no setup
  };
  Getter m_getter;
  std::atomic<const TBinding*> m_current{nullptr};
  std::mutex m_lock;  // making a binding
  std::vector<std::unique_ptr<TBinding>> m_bindings;
};

// Recomputes the dispatch flags of the action types from an applied setup: its
// events, alarms, monitor groups and mapping rules (setup lock held exclusively).
void RecomputeDispatchFlags(CServerServerSetup& setup);
