// The server dispatcher's operations on messages: logging, information to
// users, raw data to interfaces and the messages built from report texts.
#include <cstring>
#include <string>

#include "base/debug_out.h"
#include "base/event_report.h"
#include "messages/actions/actions.h"
#include "server/dispatch/dispatch_services.h"
#include "server/dispatch/dispatch_setup.h"
#include "server/dispatch/dispatch_thread.h"
#include "server/dispatch/dispatch_user.h"
#include "server/dispatch/mq_list.h"
#include "server/dispatch/report_text.h"
#include "server/dispatch/resource_predicates.h"
#include "server/dispatch/server_dispatcher.h"

using namespace TaviAPI_Namespace;

namespace {

constexpr int32_t kConsoleDatabase = 0;
constexpr int32_t kConsoleEventLog = 1;

bool Unreported(int32_t reason, bool alarm) {
  return reason == DB_REASON_REQUEST_TERMINATED || reason == DB_REASON_NOT_STARTED ||
         (alarm && reason == DB_REASON_ALARM_PK_NOT_FOUND);
}

// The action's text form for the event log, at most REPORT_TEXT_MAX characters.
std::string TextForm(CAction& action) {
  char buffer[REPORT_TEXT_MAX + 1] = {};
  int32_t error = 0;
  int32_t used = 0;
  if (!CTaviMessage::WriteText(&action, buffer, sizeof(buffer), error, used)) return std::string();
  return buffer;
}

// The plain action of a message from a report text, with the expanded text.
CAction* PlainOf(CAction& action, const char* text) {
  switch (action.GetTypeId()) {
    case CActLogMessageMSG::TypeId: {
      auto& msg = static_cast<CActLogMessageMSG&>(action);
      return new CActLogMessage(0, msg.Console(), text, msg.AlarmID());
    }
    case CActInformUserMSG::TypeId: {
      auto& msg = static_cast<CActInformUserMSG&>(action);
      return new CActInformUser(0, "", msg.To(), msg.ToName().c_str(), text);
    }
    case CActInformAllUsersMSG::TypeId:
      return new CActInformAllUsers(0, "", text);
    case CActSendRawDataMSG::TypeId: {
      auto& msg = static_cast<CActSendRawDataMSG&>(action);
      return new CActSendRawData(msg.ClientID(), msg.ClientName().c_str(), text);
    }
    default:
      return nullptr;
  }
}

// MessageName and MessageID of the four message actions.
bool ReportTextKey(CAction& action, std::string& name, int32_t& id) {
  switch (action.GetTypeId()) {
    case CActLogMessageMSG::TypeId:
      name = static_cast<CActLogMessageMSG&>(action).MessageName();
      id = static_cast<CActLogMessageMSG&>(action).MessageID();
      return true;
    case CActInformUserMSG::TypeId:
      name = static_cast<CActInformUserMSG&>(action).MessageName();
      id = static_cast<CActInformUserMSG&>(action).MessageID();
      return true;
    case CActInformAllUsersMSG::TypeId:
      name = static_cast<CActInformAllUsersMSG&>(action).MessageName();
      id = static_cast<CActInformAllUsersMSG&>(action).MessageID();
      return true;
    case CActSendRawDataMSG::TypeId:
      name = static_cast<CActSendRawDataMSG&>(action).MessageName();
      id = static_cast<CActSendRawDataMSG&>(action).MessageID();
      return true;
    default:
      return false;
  }
}

}  // namespace

void CIfaceServerDispatcher::LogIntoDatabase(CAction& action) {
  const char* text = action.GetText();
  if (text != nullptr && *text == '\0') text = nullptr;
  int32_t reason = 0;
  const int64_t alarm = action.GetAlarmContext();
  if (alarm > 0 && !Services().LogAlarmAction(&action, text, alarm, reason) && !Unreported(reason, true)) {
    DebugOutError("Cannot log alarm action in the database, reason: %s\n", Services().DatabaseReasonText(reason));
  }
  if (!Services().LogAction(&action, text, reason) && !Unreported(reason, false)) {
    DebugOutError("Cannot log action in the database, reason: %s\n", Services().DatabaseReasonText(reason));
  }
}

bool CIfaceServerDispatcher::LogRelatedAction(CAction& action, CAction* related, const char* missing) {
  if (related == nullptr) {
    DebugOutError("%s", missing);
    return false;
  }
  const int32_t console = action.GetTypeId() == CActLogSourceAction::TypeId
                              ? static_cast<CActLogSourceAction&>(action).Console()
                              : static_cast<CActLogLastAction&>(action).Console();
  switch (console) {
    case kConsoleDatabase:
      LogIntoDatabase(*related);
      return true;
    case kConsoleEventLog:
      ReportProcessEvent(DEBUGOUT_EVENT_INFORMATION, TextForm(*related).c_str());
      return true;
    default:
      return false;
  }
}

