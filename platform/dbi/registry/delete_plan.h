#pragma once

#include <cstddef>
#include <vector>

// The working record of one sub-node deletion: four sets of addresses: the
// nodes whose links are being checked, the subtrees to delete, the links to
// delete and the links to set to no target. The sets are sorted vectors
// without duplicates; the subtrees are sorted and made unique when applied.
// Every change of a set is journalled, so a refused cascade step puts the plan
// back as it was before that step.

namespace Zantor {

class TPlxRegNode;
class TPlxRegLink;

class TPlxRegDeletePlan {
 public:
  // Collects what deleting the node involves; false when a strict link
  // refuses. Links of kind delete-node cascade through an explicit work list.
  bool CheckLinksToNode(TPlxRegNode* node);
  // Adds a subtree to delete; members below another member are left out.
  void AddDeletionRoot(TPlxRegNode* node);
  // Applies the plan: links set to no target, links deleted, subtrees removed.
  void Execute();

  // The subtrees to delete, none below another, in address order.
  std::vector<TPlxRegNode*> DeletionRoots() const;

 private:
  enum SetId : unsigned char { kInProgress, kSubtrees, kLinksToDelete, kLinksToNull };
  struct Change {
    SetId set;
    bool inserted;
    void* item;
  };

  std::vector<void*>& Set(SetId id);
  bool Contains(SetId id, void* item);
  void Insert(SetId id, void* item);
  void Erase(SetId id, void* item);
  void UndoTo(size_t journal_size);

  std::vector<void*> in_progress_;
  std::vector<void*> subtrees_;
  std::vector<void*> links_to_delete_;
  std::vector<void*> links_to_null_;
  std::vector<Change> journal_;
};

}  // namespace Zantor
