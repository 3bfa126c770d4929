#include "tools/testclient/macro/action_texts.h"

#include <cstring>

#include "messages/tavi_message.h"

using TaviAPI_Namespace::CTaviMessage;

namespace testclient {

namespace {

constexpr int32_t kActionTextCapacity = 2048;

// Releases the message's reference when it goes.
struct TMessageHold {
  CTaviMessage* Message;
  ~TMessageHold() {
    if (Message != nullptr) Message->Release();
  }
};

}  // namespace

std::string ActionToText(const CMatchAction* match) {
  if (match == nullptr) return "";
  const TMessageHold action{match->CreateAction(nullptr)};
  if (action.Message == nullptr) return "";
  char buffer[kActionTextCapacity] = {};
  int32_t error = 0;
  int32_t used = 0;
  if (!CTaviMessage::WriteText(action.Message, buffer, kActionTextCapacity, error, used)) return "";
  return std::string(buffer, strnlen(buffer, sizeof buffer));
}

TMatchRef TextToMatchAction(const std::string& text) { return MatchRefFromActionText(text); }

}  // namespace testclient
