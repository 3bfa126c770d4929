/*
 * Loads, saves and tests a list of templates while holding its lock, which is re-entrant.
 */
#include "server/match/match_action_list.h"

#include "server/match/match_factory.h"
#include "server/match/numbered_children.h"

void CMatchActionList::Load(const TQsmRegNode* node) {
    if (node == nullptr) return;
    CAutoLock<CMatchActionList> lock(*this);
    // Add takes over the factory's reference and ignores the null of an unusable child.
    LoadNumberedChildren(*node, [&](const TQsmRegNode& child) { Add(CreateMatchActionFromSetup(child)); });
}

void CMatchActionList::Save(TQsmRegNode* node) {
    if (node == nullptr) return;
    CAutoLock<CMatchActionList> lock(*this);
    SaveNumberedChildren(*this, *node, "template", [](CMatchAction* match, TQsmRegNode& child) { match->Save(child); });
}

bool CMatchActionList::AnyMatches(TaviAPI_Namespace::CAction* action) {
    if (action == nullptr) return false;
    CAutoLock<CMatchActionList> lock(*this);
    int32_t slot = First();
    // Bounded by the count as well as the slot, so the walk ends after one round of the list.
    for (int32_t i = Count(); i > 0 && slot >= 0; --i) {
        if (Get(slot)->Match(action)) return true;
        slot = Next(slot);
    }
    return false;
}
