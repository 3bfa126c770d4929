// The action road of the dispatcher thread.
#include <mutex>
#include <string>

#include "messages/command_message.h"
#include "base/debug_out.h"
#include "messages/actions/actions.h"
#include "server/bridges/redirect_resources.h"
#include "server/bridges/virtual_ptz.h"
#include "server/dispatch/alarm_dispatcher.h"
#include "server/dispatch/dispatch_services.h"
#include "server/dispatch/dispatch_setup.h"
#include "server/dispatch/dispatch_thread.h"
#include "server/dispatch/dispatch_user.h"
#include "server/dispatch/foreign_bridges.h"
#include "server/dispatch/camera_control_dispatcher.h"
#include "server/dispatch/camera_priority.h"
#include "server/dispatch/contact_dispatchers.h"
#include "server/dispatch/sensor_dispatchers.h"
#include "server/dispatch/server_dispatcher.h"
#include "server/dispatch/runtime_resources.h"
#include "server/dispatch/video_input_dispatcher.h"
#include "server/dispatch/video_output_dispatcher.h"
#include "server/macro/macro_player.h"
#include "server/match/mapping_rules.h"
#include "server/match/named_actions.h"
#include "server/plugins/condition_bridge.h"
#include "server/plugins/text_action_bridge.h"
#include "server/server_options.h"
#include "setupmodel/relations.h"

using namespace TaviAPI_Namespace;

namespace {
constexpr size_t kReportTextLimit = 2000;
constexpr int32_t kImmediateDelayLimit = 100;

// The action's text form for reports, cut to kReportTextLimit bytes; false
// when it cannot be written.
bool ReportText(CAction* action, std::string& text) {
  char buffer[kReportTextLimit + 1];
  int32_t error = 0;
  int32_t used = 0;
  if (!CTaviMessage::WriteText(action, buffer, sizeof(buffer), error, used)) return false;
  text = buffer;
  return true;
}

const char* RightText(int32_t type) {
  switch (type) {
    case 0: return "video input";
    case 1: return "PTZ head";
    case 2: return "video sensor";
    case 3: return "video output";
    case 4: return "output contact";
    default: return "unknown ressource";
  }
}

void TakeOverContext(CAction* to, CAction* from) {
  to->SetSender(from->GetSender());
  to->SetTimeStamp(from->GetTimeStampMilliseconds(), from->GetTimeStampDay());
  to->SetAlarmContext(from->GetAlarmContext());
}
}  // namespace

CAction* CDispatchThread::ResolveNamedAction(CAction* action, TNamedAction*& named) {
  const std::string name = static_cast<CActActionByName*>(action)->ActionName();
  named = m_setup->NamedActions().FindByName(name);
  if (named == nullptr || named->GetTemplate() == nullptr) {
    DebugOutError("Unknown named action '%s'!\n", name.c_str());
    return nullptr;
  }
  CAction* resolved = named->GetTemplate()->CreateAction(nullptr);
  if (resolved == nullptr) {
    DebugOutError("Unable to translate named action '%s'!\n", name.c_str());
    return nullptr;
  }
  TakeOverContext(resolved, action);
  resolved->SetInfoBlock(action->GetInfoBlock());
  return resolved;
}

bool CDispatchThread::DispatchAction(CAction* action) {
  TNamedAction* named = nullptr;
  CAction* road = action;
  if (action->GetTypeId() == CActActionByName::TypeId) {
    road = ResolveNamedAction(action, named);
    if (road == nullptr) {
      Count(COUNTER_MESSAGES);
      Count(COUNTER_ACTIONS);
      return false;
    }
  } else {
    road->AddRef();
  }
  if (road->GetSender() != 0) {
    RedirectResources().RedirectAction(*road);
    if (!SenderMayDispatch(road)) {
      road->Release();
      return false;
    }
  }
  m_currentAction = road;
  m_triggerAction = road;
  m_stepCount = 0;
  int32_t dropped = 0;
  road->AddRef();  // the report below still needs the action
  const bool result = DispatchStep(road, dropped, named);
  if (!result && dropped > 0) {
    std::string text;
    if (ReportText(road, text)) {
      DebugOutError("Action '%s' produces to much follow up actions, %d messages dropped!\n", text.c_str(), dropped);
    } else {
      DebugOutError("Action produces to much follow up actions, abort the chain, %d messages dropped!\n", dropped);
    }
  }
  road->Release();
  m_currentAction = nullptr;
  m_triggerAction = nullptr;
  return result;
}

