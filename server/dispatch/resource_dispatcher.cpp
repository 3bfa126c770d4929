#include "server/dispatch/resource_dispatcher.h"

#include "server/dispatch/dispatch_services.h"
#include "server/dispatch/dispatch_setup.h"
#include "server/dispatch/dispatch_user.h"
#include "server/dispatch/resource_predicates.h"

using TaviAPI_Namespace::CAction;
using TaviAPI_Namespace::CActivity;

CDispatchContext::~CDispatchContext() { SetReplacement(nullptr); }

void CDispatchContext::SetReplacement(CAction* action) {
  if (m_replacement != nullptr) m_replacement->Release();
  m_replacement = action;
}

CAction* CDispatchContext::TakeReplacement() {
  CAction* action = m_replacement;
  m_replacement = nullptr;
  return action;
}

CDispatchServices& CResourceDispatcher::Services() { return m_context.Services(); }

void CResourceDispatcher::SendActivity(int64_t interfaceId, CActivity* activity) {
  if (activity == nullptr) return;
  CDispatchUser* iface = FindOwnerLogin(m_setup, interfaceId);
  if (iface == nullptr) {
    activity->Release();
    return;
  }
  iface->Send(activity);
}

void CResourceDispatcher::QueueFollowUp(CAction* action) {
  if (action != nullptr) m_context.FollowUps().AddMessage(action);
}

void CResourceDispatcher::NotifyOPC(int32_t number, int32_t item, int32_t value, int32_t qualifier) {
  Services().OPCNewCommand(number, item, value, qualifier);
}

bool CResourceDispatcher::IsMDaskSender(int64_t sender) {
  if (sender == 0) return false;
  CDispatchUser* user = m_setup.Users().FindByAddress(sender);
  return user != nullptr && user->GetUserKind() == USER_KIND_INTERFACE &&
         user->GetInterfaceType() == INTERFACE_TAVITEL;
}

void CResourceDispatcher::NotifyKeyboards(int64_t sender, bool suppressed, const MDaskBuilder& mdask,
                                          const HVXBuilder& hvx) {
  m_setup.Users().ForEachUser([&](CDispatchUser& user) {
    if (user.GetUserKind() != USER_KIND_INTERFACE || !user.IsUserEnabled()) return;
    if (!IsClientPresent(ClientOf(&user))) return;
    const bool own = user.GetUserID() == sender;
    switch (user.GetInterfaceType()) {
      case INTERFACE_TAVITEL:
        if (user.GetKeyboardProtocol() == 1 || (!suppressed && !own)) {
          if (CActivity* activity = mdask(user)) SendActivity(user.GetUserID(), activity);
        }
        break;
      case INTERFACE_HVX:
        if (!suppressed && !own) {
          if (CAction* action = hvx()) user.Send(action);
        }
        break;
      default:
        break;
    }
  });
}
