// The table of the generated template classes, sorted by type id.
#pragma once

#include <cstdint>

#include "server/match/param_match_action.h"

extern const TMatchTypeInfo g_MatchTypes[];
extern const int32_t g_MatchTypeCount;

// A new template of the class of a type id (reference count 1), or null when no
// class has that id.
CParamMatchAction* NewMatchTemplateOfType(int32_t type_id);
