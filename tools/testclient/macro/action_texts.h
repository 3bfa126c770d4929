// Actions in their text form and the match templates that a trace stores.
#pragma once

#include <string>

#include "server/match/match_ref.h"

namespace testclient {

// The text form of the action that the template builds without a trigger;
// empty for none or when the action cannot be built or written in 2,048 bytes.
std::string ActionToText(const CMatchAction* match);
inline std::string ActionToText(const TMatchRef& match) { return ActionToText(match.Get()); }

// The template of the action that the text describes; none for any other
// text (a query, an answer, a misspelt name, the empty text).
TMatchRef TextToMatchAction(const std::string& text);

}  // namespace testclient
