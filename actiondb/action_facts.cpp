#include "actiondb/action_facts.h"

#include "actiondb/db_bytes.h"
#include "messages/action.h"
#include "messages/action_registry.h"
#include "messages/actions/act_qsm.h"
#include "messages/transfer_buffer.h"

using TaviAPI_Namespace::CAction;
using TaviAPI_Namespace::CTaviMessage;
using TaviAPI_Namespace::TActionWireForm;

namespace {

bool IsQsmRelation(int32_t type_id) {
  return type_id == TaviAPI_Namespace::CActQsmEventStarted::TypeId ||
         type_id == TaviAPI_Namespace::CActQsmEventStopped::TypeId;
}

// Bounds-checked cursor over a binary form.
class CWireCursor {
 public:
  CWireCursor(const uint8_t* bytes, int32_t length) : at_(bytes), left_(length) {}
  const uint8_t* At() const { return at_; }
  bool Skip(int32_t count) {
    if (count < 0 || count > left_) return false;
    at_ += count;
    left_ -= count;
    return true;
  }
  bool ReadI32(int32_t* value) {
    if (left_ < 4) return false;
    *value = tavidb::GetI32(at_);
    return Skip(4);
  }
  bool SkipString() {
    int32_t length = 0;
    return ReadI32(&length) && length < TaviAPI_Namespace::TAVI_STRING_CAPACITY && Skip(length);
  }

 private:
  const uint8_t* at_;
  int32_t left_;
};

// Skips one parameter of the letter; false when it does not fit or the letter is unknown.
bool SkipParam(CWireCursor& cursor, char letter) {
  switch (letter) {
    case '1': return cursor.Skip(1);
    case '4': return cursor.Skip(4);
    case '8':
    case 't': return cursor.Skip(8);
    case 'g': return cursor.Skip(16);
    case 's': return cursor.SkipString();
    default: return false;
  }
}

}  // namespace

bool DB_ReadActionFactsDecoded(const uint8_t* bytes, int32_t length, TDB_ActionFacts* facts) {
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
    facts->QsmRelation = IsQsmRelation(facts->TypeId);
  } catch (...) {
    action->Release();
    throw;
  }
  action->Release();
  return true;
}

bool DB_ReadActionFacts(const uint8_t* bytes, int32_t length, TDB_ActionFacts* facts) {
  if (!bytes || length <= 0) return false;
  // Header: kind, sender, recipient; then the type id.
  CWireCursor cursor(bytes, length);
  int32_t kind = 0, type_id = 0;
  if (!cursor.ReadI32(&kind) || kind != TaviAPI_Namespace::TAVI_KIND_ACTION) return false;
  const uint8_t* sender = cursor.At();
  if (!cursor.Skip(16) || !cursor.ReadI32(&type_id)) return false;
  const TActionWireForm* form = type_id >= 1 && type_id <= TaviAPI_Namespace::ACTION_TYPE_ID_MAX
                                    ? &TaviAPI_Namespace::g_ActionWireForms[type_id]
                                    : nullptr;
  // Foreign actions and types registered at run time are decoded.
  if (!form || !form->Params) return DB_ReadActionFactsDecoded(bytes, length, facts);
  TDB_ActionFacts read;
  read.TypeId = type_id;
  read.Sender = tavidb::GetI64(sender);
  read.QsmRelation = IsQsmRelation(type_id);
  // Every parameter is passed over, so that a form the decoder refuses is refused here too.
  for (int i = 0; form->Params[i] != '\0'; ++i) {
    const uint8_t* field = cursor.At();
    if (!SkipParam(cursor, form->Params[i])) return false;
    if (i == form->VideoOutput) read.VideoOutput = tavidb::GetI32(field);
    if (i == form->EventID) read.EventInstance = tavidb::GetI64(field);
    if (i == form->EventTypeID) read.EventType = tavidb::GetI32(field);
  }
  *facts = read;
  return true;
}
