// CMatchActionList: an ordered list of templates held by reference, with its own
// re-entrant lock. Saved form: child nodes "1", "2", ... of a node, one template
// each; loading stops at the first missing number.
#pragma once

#include <cstdint>

#include "base/ptr_vector.h"
#include "messages/action.h"
#include "server/match/match_action.h"

class TQsmRegNode;

// Add (of the vector) appends a template and takes over the caller's reference;
// a null template is ignored.
class CMatchActionList : public CTRefPtrVector<CMatchAction, 16, 16> {
public:
    // Appends the templates of the children "1", "2", ... of node; a child that
    // yields no template is skipped. A null node does nothing.
    void Load(const TQsmRegNode* node);
    // Saves the templates into the children "1", "2", ... of node (created when
    // missing); a failing child is skipped, the numbering goes on. A null node
    // does nothing.
    void Save(TQsmRegNode* node);
    // True as soon as one template matches; false for a null action.
    bool AnyMatches(TaviAPI_Namespace::CAction* action);
    // Calls fn(CMatchAction*) for each template in list order, under the lock.
    template <class Fn>
    void ForEachTemplate(Fn&& fn) {
        CAutoLock<CMatchActionList> lock(*this);
        ForEach(fn);
    }
};
