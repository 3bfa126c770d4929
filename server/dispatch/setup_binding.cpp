#include "server/dispatch/setup_binding.h"

#include "server/dispatch/login_history.h"

#include "server/match/dispatch_flags.h"
#include "server/match/setup_action_lists.h"
#include "server/match/setup_templates.h"
#include "setupmodel/device_interfaces.h"
#include "setupmodel/server_setup.h"
#include "setupmodel/user_list.h"

namespace {
const std::string& Empty() {
  static const std::string empty;
  return empty;
}

CKC0_SO_Interface* AsInterface(CGeneralUser* user) { return dynamic_cast<CKC0_SO_Interface*>(user); }
CKC0_SO_Client* AsClient(CGeneralUser* user) { return dynamic_cast<CKC0_SO_Client*>(user); }
CTaviTelInterface* AsKeyboard(CGeneralUser* user) { return dynamic_cast<CTaviTelInterface*>(user); }

// The local number of the link to the global number, in the list's order.
bool FindLink(TLocalRessourceLinkList& links, int32_t global, int32_t& local) {
  CAutoLock<TLocalRessourceLinkList> lock(links);
  for (int32_t i = 0, n = links.Count(); i < n; ++i) {
    TRessourceLink* link = links.Get(i);
    if (link != nullptr && link->IsEnabled() && link->GetGlobalID() == global) {
      local = link->GetLocalID();
      return true;
    }
  }
  return false;
}
}  // namespace

void CSetupUser::Bind(CGeneralUser* user, CSetupUserList* list) {
  m_user = user;
  m_list = list;
}

int32_t CSetupUser::GetUserKind() const { return m_user != nullptr ? m_user->GetKind() : 0; }
const std::string& CSetupUser::GetUserName() const { return m_user != nullptr ? m_user->GetName() : Empty(); }
const std::string& CSetupUser::GetFullName() const { return m_user != nullptr ? m_user->GetFullName() : Empty(); }
const std::string& CSetupUser::GetDescription() const {
  return m_user != nullptr ? m_user->GetDescription() : Empty();
}
int32_t CSetupUser::GetAccessProfile() const { return m_user != nullptr ? m_user->GetAccessProfile() : 0; }

int32_t CSetupUser::GetClientType() const {
  CKC0_SO_Client* client = AsClient(m_user);
  return client != nullptr ? client->GetClientType() : 0;
}

int32_t CSetupUser::GetInterfaceType() const {
  CKC0_SO_Interface* iface = AsInterface(m_user);
  return iface != nullptr ? iface->GetInterfaceType() : 0;
}

bool CSetupUser::IsUserEnabled() const {
  if (CKC0_SO_Interface* iface = AsInterface(m_user)) return iface->IsEnabled();
  if (CKC0_SO_Client* client = AsClient(m_user)) return client->IsEnabled();
  return m_user != nullptr;
}

bool CSetupUser::IsVirtualClient() const {
  CKC0_SO_Client* client = AsClient(m_user);
  return client != nullptr && client->IsVirtual();
}

CDispatchUser* CSetupUser::GetClientLogin() const {
  CKC0_SO_Interface* iface = AsInterface(m_user);
  if (iface == nullptr || iface->GetClient() == nullptr || m_list == nullptr) return nullptr;
  return m_list->ViewOf(iface->GetClient());
}

bool CSetupUser::IsIntact() const { return m_user != nullptr && m_user->IsChecksumValid(); }

std::string CSetupUser::GetPasswordDigest() const { return m_user != nullptr ? m_user->GetPassword() : ""; }

bool CSetupUser::HasRight(TUserRight right) const {
  if (m_user == nullptr) return false;
  switch (right) {
    case TUserRight::DirectMessages: return m_user->MaySendDirectActions();
    case TUserRight::SystemActions: return m_user->MaySendSpecialActions();
    case TUserRight::DatabaseQuery: return m_user->MayAccessDatabase();
    case TUserRight::DatabaseAllQueries: return m_user->MayControlDatabase();
  }
  return false;
}

bool CSetupUser::MayUse(TResourceRight right, int32_t number) const {
  if (number == 0) return true;
  if (m_user == nullptr) return false;
  switch (right) {
    case TResourceRight::VideoInput: return m_user->MayUseVideoInput(number);
    case TResourceRight::PTZHead: return m_user->MayUsePTZ(number);
    case TResourceRight::VideoSensor: return m_user->MayUseVideoSensor(number);
    case TResourceRight::VideoOutput: return m_user->MayUseVideoOutput(number);
    case TResourceRight::OutputContact: return m_user->MayUseOutputContact(number);
  }
  return false;
}

