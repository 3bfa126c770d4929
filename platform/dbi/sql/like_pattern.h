#pragma once

#include <string_view>

// The LIKE pattern of the local engine over upper-cased texts: "*" any
// sequence, "?" one unit, "[...]" a set ("!" first negates, "]" first is a
// member, x-y a range when x < y and y is not "]"); everything else matches
// itself, with no escape. The whole text must match. A set that is not closed
// runs to the end of the pattern, and such a pattern matches nothing.

namespace Zantor::Sql {

bool MatchesLikePattern(std::u16string_view text, std::u16string_view pattern);

}  // namespace Zantor::Sql
