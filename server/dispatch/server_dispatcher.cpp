#include "server/dispatch/server_dispatcher.h"

#include <unordered_map>

#include "messages/actions/actions.h"
#include "server/dispatch/dispatch_setup.h"
#include "server/dispatch/dispatch_user.h"
#include "setupmodel/resource_list.h"

using namespace TaviAPI_Namespace;

namespace {

using Op = CIfaceServerDispatcher::Operation;
using D = CIfaceServerDispatcher;

const std::unordered_map<int32_t, Op>& OperationTable() {
  static const std::unordered_map<int32_t, Op> table = [] {
    std::unordered_map<int32_t, Op> t = {
        {CActRK4SystemReset::TypeId, &D::RK4SystemReset},
        {CActSystemStarted::TypeId, &D::SystemStarted},
        {CActSystemStopped::TypeId, &D::Nothing},
        {CActDataBaseReady::TypeId, &D::ImportDialUp},
        {CActDataBaseMissing::TypeId, &D::Nothing},
        {CActDataBaseFailure::TypeId, &D::Nothing},
        {CActSystemSettingsChanged::TypeId, &D::ImportDialUp},
        {CActRedirectResource::TypeId, &D::RedirectResource},
        {CActUserLoginFailed::TypeId, &D::Nothing},
        {CActUserLogin::TypeId, &D::UserLogin},
        {CActUserLogout::TypeId, &D::UserLogout},
        {CActActivateAssignmentProfile::TypeId, &D::ActivateAssignmentProfile},
        {CActTimeRangeStarted::TypeId, &D::TimeRangeStarted},
        {CActTimeRangeEnded::TypeId, &D::TimeRangeEnded},
        {CActEventRelation::TypeId, &D::Nothing},
        {CActStartEvent::TypeId, &D::ToEventHandler},
        {CActStopEventByType::TypeId, &D::ToEventHandler},
        {CActStopEventByInstance::TypeId, &D::ToEventHandler},
        {CActEventStarted::TypeId, &D::Nothing},
        {CActEventStopped::TypeId, &D::Nothing},
        {CActChangeRightProfile::TypeId, &D::ChangeRightProfile},
        {CActRestoreRightProfile::TypeId, &D::RestoreRightProfile},
        {CActDisconnectUser::TypeId, &D::DisconnectUser},
        {CActSystemError::TypeId, &D::SystemError},
        {CActSystemWarning::TypeId, &D::SystemWarning},
        {CActLogSourceAction::TypeId, &D::LogSourceAction},
        {CActLogLastAction::TypeId, &D::LogLastAction},
        {CActLogMessage::TypeId, &D::LogMessage},
        {CActLogMessageMSG::TypeId, &D::MessageFromReportText},
        {CActInformUser::TypeId, &D::InformUser},
        {CActInformAllUsers::TypeId, &D::InformAllUsers},
        {CActInformUserMSG::TypeId, &D::MessageFromReportText},
        {CActInformAllUsersMSG::TypeId, &D::MessageFromReportText},
        {CActSyncTimeRequest::TypeId, &D::SyncTimeRequest},
        {CActSyncTimeRequestToClient::TypeId, &D::ToClient},
        {CActSyncTimeSetTime::TypeId, &D::SyncTimeSetTime},
        {CActSyncTimeSetTimeActual::TypeId, &D::SyncTimeSetTimeActual},
        {CActSyncTimeSetTimeClient::TypeId, &D::ToClient},
        {CActStartTimer::TypeId, &D::StartTimer},
        {CActStopTimer::TypeId, &D::StopTimer},
        {CActActionByName::TypeId, &D::ActionByName},
        {CActRescannRequest::TypeId, &D::RescannRequest},
        {CActRescannRequestToClient::TypeId, &D::ToClient},
        {CActSendRawData::TypeId, &D::SendRawData},
        {CActSendRawDataMSG::TypeId, &D::MessageFromReportText},
        {CActCustomAction::TypeId, &D::CustomAction},
        {CActActionDataCorrupt::TypeId, &D::Refuse},
        {CActStartQsmEvent::TypeId, &D::QsmEvent},
        {CActStopQsmEvent::TypeId, &D::QsmEvent},
        {CActQsmServerDisconnect::TypeId, &D::QsmServerDisconnect},
        {CActMDaskLockCamera::TypeId, &D::MDaskLockCamera},
        {CActMDaskUnlockCamera::TypeId, &D::MDaskUnlockCamera},
        {CActMDaskInitRequest::TypeId, &D::MDaskInitRequest},
        {CActMDaskInitSeq::TypeId, &D::MDaskInitSeq},
        {CActVideoThresholdRequest::TypeId, &D::Refuse},
        {CActVideoThresholdValue::TypeId, &D::Refuse},
        {CActRedChangeMaster::TypeId, &D::RedChangeMaster},
    };
    // Reports that need nothing more.
    for (int32_t id : {CActQsmEventStarted::TypeId, CActQsmEventStopped::TypeId, CActQsmSetupModified::TypeId,
                       CActQsmServerConnected::TypeId, CActQsmServerDisconnected::TypeId,
                       CActQsmServerConnectFailed::TypeId, CActMirraneServerConnected::TypeId,
                       CActMirraneServerDisconnected::TypeId, CActMirraneServerConnectionFailed::TypeId,
                       CActPlavikServerConnected::TypeId, CActPlavikServerDisconnected::TypeId,
                       CActPlavikServerConnectionFailed::TypeId, CActRedMasterServerChanged::TypeId,
                       CActRedConnectionMasterChanged::TypeId, CActRedRedundantUserLogin::TypeId,
                       CActRedRedundantLoginFailed::TypeId}) {
      t.emplace(id, &D::Nothing);
    }
    // The ZRQ reports and commands.
    constexpr int32_t kZRQFirst = 700;
    constexpr int32_t kZRQLast = 738;
    for (int32_t id = kZRQFirst; id <= kZRQLast; ++id) t.emplace(id, &D::Nothing);
    return t;
  }();
  return table;
}

}  // namespace

