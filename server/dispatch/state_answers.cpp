#include "server/dispatch/state_answers.h"

#include "messages/queries/query_classes.h"
#include "messages/state_query_families.h"
#include "server/dispatch/alarm_model.h"
#include "server/dispatch/dispatch_setup.h"
#include "server/dispatch/dispatch_user.h"
#include "server/dispatch/mq_list.h"
#include "server/dispatch/resource_predicates.h"
#include "server/dispatch/runtime_resources.h"
#include "setupmodel/resource_link.h"

using namespace TaviAPI_Namespace;

namespace {
// Resource query types of the special mode.
constexpr int32_t QUERY_PTZ_HEAD = 21;
constexpr int32_t QUERY_SYNC_STATE = 31;
constexpr int32_t QUERY_CONTRAST_STATE = 33;
constexpr int32_t QUERY_VIDEO_SENSOR = 41;
constexpr int32_t QUERY_LOGIN_INFO = 8;

// The constant field of the contact answers.
constexpr int32_t kContactSegment = 1;

bool InterfaceEnabled(CDispatchSetup* setup, int64_t ownerId) {
  if (setup == nullptr) return false;
  CDispatchUser* iface = FindOwnerLogin(*setup, ownerId);
  CDispatchUser* client = ClientOf(iface);
  return iface != nullptr && iface->IsUserEnabled() && client->IsUserEnabled();
}

bool OwnerPresent(CDispatchSetup* setup, int64_t ownerId) {
  return InterfaceEnabled(setup, ownerId) && IsClientPresent(ClientOf(FindOwnerLogin(*setup, ownerId)));
}

int32_t TourLength(CServerVideoInput& camera) {
  CCameraTour* tour = nullptr;
  return camera.GetDefaultTour(tour) && tour != nullptr ? tour->Positions().Count() : 0;
}
}  // namespace

CStateAnswer* CServerVideoInput::BuildStateAnswer(CDispatchSetup& setup_ref, CStateQuery* query) {
  CDispatchSetup* setup = &setup_ref;
  const int64_t owner = GetOwnerID();
  TVideoInputLink* ptz = setup != nullptr ? GetPtzLink(*setup, *this) : nullptr;
  TVideoSensor* sensor = setup != nullptr ? GetSensorLink(*setup, *this) : nullptr;
  if (query == nullptr) {
    return new CSAVideoInputInfo(GetGlobalID(), GetLocalID(), owner, GetName().c_str(), GetDescription().c_str(),
                                 OwnerPresent(setup, owner), IsEnabled() && InterfaceEnabled(setup, owner),
                                 AskerMayUse(static_cast<int32_t>(TResourceRight::VideoInput), GetGlobalID()),
                                 ptz != nullptr, sensor != nullptr, !NoContrastSupervision.load(),
                                 !NoSyncSupervision.load(), AlarmLockCount.load());
  }
  switch (query->GetTypeId()) {
    case QUERY_PTZ_HEAD:
      if (ptz == nullptr) return nullptr;
      return new CSAPTZHeadInfo(ptz->GetOwnerID(), ptz->GetLocalID(), OwnerPresent(setup, ptz->GetOwnerID()),
                                Preset.load(), CurrentTour.load(), TourLength(*this), PanDirection.load(),
                                TiltDirection.load(), AutoPan.load(),
                                AskerMayUse(static_cast<int32_t>(TResourceRight::PTZHead), GetGlobalID()));
    case QUERY_SYNC_STATE:
      return new CSASyncState(NoSyncSupervision.load() || SyncOk.load());
    case QUERY_CONTRAST_STATE:
      if (NoContrastSupervision.load()) return nullptr;
      return new CSAContrastState(ContrastAlarm.load(), ContrastPreAlarm.load(), ContrastAlarmThreshold.load(),
                                  ContrastPreAlarmThreshold.load(), ContrastValue.load());
    case QUERY_VIDEO_SENSOR:
      if (sensor == nullptr) return nullptr;
      return new CSAVideoSensorInfo(sensor->GetOwnerID(), sensor->GetLocalID(),
                                    OwnerPresent(setup, sensor->GetOwnerID()), Armed.load(), SensorAlarm.load(),
                                    SensorPreAlarm.load(), AlarmField.load(),
                                    static_cast<char>(AlarmCharacter.load()), SyncSignal.load(), PictureDetect.load(),
                                    AskerMayUse(static_cast<int32_t>(TResourceRight::VideoSensor), GetGlobalID()));
    default:
      return nullptr;
  }
}

CStateAnswer* CServerVideoOutput::BuildStateAnswer(CDispatchSetup& setup_ref, CStateQuery* query) {
  if (query != nullptr) return nullptr;
  CDispatchSetup* setup = &setup_ref;
  const int64_t owner = GetOwnerID();
  return new CSAVideoOutputInfo(GetGlobalID(), GetLocalID(), owner, GetName().c_str(), GetDescription().c_str(),
                                OwnerPresent(setup, owner), IsEnabled() && InterfaceEnabled(setup, owner),
                                AskerMayUse(static_cast<int32_t>(TResourceRight::VideoOutput), GetGlobalID()),
                                CurrentCamera.load(), CurrentCycle.load(), AlarmFlag.load());
}