bool CDispatchThread::SenderMayDispatch(CAction* action) {
  const int64_t sender = action->GetSender();
  bool allowed = false;
  try {
    allowed = CheckRights(action);
    if (!allowed) DebugOutError("User %lld doesn't have enought right!\n", static_cast<long long>(sender));
  } catch (const EDispatcherException& refused) {
    if (refused.UnknownUser) {
      DebugOutError("User %lld unknown!\n", static_cast<long long>(sender));
    } else {
      DebugOutError("User %lld doesn't have access rights to the choosen '%s'!\n", static_cast<long long>(sender),
                    RightText(refused.Type));
    }
  } catch (...) {
    DebugOutError("Unknown exception in CDispatchThread::DispatchAction\n");
  }
  if (!allowed) {
    Count(COUNTER_MESSAGES);
    Count(COUNTER_ACTIONS);
  }
  return allowed;
}

bool CDispatchThread::DispatchStep(CAction* action, int32_t& dropped, TNamedAction* named) {
  if (++m_stepCount > g_ServerOptions.MaxTranslateAtOneStep.load()) {
    DebugOut("Putting action back to the queue!\n");
    PostNormal(action);
    return true;
  }
  Count(COUNTER_MESSAGES);
  Count(COUNTER_ACTIONS);
  action->SetDepth(action->GetDepth() + 1);
  if (action->GetDepth() > g_ServerOptions.MaxTranslateDepth.load()) {
    Count(COUNTER_DROPPED_ACTIONS);
    ++dropped;
    action->Release();
    return false;
  }
  if (action->GetTimeStampDay() == 0) action->SetTimeStampNow();
  if (action->GetTypeId() == CActActionByName::TypeId) {
    TNamedAction* found = nullptr;
    CAction* resolved = ResolveNamedAction(action, found);
    if (resolved == nullptr) {
      Count(COUNTER_DROPPED_ACTIONS);
      action->Release();
      return false;
    }
    resolved->SetDepth(action->GetDepth());
    action->Release();
    action = resolved;
    named = found;
  }
  bool done = DispatchToResource(action);
  if (CAction* replacement = m_context.TakeReplacement()) {
    TakeOverContext(replacement, action);
    replacement->SetDepth(action->GetDepth());
    action->Release();
    action = replacement;
  } else if (action->GetDataBlock() != nullptr) {
    DebugOutWarning("Unable to execute last action\n");
    DrainFollowUps(action, dropped);
    action->Release();
    return false;
  }
  if (!done && !action->IsConsumedByServer()) {
    std::string text;
    if (ReportText(action, text)) {
      DebugOutWarning("Unable to execute action: %s\n", text.c_str());
    } else {
      DebugOutWarning("Unable to execute last action\n");
    }
    // What the dispatcher did on the way (a cycle paused instead of a switch)
    // is distributed all the same.
    DrainFollowUps(action, dropped);
    action->Release();
    return false;
  }
  if (action->GetTypeId() == CActTimeRangeStarted::TypeId) EndPreviousTimeRange(action, dropped);
  const bool result = FanOut(action, dropped, named);
  DrainFollowUps(action, dropped);
  action->Release();
  return result;
}

void CDispatchThread::EndPreviousTimeRange(CAction* started, int32_t& dropped) {
  CAction* ended = nullptr;
  try {
    std::string name;
    const int64_t previous = m_setup->GetPreviousTimeRange(name);
    if (previous == -1) return;
    ended = new CActTimeRangeEnded(previous, name.c_str());
    TakeOverContext(ended, started);
    ended->SetDepth(started->GetDepth());
    if (g_ServerOptions.ShowActions.load()) Trace(ended);
    FanOut(ended, dropped, nullptr);
  } catch (...) {
  }
  if (ended != nullptr) ended->Release();
}

bool CDispatchThread::DispatchToResource(CAction* action) {
  int32_t kind = 0;
  if (!action->GetResourceKind(kind)) return true;
  switch (kind) {
    case RESOURCE_KIND_NONE: {
      CIfaceServerDispatcher dispatcher(*m_setup, m_context, *this);
      return dispatcher.Dispatch(action);
    }
    case RESOURCE_KIND_VIDEO_INPUT: {
      CVideoInputDispatcher dispatcher(*m_setup, m_context);
      return dispatcher.Dispatch(action);
    }
    case RESOURCE_KIND_VIDEO_OUTPUT: {
      CVideoOutputDispatcher dispatcher(*m_setup, m_context);
      return dispatcher.Dispatch(action);
    }
    case RESOURCE_KIND_VIDEO_SENSOR: {
      if (action->IsCommand()) {
        CSensorExecDispatcher dispatcher(*m_setup, m_context);
        return dispatcher.Dispatch(action);
      }
      CSensorInfoDispatcher dispatcher(*m_setup, m_context);
      return dispatcher.Dispatch(action);
    }
    case RESOURCE_KIND_PTZ_HEAD: {
      CCameraControlDispatcher dispatcher(*m_setup, m_context);
      return dispatcher.Dispatch(action);
    }
    case RESOURCE_KIND_INPUT_CONTACT: {
      CInputContactDispatcher dispatcher(*m_setup, m_context);
      return dispatcher.Dispatch(action);
    }
    case RESOURCE_KIND_OUTPUT_CONTACT: {
      COutputContactDispatcher dispatcher(*m_setup, m_context);
      return dispatcher.Dispatch(action);
    }
    case RESOURCE_KIND_MONITOR_GROUP: {
      CIfaceAlarmDispatcher dispatcher(*m_setup, m_context);
      return dispatcher.Dispatch(action);
    }
    case RESOURCE_KIND_ILLUMINATOR: {
      CIfaceIlluminatorDispatcher dispatcher(*m_setup, m_context);
      return dispatcher.Dispatch(action);
    }
    case RESOURCE_KIND_MRV_ACTION:
    case RESOURCE_KIND_PLAVIK_ACTION:
      ForwardForeignAction(action, kind);
      return true;
    default:
      // Kinds whose dispatcher this build lacks count as carried out.
      return true;
  }
}