bool CSetupUser::FindLocalVideoOutput(int32_t global, int32_t& local) const {
  CTaviTelInterface* keyboard = AsKeyboard(m_user);
  return keyboard != nullptr && FindLink(keyboard->VideoOutputLinks, global, local);
}

bool CSetupUser::FindLocalVideoInput(int32_t global, int32_t& local) const {
  CTaviTelInterface* keyboard = AsKeyboard(m_user);
  return keyboard != nullptr && FindLink(keyboard->VideoInputLinks, global, local);
}

std::vector<int32_t> CSetupUser::GetKeyboardVideoInputs() const {
  std::vector<int32_t> cameras;
  CTaviTelInterface* keyboard = AsKeyboard(m_user);
  if (keyboard == nullptr) return cameras;
  CAutoLock<TLocalRessourceLinkList> lock(keyboard->VideoInputLinks);
  for (int32_t i = 0, n = keyboard->VideoInputLinks.Count(); i < n; ++i) {
    TRessourceLink* link = keyboard->VideoInputLinks.Get(i);
    if (link != nullptr && link->IsEnabled()) cameras.push_back(link->GetGlobalID());
  }
  return cameras;
}

std::vector<std::pair<int32_t, int32_t>> CSetupUser::GetKeyboardVideoOutputs() const {
  std::vector<std::pair<int32_t, int32_t>> monitors;
  CTaviTelInterface* keyboard = AsKeyboard(m_user);
  if (keyboard == nullptr) return monitors;
  CAutoLock<TLocalRessourceLinkList> lock(keyboard->VideoOutputLinks);
  for (int32_t i = 0, n = keyboard->VideoOutputLinks.Count(); i < n; ++i) {
    TRessourceLink* link = keyboard->VideoOutputLinks.Get(i);
    if (link == nullptr || !link->IsEnabled()) continue;
    TRessource* target = link->GetTarget();
    if (target != nullptr && target->IsEnabled()) monitors.emplace_back(link->GetLocalID(), link->GetGlobalID());
  }
  return monitors;
}

void CSetupUser::SetActiveRightProfile(CRightProfile* profile, bool restore) {
  if (m_user != nullptr) m_user->SetActiveRightProfile(restore ? nullptr : profile);
}

int32_t CSetupUser::GetKeyboardProtocol() const {
  CTaviTelInterface* keyboard = AsKeyboard(m_user);
  return keyboard != nullptr ? keyboard->Protocol : 0;
}

TaviAPI_Namespace::CAction* CSetupUser::TranslateActivity(TaviAPI_Namespace::CActivity* activity) {
  CKC0_SO_Interface* iface = AsInterface(m_user);
  return iface != nullptr && activity != nullptr ? iface->VisitTranslator(*activity) : nullptr;
}

CSetupLogins::~CSetupLogins() {
  for (auto& entry : m_views) entry.second->Release();
}

CSetupUser* CSetupLogins::View(int64_t id) {
  std::lock_guard<std::mutex> lock(m_lock);
  CSetupUser*& view = m_views[id];
  if (view == nullptr) view = new CSetupUser(id);
  return view;
}

void CSetupLogins::RemoveSession(int64_t id, TSessionID session) {
  if (View(id)->RemoveSession(session)) return;
  std::vector<CSetupUser*> views;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    for (auto& entry : m_views) views.push_back(entry.second);
  }
  for (CSetupUser* view : views) {
    if (view->RemoveSession(session)) return;
  }
}

void CSetupLogins::MoveSession(int64_t from, int64_t to, TSessionID session) {
  if (from == to || session == 0) return;
  if (!View(from)->RemoveSession(session)) return;
  View(to)->AddSession(session);
  // What the session read before the move goes on under the new id.
  GetLoginHistory().Moved(session, from, to);
}

CSetupLogins& GetSetupLogins() {
  static CSetupLogins logins;
  return logins;
}

CSetupUser* CSetupUserList::ViewOf(CGeneralUser* user) {
  if (user == nullptr) return nullptr;
  CSetupUser* view = GetSetupLogins().View(user->GetUserID());
  view->Bind(user, this);
  return view;
}

CDispatchUser* CSetupUserList::FindByAddress(int64_t id) {
  CAutoLock<CUserList> lock(m_users);
  const TFound found = m_found;
  if (found.User != nullptr && found.Index < m_users.Count() && m_users.Get(found.Index) == found.User &&
      found.User->GetUserID() == id) {
    found.View->Bind(found.User, this);
    return found.View;
  }
  const int32_t index = m_users.IndexOfID(id);
  if (index < 0) return nullptr;
  CGeneralUser* user = m_users.Get(index);
  CSetupUser* view = ViewOf(user);
  m_found = {user, view, index};
  return view;
}