bool CIfaceServerDispatcher::LogSourceAction(CAction& action) {
  return LogRelatedAction(action, m_thread.GetCurrentAction(), "No source action!\n");
}

bool CIfaceServerDispatcher::LogLastAction(CAction& action) {
  return LogRelatedAction(action, m_thread.GetTriggerAction(), "No last processed action!\n");
}

bool CIfaceServerDispatcher::LogMessage(CAction& action) {
  auto& log = static_cast<CActLogMessage&>(action);
  if (log.AlarmID() != 0) action.SetAlarmContext(log.AlarmID());
  auto* filled = Replace<CActLogMessage>(action, action.GetSender(), log.Console(), log.LogText().c_str(), log.AlarmID());
  switch (filled->Console()) {
    case kConsoleDatabase:
      // With its own switch on, the road logs the action.
      if (!filled->GetLogInfo().DB) LogIntoDatabase(*filled);
      return true;
    case kConsoleEventLog:
      ReportProcessEvent(DEBUGOUT_EVENT_INFORMATION, filled->LogText().c_str());
      return true;
    default:
      return false;
  }
}

bool CIfaceServerDispatcher::SenderName(CAction& action, std::string& name) {
  if (action.GetSender() == 0) {
    name = "System";
    return true;
  }
  CDispatchUser* sender = Setup().Users().FindByAddress(action.GetSender());
  if (sender == nullptr) return false;
  name = sender->GetUserName();
  return true;
}

bool CIfaceServerDispatcher::InformUser(CAction& action) {
  auto& inform = static_cast<CActInformUser&>(action);
  std::string toName = inform.ToName();
  int64_t to = inform.To();
  CDispatchUser* addressee = IdentifyUser(toName, to);
  if (addressee == nullptr || !IsClientPresent(addressee)) return false;
  std::string from;
  if (!SenderName(action, from)) return false;
  auto* filled = Replace<CActInformUser>(action, action.GetSender(), from.c_str(), to, toName.c_str(),
                                         inform.InfoMessage().c_str());
  SendTo(*addressee, *filled);
  return true;
}

bool CIfaceServerDispatcher::InformAllUsers(CAction& action) {
  auto& inform = static_cast<CActInformAllUsers&>(action);
  std::string from;
  if (!SenderName(action, from)) return false;
  auto* filled = Replace<CActInformAllUsers>(action, action.GetSender(), from.c_str(), inform.InfoMessage().c_str());
  filled->AddRef();
  GetMQList().SendToAll(filled);
  return true;
}

bool CIfaceServerDispatcher::SendRawData(CAction& action) {
  auto& raw = static_cast<CActSendRawData&>(action);
  std::string name = raw.ClientName();
  int64_t id = raw.ClientID();
  CDispatchUser* to = IdentifyUser(name, id);
  if (to == nullptr) return true;
  auto* filled = Replace<CActSendRawData>(action, id, name.c_str(), raw.RawData().c_str());
  const bool present = IsClientPresent(to) ||
                       (to->GetUserKind() == USER_KIND_INTERFACE && IsClientPresent(to->GetClientLogin()));
  if (present) SendTo(*to, *filled);
  return true;
}

bool CIfaceServerDispatcher::MessageFromReportText(CAction& action) {
  std::string name;
  int32_t id = 0;
  if (!ReportTextKey(action, name, id)) return false;
  CReportTextList& texts = Setup().Ressources().ReportTexts();
  TRessource* found = name.empty() ? texts.FindByGlobalID(id) : texts.FindByName(name);
  auto* report = dynamic_cast<CReportText*>(found);
  if (report == nullptr) return false;
  static char buffer[REPORT_TEXT_MAX];
  ExpandReportText(buffer, sizeof(buffer), report->GetText().c_str(), action.GetDataBlock(), &Setup().Ressources());
  CAction* plain = PlainOf(action, buffer);
  if (plain == nullptr) return false;
  if (action.GetTypeId() != CActSendRawDataMSG::TypeId) {
    plain->SetSender(action.GetSender());
    plain->SetTimeStamp(action.GetTimeStampMilliseconds(), action.GetTimeStampDay());
    plain->SetDepth(action.GetDepth());
    plain->SetAlarmContext(action.GetAlarmContext());
  }
  // The plain action goes on in place of this one; its operation may replace
  // it in turn with its filled-in copy.
  const Operation operation = FindOperation(plain->GetTypeId());
  const bool done = (this->*operation)(*plain);
  if (CAction* filled = Context().TakeReplacement()) {
    plain->Release();
    plain = filled;
  }
  Context().SetReplacement(plain);
  return done;
}