void CDispatchThread::DrainFollowUps(CAction* action, int32_t& dropped) {
  // Follow-ups come only from this round's own steps; most actions leave none.
  if (m_followUps.GetCount() == 0) return;
  CTaviMessage* message = nullptr;
  while (m_followUps.GetFirstMessage(message)) {
    auto* follow = static_cast<CAction*>(message);
    TakeOverContext(follow, action);
    follow->SetDepth(action->GetDepth());
    if (g_ServerOptions.ShowActions.load()) Trace(follow);
    FanOut(follow, dropped, nullptr);
    follow->Release();
  }
}

void CDispatchThread::CheckRelations(CAction* action) {
  switch (action->GetTypeId()) {
    case CActInputContact::TypeId:
    case CActInputContactSabotage::TypeId:
    case CActCloseContact::TypeId:
    case CActOpenContact::TypeId:
    case CActAlternateContact::TypeId:
    case CActEventStarted::TypeId:
    case CActEventStopped::TypeId:
      break;
    default:
      return;
  }
  CRelationList* relations = m_setup->Relations();
  if (relations == nullptr) return;
  const int64_t now = TaviTimerNow();
  std::lock_guard<std::mutex> lock(relations->Lock());
  for (CSimultaneityRelation* relation : relations->Items()) {
    if (!relation->IsRunnable()) continue;
    try {
      const bool result = relation->Tree()->Evaluate(now);
      if (result && !relation->LastResult) {
        PostNormal(new CActEventRelation(relation->GetGlobalID(), relation->GetName().c_str()));
      }
      relation->LastResult = result;
    } catch (...) {
      relation->SetEnabled(false);
    }
  }
}

bool CDispatchThread::FanOut(CAction* action, int32_t& dropped, TNamedAction* named) {
  if (m_setup->ConditionEnabled()) ConditionCheckHandler().CheckAction(action);
  TextActionServer().DistributeAction(action, GetReplyAddress(action) == kTextServerSessionID);
  if (MakroPlayer().Count() > 0) MakroPlayer().CheckTriggers(action);
  CheckRelations(action);
  TActionLogInfo log = action->GetLogInfo();
  if (named != nullptr) {
    bool db = false;
    bool user = false;
    bool com = false;
    named->GetSwitches(db, user, com);
    log.DB = log.DB && db;
    log.User = log.User && user;
    log.Com = log.Com && com;
  }
  if (log.DB) {
    const char* text = action->GetText();
    if (text != nullptr && *text == '\0') text = nullptr;
    int32_t reason = 0;
    if (action->GetAlarmContext() > 0 &&
        !m_services.LogAlarmAction(action, text, action->GetAlarmContext(), reason) &&
        reason != DB_REASON_REQUEST_TERMINATED && reason != DB_REASON_NOT_STARTED &&
        reason != DB_REASON_ALARM_PK_NOT_FOUND) {
      DebugOutError("Cannot log alarm action in the database, reason: %s\n", m_services.DatabaseReasonText(reason));
    }
    if (!m_services.LogAction(action, text, reason) && reason != DB_REASON_REQUEST_TERMINATED &&
        reason != DB_REASON_NOT_STARTED) {
      DebugOutError("Cannot log action in the database, reason: %s\n", m_services.DatabaseReasonText(reason));
    }
  }
  if (action->IsConsumedByServer()) return true;
  TActionDispatchInfo* flags = action->GetDispatchInfo();
  if (flags != nullptr && flags->ToEventHandler) {
    action->AddRef();
    m_services.ToEventHandler(action);
  }
  if (flags != nullptr && flags->ToAlarmHandler) {
    action->AddRef();
    m_services.ToAlarmHandler(action);
  }
  m_setup->Users().SendToUsersAndTaviComClients(action, log.User, log.Com);
  bool result = true;
  if (flags == nullptr || flags->ToMappingRules) {
    TMappingRuleListIterator templates(m_setup->MappingRules(), action);
    if (action->GetDepth() < g_ServerOptions.MaxTranslateDepth.load()) {
      while (CMatchAction* match = templates.Next()) {
        CAction* follow = match->CreateAction(action);
        if (follow == nullptr) continue;
        follow->SetDepth(action->GetDepth());
        follow->SetAlarmContext(action->GetAlarmContext());
        follow->SetSender(action->GetSender());
        if (match->GetDelay() < kImmediateDelayLimit + 1) {
          m_triggerAction = action;
          DispatchStep(follow, dropped, nullptr);
        } else {
          m_services.ToTimeScheduler(new CCommandDelayedExecute(match->GetDelay(), follow));
        }
        if (dropped > 0) result = false;
      }
    } else if (templates.Next() != nullptr) {
      result = false;
      ++dropped;
      Count(COUNTER_MESSAGES);
      Count(COUNTER_ACTIONS);
      Count(COUNTER_DROPPED_ACTIONS);
    }
  }
  if (FollowVirtualPTZ(action, dropped) && dropped > 0) result = false;
  m_triggerAction = nullptr;
  return result;
}