CStateAnswer* CServerInputContact::BuildStateAnswer(CDispatchSetup& setup_ref, CStateQuery* query) {
  if (query != nullptr) return nullptr;
  CDispatchSetup* setup = &setup_ref;
  const int64_t owner = GetOwnerID();
  return new CSAInputContactInfo(GetGlobalID(), kContactSegment, GetLocalID(), owner, GetName().c_str(),
                                 GetDescription().c_str(), OwnerPresent(setup, owner),
                                 IsEnabled() && InterfaceEnabled(setup, owner), Runtime.State.load(),
                                 Runtime.LastChangeTime.Load());
}

CStateAnswer* CServerOutputContact::BuildStateAnswer(CDispatchSetup& setup_ref, CStateQuery* query) {
  if (query != nullptr) return nullptr;
  CDispatchSetup* setup = &setup_ref;
  const int64_t owner = GetOwnerID();
  return new CSAOutputContactInfo(GetGlobalID(), kContactSegment, GetLocalID(), owner, GetName().c_str(),
                                  GetDescription().c_str(), OwnerPresent(setup, owner),
                                  IsEnabled() && InterfaceEnabled(setup, owner),
                                  AskerMayUse(static_cast<int32_t>(TResourceRight::OutputContact), GetGlobalID()),
                                  Runtime.State.load(), Runtime.BlinkPeriod.load(), Runtime.LastChangeTime.Load());
}

TRessourceList* ListForQuery(CDispatchSetup& setup, CStateQuery& query) {
  auto* resource_query = dynamic_cast<CRessourceQuery*>(&query);
  if (resource_query == nullptr) return nullptr;
  TSetupRessources& lists = setup.Ressources();
  switch (resource_query->GetResourceKind()) {
    case STATE_QUERY_RESOURCE_VIDEO_INPUT:
      return &lists.VideoInputs();
    case STATE_QUERY_RESOURCE_VIDEO_OUTPUT:
      return &lists.VideoOutputs();
    case STATE_QUERY_RESOURCE_INPUT_CONTACT:
      return &lists.InputContacts();
    case STATE_QUERY_RESOURCE_OUTPUT_CONTACT:
      return &lists.OutputContacts();
    case STATE_QUERY_RESOURCE_MONITOR_GROUP:
      return &lists.MonitorGroups();
    case STATE_QUERY_RESOURCE_ALARM:
      return &lists.Alarms();
    case STATE_QUERY_RESOURCE_EVENT:
      return &lists.Events();
    default:
      return nullptr;
  }
}

namespace {
CStateAnswer* Answer(CDispatchSetup& setup, TRessource* resource, CStateQuery* query) {
  auto* runtime = dynamic_cast<CRuntimeRessource*>(resource);
  return runtime != nullptr ? runtime->BuildStateAnswer(setup, query) : nullptr;
}

struct TWalkFilter {
  bool PresentOnly = false;
  bool ActiveOnly = false;
  bool OfClient = false;
  int64_t Client = 0;
};

// Whether the first flag of a walk lets the resource through. Alarms and
// monitor groups have no providing client: an alarm counts while it runs, a
// monitor group while it is enabled at run time; every other resource while
// its client is present.
bool PassesPresentOnly(CDispatchSetup& setup, TRessource& resource) {
  if (auto* alarm = dynamic_cast<CServerAlarm*>(&resource)) return alarm->Active.load();
  if (auto* group = dynamic_cast<CServerMonitorGroup*>(&resource)) return group->GroupEnabled.load();
  return IsPresent(setup, resource);
}

// From position i on, the first resource that the filter does not skip.
CStateAnswer* AnswerFirstFrom(CDispatchSetup& setup, TRessourceList& list, int32_t i, const TWalkFilter& filter) {
  for (; i >= 0; i = list.Next(i)) {
    TRessource* resource = list.At(i);
    if (filter.ActiveOnly && !resource->IsEnabled()) continue;
    if (filter.PresentOnly && !PassesPresentOnly(setup, *resource)) continue;
    if (filter.OfClient && resource->GetOwnerID() != filter.Client) continue;
    return Answer(setup, resource, nullptr);
  }
  return nullptr;
}
}  // namespace

