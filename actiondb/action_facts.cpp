#include "actiondb/action_facts.h"

#include "messages/action.h"
#include "messages/actions/act_qsm.h"

using TaviAPI_Namespace::CAction;
using TaviAPI_Namespace::CTaviMessage;

bool DB_ReadActionFacts(const uint8_t* bytes, int32_t length, TDB_ActionFacts* facts) {
  int32_t error = 0, used = 0;
  CTaviMessage* message = bytes && length > 0 ? CTaviMessage::CreateFromBinary(bytes, length, error, used) : nullptr;
  if (!message) return false;
  // Only actions are logged: the kind tells without a dynamic cast.
  if (message->GetKind() != TaviAPI_Namespace::TAVI_KIND_ACTION) {
    message->Release();
    return false;
  }
  auto* action = static_cast<CAction*>(message);
  try {
    facts->TypeId = action->GetTypeId();
    facts->Sender = action->GetSender();
    facts->EventInstance = action->GetEventID();
    facts->EventType = action->GetEventTypeID();
    facts->VideoOutput = action->GetVideoOutput();
    facts->QsmRelation = facts->TypeId == TaviAPI_Namespace::CActQsmEventStarted::TypeId ||
                         facts->TypeId == TaviAPI_Namespace::CActQsmEventStopped::TypeId;
  } catch (...) {
    action->Release();
    throw;
  }
  action->Release();
  return true;
}