bool CDispatchThread::FollowVirtualPTZ(CAction* action, int32_t& dropped) {
  CDispatchSetup& setup = *m_setup;
  CAction* native = TranslateVirtualPTZAction(action, setup.VirtualPTZChannels(), [&setup](int32_t output) {
    TVideoOutputList& outputs = setup.Ressources().VideoOutputs();
    TRessourceListLock lock(outputs);
    auto* monitor = dynamic_cast<CServerVideoOutput*>(outputs.FindByGlobalID(output));
    return monitor != nullptr ? monitor->CurrentCamera.load() : 0;
  });
  if (native == nullptr) return false;
  native->SetDepth(action->GetDepth());
  native->SetAlarmContext(action->GetAlarmContext());
  native->SetSender(action->GetSender());
  // It steers another camera than the one the sender named: the sender's
  // rights for that camera decide, as for its own action.
  if (native->GetSender() != 0 && !SenderMayDispatch(native)) {
    native->Release();
    return false;
  }
  m_triggerAction = action;
  DispatchStep(native, dropped, nullptr);
  return true;
}

bool CDispatchThread::CheckRights(CAction* action) {
  CDispatchUserList& users = m_setup->Users();
  CDispatchUser* user = users.FindByAddress(action->GetSender());
  CDispatchUser* second = FindSecondUser(users, GetReplyAddress(action));
  if (user == nullptr) throw EDispatcherException(true, 5);
  const bool system = user->HasRight(TUserRight::SystemActions) ||
                      (second != nullptr && second->HasRight(TUserRight::SystemActions));
  if (action->NeedsSpecialRight() && !system) return false;
  if (action->NeedsSpecialRightUnlessInterface() && user->GetUserKind() != USER_KIND_INTERFACE && !system) {
    return false;
  }
  CheckResourceRights(action, user, second);
  CheckCameraPriority(action);
  return true;
}

void CDispatchThread::CheckCameraPriority(CAction* action) {
  constexpr int32_t kKeyboardLocksFirst = 568;
  constexpr int32_t kKeyboardLocksLast = 573;
  TKameraPrioServer& priority = KameraPrioServer();
  if (!priority.IsEnabled() || action->GetCategory() != 3) return;
  const int32_t type = action->GetTypeId();
  if (type >= kKeyboardLocksFirst && type <= kKeyboardLocksLast) return;
  const int32_t camera = action->GetVideoInput();
  if (camera == 0) return;
  if (!priority.Control().MayControl(PrioControl::User(action->GetSender()), PrioControl::Camera(camera))) {
    throw EDispatcherException(false, static_cast<int32_t>(TResourceRight::PTZHead));
  }
}

void CDispatchThread::CheckResourceRights(CAction* action, CDispatchUser* user, CDispatchUser* second) {
  auto check = [&](TResourceRight right, int32_t number) {
    if (number == 0) return;
    if (user->MayUse(right, number) || (second != nullptr && second->MayUse(right, number))) return;
    throw EDispatcherException(false, static_cast<int32_t>(right));
  };
  switch (action->GetCategory()) {
    case 3:
      check(TResourceRight::PTZHead, action->GetVideoInput());
      break;
    case 8:
      check(TResourceRight::VideoSensor, action->GetVideoInput());
      break;
    default:
      check(TResourceRight::VideoInput, action->GetVideoInput());
      break;
  }
  check(TResourceRight::VideoOutput, action->GetVideoOutput());
  check(TResourceRight::OutputContact, action->GetOutputContact());
}
