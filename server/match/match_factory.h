// The two ways to build a template: from its saved node and from an action.
#pragma once

#include "messages/action.h"
#include "server/match/match_action.h"

class TQsmRegNode;

// The template that a saved node describes (reference count 1, owned by the
// caller), or null when "@@", "@" or "@!" is missing, the type id has no
// template class, or a foreign action's text cannot be read. Never throws.
CMatchAction* CreateMatchActionFromSetup(const TQsmRegNode& node);

// The template that stands for exactly this action: every parameter holds the
// action's value and is fixed. Null when the type has no template.
CMatchAction* CreateMatchActionFromAction(TaviAPI_Namespace::CAction& action);