CDispatchUser* CSetupUserList::FindByName(const std::string& name) { return ViewOf(m_users.FindByName(name)); }

void CSetupUserList::Lock() { m_users.Lock(); }
void CSetupUserList::Unlock() { m_users.Unlock(); }
int32_t CSetupUserList::Count() { return m_users.Count(); }
CDispatchUser* CSetupUserList::At(int32_t index) {
  CGeneralUser* user = m_users.Get(index);
  if (user == nullptr || index < 0) return nullptr;
  if (static_cast<size_t>(index) >= m_known.size()) m_known.resize(static_cast<size_t>(index) + 1);
  TKnownView& known = m_known[static_cast<size_t>(index)];
  if (known.User != user) known = {user, GetSetupLogins().View(user->GetUserID())};
  known.View->Bind(user, this);
  return known.View;
}

CServerDispatchSetup::CServerDispatchSetup(CServerServerSetup& setup) : m_setup(setup), m_users(setup.Users()) {}

TSetupRessources& CServerDispatchSetup::Ressources() { return m_setup; }

namespace {
CMatchSetupActionLists& ActionListsOf(CServerServerSetup& setup) {
  static CMatchSetupActionLists none;
  CMatchSetupActionLists* lists = MatchActionListsOf(setup);
  return lists != nullptr ? *lists : none;
}
}  // namespace

TNamedActionList& CServerDispatchSetup::NamedActions() { return ActionListsOf(m_setup).NamedActions(); }
TMappingRuleList& CServerDispatchSetup::MappingRules() { return ActionListsOf(m_setup).MappingRules(); }
const TServerInternals& CServerDispatchSetup::Internals() { return m_setup.Internals; }
bool CServerDispatchSetup::ConditionEnabled() { return m_setup.SpecialConditions.ConditionEnabled; }
int64_t CServerDispatchSetup::GetPreviousTimeRange(std::string& name) { return m_setup.GetPreviousTimeRange(name); }

CTimeRangeOptions* CServerDispatchSetup::TimeRangeOptions() { return &m_setup.TimeRangeOptions; }
TTimeRangeList* CServerDispatchSetup::TimeRanges() { return &m_setup.TimeRanges.TimeRanges; }
int64_t CServerDispatchSetup::GetActiveTimeRange() { return m_setup.GetActiveTimeRange(); }
void CServerDispatchSetup::SetActiveTimeRange(int64_t id) { m_setup.SetActiveTimeRange(id); }
CQsmIIServerList* CServerDispatchSetup::QsmServers() { return &m_setup.QsmIIServers; }

CDispatchSetup* CServerSetupSource::operator()() {
  CServerServerSetup* setup = m_getter ? m_getter() : nullptr;
  const TBinding* binding = m_current.load(std::memory_order_acquire);
  if (binding != nullptr && binding->Setup == setup) return binding->View.get();
  std::lock_guard<std::mutex> lock(m_lock);
  binding = m_current.load(std::memory_order_relaxed);
  if (binding == nullptr || binding->Setup != setup) {
    auto made = std::make_unique<TBinding>();
    made->Setup = setup;
    if (setup != nullptr) made->View = std::make_unique<CServerDispatchSetup>(*setup);
    binding = made.get();
    m_bindings.push_back(std::move(made));
    m_current.store(binding, std::memory_order_release);
  }
  return binding->View.get();
}

void RecomputeDispatchFlags(CServerServerSetup& setup) {
  TDispatchFlagSources sources;
  auto add = [](std::vector<CMatchActionList*>& to, TMatchTemplateList& list) {
    if (CMatchActionList* templates = MatchActionListOf(list)) to.push_back(templates);
  };
  setup.Events().ForEach([&](CTaviEvent& event) {
    add(sources.EventLists, event.StartBy());
    add(sources.EventLists, event.StopBy());
  });
  setup.Alarms().ForEach([&](CAlarm& alarm) {
    add(sources.AlarmLists, alarm.StartBy());
    add(sources.AlarmLists, alarm.AckBy());
    add(sources.AlarmLists, alarm.QuitBy());
  });
  setup.MonitorGroups().ForEach([&](CMonitorGroup& group) {
    add(sources.AlarmLists, group.AckBy());
    add(sources.AlarmLists, group.QuitBy());
    add(sources.AlarmLists, group.ShowNextAlarmOn());
  });
  if (CMatchSetupActionLists* lists = MatchActionListsOf(setup)) sources.Rules = &lists->MappingRules();
  UpdateDispatchFlags(sources);
}

CRelationList* CServerDispatchSetup::Relations() { return &m_setup.EventRelations; }

const std::map<int32_t, int32_t>* CServerDispatchSetup::VirtualPTZChannels() { return &m_setup.VirtualPTZ.Channels; }
