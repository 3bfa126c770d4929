// The reply address of a message: the id of the client session it came from.
//
// A message carries it in its connection-record slot as a number, never as a
// pointer: a session that has ended can leave messages behind in the
// dispatcher's queues, and its id then names no registered back channel
// (CMQList), while a pointer could by then name another session's record.
// Session ids are handed out once per process and never reused.
#pragma once

#include <cstdint>

#include "messages/tavi_message.h"

// 0: no session.
using TSessionID = uint32_t;

// Reserved reply address of actions that came from the text action server.
constexpr TSessionID kTextServerSessionID = 0xFFFFFFFFu;

// A new session id, never 0 and never kTextServerSessionID.
TSessionID NewSessionID();

inline TSessionID GetReplyAddress(const TaviAPI_Namespace::CTaviMessage* message) {
  return static_cast<TSessionID>(reinterpret_cast<uintptr_t>(message->GetInfoBlock()));
}
inline void SetReplyAddress(TaviAPI_Namespace::CTaviMessage* message, TSessionID session) {
  message->SetInfoBlock(reinterpret_cast<void*>(static_cast<uintptr_t>(session)));
}
// The second copy of the reply address that a state query or a database query
// keeps for its answer.
TSessionID GetAnswerAddress(const TaviAPI_Namespace::CTaviMessage* message);
void SetAnswerAddress(TaviAPI_Namespace::CTaviMessage* message, TSessionID session);
