/*
 * Parses a text into a message and, when that message is an action, hands it to the template
 * factory, whose new reference passes straight to the returned TMatchRef.
 */
#include "server/match/match_ref.h"

#include <memory>

#include "messages/tavi_message.h"
#include "server/match/match_factory.h"

using TaviAPI_Namespace::CAction;
using TaviAPI_Namespace::CTaviMessage;

TMatchRef MatchRefFromActionText(const std::string& text) {
  if (text.empty()) return TMatchRef();
  int32_t error = 0;
  int32_t used = 0;
  const auto release = [](CTaviMessage* message) { message->Release(); };
  const std::unique_ptr<CTaviMessage, decltype(release)> message(
      CTaviMessage::CreateFromText(text.c_str(), static_cast<int32_t>(text.size()), error, used), release);
  // The kind must be tested before the downcast, which makes no check of its own.
  if (message == nullptr || message->GetKind() != TaviAPI_Namespace::TAVI_KIND_ACTION) return TMatchRef();
  return TMatchRef(CreateMatchActionFromAction(*static_cast<CAction*>(message.get())));
}