CIfaceServerDispatcher::Operation CIfaceServerDispatcher::FindOperation(int32_t typeId) {
  const auto& table = OperationTable();
  auto it = table.find(typeId);
  return it == table.end() ? nullptr : it->second;
}

bool CIfaceServerDispatcher::Dispatch(CAction* action) {
  if (action == nullptr) return false;
  const Operation operation = FindOperation(action->GetTypeId());
  if (operation == nullptr) return false;
  return (this->*operation)(*action);
}

CDispatchUser* CIfaceServerDispatcher::IdentifyUser(std::string& name, int64_t& id) {
  if (!name.empty()) {
    CDispatchUser* user = Setup().Users().FindByName(name);
    if (user != nullptr) id = user->GetUserID();
    return user;
  }
  CDispatchUser* user = Setup().Users().FindByAddress(id);
  if (user != nullptr) name = user->GetUserName();
  return user;
}

TRessource* CIfaceServerDispatcher::IdentifyRessource(TRessourceList& list, std::string& name, int32_t& id) {
  if (!name.empty()) {
    TRessource* found = list.FindByName(name);
    if (found != nullptr) id = found->GetGlobalID();
    return found;
  }
  TRessource* found = list.FindByGlobalID(id);
  if (found != nullptr) name = found->GetName();
  return found;
}

void CIfaceServerDispatcher::CopyContext(CAction& to, CAction& from) {
  to.SetSender(from.GetSender());
  to.SetTimeStamp(from.GetTimeStampMilliseconds(), from.GetTimeStampDay());
  to.SetDepth(from.GetDepth());
  to.SetAlarmContext(from.GetAlarmContext());
}

void CIfaceServerDispatcher::SendTo(CDispatchUser& user, CAction& action) {
  action.AddRef();
  user.Send(&action);
}

bool CIfaceServerDispatcher::Nothing(CAction& /*action*/) { return true; }

bool CIfaceServerDispatcher::Refuse(CAction& /*action*/) { return false; }
