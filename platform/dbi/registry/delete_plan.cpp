#include "platform/dbi/registry/delete_plan.h"

#include <algorithm>

#include "platform/dbi/registry/list_removal.h"
#include "platform/dbi/registry/reg_link.h"
#include "platform/dbi/registry/reg_node.h"
#include "platform/dbi/registry/registry.h"

namespace Zantor {

std::vector<void*>& TPlxRegDeletePlan::Set(SetId id) {
  switch (id) {
    case kInProgress:
      return in_progress_;
    case kSubtrees:
      return subtrees_;
    case kLinksToDelete:
      return links_to_delete_;
    default:
      return links_to_null_;
  }
}

bool TPlxRegDeletePlan::Contains(SetId id, void* item) {
  const std::vector<void*>& set = Set(id);
  return std::binary_search(set.begin(), set.end(), item);
}

void TPlxRegDeletePlan::Insert(SetId id, void* item) {
  std::vector<void*>& set = Set(id);
  const auto at = std::lower_bound(set.begin(), set.end(), item);
  if (at != set.end() && *at == item) return;
  set.insert(at, item);
  journal_.push_back({id, true, item});
}

void TPlxRegDeletePlan::Erase(SetId id, void* item) {
  std::vector<void*>& set = Set(id);
  const auto at = std::lower_bound(set.begin(), set.end(), item);
  if (at == set.end() || *at != item) return;
  set.erase(at);
  journal_.push_back({id, false, item});
}

void TPlxRegDeletePlan::UndoTo(size_t journal_size) {
  while (journal_.size() > journal_size) {
    const Change change = journal_.back();
    journal_.pop_back();
    std::vector<void*>& set = Set(change.set);
    if (change.set == kSubtrees) {
      set.pop_back();
      continue;
    }
    const auto at = std::lower_bound(set.begin(), set.end(), change.item);
    if (change.inserted) {
      set.erase(at);
    } else {
      set.insert(at, change.item);
    }
  }
}

bool TPlxRegDeletePlan::CheckLinksToNode(TPlxRegNode* node) {
  // One frame per node whose links are being walked; a delete-node link pushes
  // the frame of its owner instead of recursing.
  struct Frame {
    TPlxRegNode* node;
    int32_t position;     // in the link index
    size_t journal_mark;  // the plan before this node's check
  };
  std::vector<Frame> frames;
  // False when the node is allowed at once (a cycle, or the root).
  auto begin = [this, &frames](TPlxRegNode* checked, size_t mark) {
    if (Contains(kInProgress, checked)) return false;
    Insert(kInProgress, checked);
    if (checked->Parent() == nullptr) return false;
    frames.push_back({checked, checked->Registry()->LinkRunStart(checked->NodeGuid()), mark});
    return true;
  };
  if (!begin(node, journal_.size())) return true;
  while (true) {
    bool pushed = false;
    bool allowed = true;
    while (!pushed) {
      Frame& frame = frames.back();
      const CList& index = frame.node->Registry()->LinkIndex();
      if (frame.position >= index.Count()) break;
      auto* link = static_cast<TPlxRegLink*>(index.Get(frame.position));
      if (!(link->Target() == frame.node->NodeGuid())) break;
      ++frame.position;
      if (link->Integrity() == pliSetLinkNull) {
        Insert(kLinksToNull, link);
      } else if (link->Integrity() == pliDeleteLink) {
        Insert(kLinksToDelete, link);
      } else if (link->Integrity() == pliDeleteNode) {
        TPlxRegNode* owner = link->Owner();
        if (begin(owner, journal_.size())) {
          pushed = true;
        } else {
          AddDeletionRoot(owner);
        }
      } else {
        allowed = false;
        break;
      }
    }
    if (pushed) continue;
    const Frame done = frames.back();
    frames.pop_back();
    Erase(kInProgress, done.node);
    if (frames.empty()) return allowed;
    if (allowed) {
      AddDeletionRoot(done.node);
    } else {
      UndoTo(done.journal_mark);
    }
  }
}

void TPlxRegDeletePlan::AddDeletionRoot(TPlxRegNode* node) {
  // Stacked as they come (a cascade adds them from its far end, in falling
  // address order); sorted, and members below other members left out, when
  // the plan is applied. The journal undoes the latest additions first.
  subtrees_.push_back(node);
  journal_.push_back({kSubtrees, true, node});
}

std::vector<TPlxRegNode*> TPlxRegDeletePlan::DeletionRoots() const {
  std::vector<void*> members = subtrees_;
  std::sort(members.begin(), members.end());
  members.erase(std::unique(members.begin(), members.end()), members.end());
  std::vector<TPlxRegNode*> roots;
  for (void* member : members) {
    auto* node = static_cast<TPlxRegNode*>(member);
    bool below = false;
    for (TPlxRegNode* up = node->Parent(); up != nullptr && !below; up = up->Parent()) {
      below = std::binary_search(members.begin(), members.end(), static_cast<void*>(up));
    }
    if (!below) roots.push_back(node);
  }
  return roots;
}

void TPlxRegDeletePlan::Execute() {
  for (void* item : links_to_null_) {
    auto* link = static_cast<TPlxRegLink*>(item);
    link->SetTarget(NullLinkGuid);
    link->Owner()->SetModified();
  }
  for (void* item : links_to_delete_) {
    auto* link = static_cast<TPlxRegLink*>(item);
    TPlxRegNode* owner = link->Owner();
    owner->SetModified();
    int32_t index = 0;
    if (owner->FindValueItem(link->Name(), &index) == link) {
      owner->values_.Delete(index);
      TPlxRegDestroyValue(link);
    }
  }
  std::vector<TPlxRegNode*> roots = DeletionRoots();
  if (roots.empty()) return;
  if (roots.front()->Parent() == nullptr || roots.size() == 1) {
    // The root is below nothing, so it is the only member when it is one.
    roots.front()->RemoveFromParent();
    return;
  }
  // Out of their parents' lists, siblings together, then destroyed at once.
  std::stable_sort(roots.begin(), roots.end(),
                   [](const TPlxRegNode* a, const TPlxRegNode* b) { return a->Parent() < b->Parent(); });
  std::vector<TPlxRegNode*> removed;
  for (size_t first = 0; first < roots.size();) {
    TPlxRegNode* parent = roots[first]->Parent();
    size_t last = first;
    while (last < roots.size() && roots[last]->Parent() == parent) ++last;
    parent->SetModified();
    std::vector<void*> gone;
    for (size_t i = first; i < last; ++i) {
      int32_t index = 0;
      if (parent->FindSubNodeItem(roots[i]->Name(), &index) != roots[i]) continue;
      removed.push_back(roots[i]);
      if (last - first < kRebuildFrom) {
        parent->sub_nodes_.Delete(index);
      } else {
        gone.push_back(roots[i]);
      }
    }
    if (!gone.empty()) {
      std::sort(gone.begin(), gone.end());
      RemoveListItems(parent->sub_nodes_, gone);
    }
    first = last;
  }
  removed.front()->Registry()->DestroySubtrees(removed);
}

}  // namespace Zantor