CStateAnswer* AnswerRessourceQuery(CDispatchSetup& setup, TRessourceList& list, CStateQuery& query,
                                   TSessionID asker) {
  CAskingSession asking(&setup, asker);
  TRessourceListLock lock(list);
  if (auto* first = dynamic_cast<CGetFirstRes*>(&query)) {
    return AnswerFirstFrom(setup, list, list.First(),
                           TWalkFilter{first->GetOnlyActive(), first->GetOnlyEnabled(), first->IsOfClient(),
                                       first->GetClientId()});
  }
  if (auto* next = dynamic_cast<CGetNextRes*>(&query)) {
    const int32_t previous = list.IndexOfGlobalID(next->GetResourceNumber());
    if (previous < 0) return nullptr;
    return AnswerFirstFrom(setup, list, list.Next(previous),
                           TWalkFilter{next->GetOnlyActive(), next->GetOnlyEnabled(), next->IsOfClient(),
                                       next->GetClientId()});
  }
  if (auto* by_number = dynamic_cast<CGetRes*>(&query)) {
    TRessource* resource = list.FindByGlobalID(by_number->GetResourceNumber());
    return resource != nullptr ? Answer(setup, resource, nullptr) : nullptr;
  }
  if (auto* by_name = dynamic_cast<CGetByNameRes*>(&query)) {
    TRessource* resource = list.FindByName(by_name->GetResourceName());
    return resource != nullptr ? Answer(setup, resource, nullptr) : nullptr;
  }
  if (auto* special = dynamic_cast<CGetSpecialRes*>(&query)) {
    TRessource* resource = list.FindByGlobalID(special->GetSpecialValue());
    return resource != nullptr ? Answer(setup, resource, &query) : nullptr;
  }
  return nullptr;
}

namespace {
bool MatchesClientType(CDispatchUser& user, int32_t code) {
  const int32_t kind = user.GetUserKind();
  switch (code) {
    case 1:
      return kind == USER_KIND_CLIENT && user.GetClientType() == 1;
    case 2:
      return kind == USER_KIND_CLIENT && user.GetClientType() == 3;
    case 3:
      return kind == USER_KIND_OPERATOR || kind == USER_KIND_SYSADMIN;
    case 4:
      return kind == USER_KIND_OPERATOR && (user.GetAccessProfile() & 1) != 0;
    case 5:
      return kind == USER_KIND_SYSADMIN;
    default:
      return false;
  }
}

CStateAnswer* ClientInfo(CDispatchUser& user) {
  const int32_t kind = user.GetUserKind();
  return new CSAClientInfo(user.GetUserID(), user.GetUserName().c_str(), user.GetFullName().c_str(),
                           user.GetDescription().c_str(), kind,
                           kind == USER_KIND_INTERFACE ? user.GetInterfaceType() : 0, !user.IsIntact(),
                           user.SessionCount(), user.GetAccessProfile());
}

// From position start on, the first user the filter lets through.
CStateAnswer* FirstClientFrom(CDispatchUserList& users, int32_t start, bool logged_in_only, bool of_type,
                              int32_t type) {
  for (int32_t i = start, n = users.Count(); i < n; ++i) {
    CDispatchUser* user = users.At(i);
    if (user == nullptr) continue;
    if (logged_in_only && !user->IsLoggedIn()) continue;
    if (of_type && !MatchesClientType(*user, type)) continue;
    return ClientInfo(*user);
  }
  return nullptr;
}
}  // namespace

CStateAnswer* AnswerClientQuery(CDispatchUserList& users, CStateQuery& query) {
  users.Lock();
  CStateAnswer* answer = nullptr;
  try {
    if (auto* first = dynamic_cast<CGetFirstClient*>(&query)) {
      answer = FirstClientFrom(users, 0, first->GetOnlyLoggedIn(), dynamic_cast<CGetFirstOfClient*>(first) != nullptr,
                               first->GetClientType());
    } else if (auto* next = dynamic_cast<CGetNextClient*>(&query)) {
      for (int32_t i = 0, n = users.Count(); i < n; ++i) {
        CDispatchUser* user = users.At(i);
        if (user != nullptr && user->GetUserID() == next->GetClientId()) {
          answer = FirstClientFrom(users, i + 1, next->GetOnlyLoggedIn(),
                                   dynamic_cast<CGetNextOfClient*>(next) != nullptr, next->GetClientType());
          break;
        }
      }
    } else if (auto* by_id = dynamic_cast<CGetClient*>(&query)) {
      if (CDispatchUser* user = users.FindByAddress(by_id->GetClientId())) answer = ClientInfo(*user);
    } else if (auto* by_name = dynamic_cast<CGetByNameClient*>(&query)) {
      if (CDispatchUser* user = users.FindByName(by_name->GetClientName())) answer = ClientInfo(*user);
    } else if (auto* login = dynamic_cast<CSQGetLoginInfo*>(&query); login != nullptr &&
                                                                        query.GetTypeId() == QUERY_LOGIN_INFO) {
      if (CDispatchUser* user = users.FindByAddress(login->Client())) {
        const TSessionID session = user->SessionAt(login->Index());
        TSessionLoginInfo info;
        if (session != 0 && GetMQList().GetLoginInfo(session, info)) {
          answer = new CSAClientLoginInfo(info.Number, info.Host.c_str(), info.Text.c_str());
        }
      }
    }
  } catch (...) {
    users.Unlock();
    throw;
  }
  users.Unlock();
  return answer;
}
