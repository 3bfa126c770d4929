// Numbered child lists: the children "1", "2", ... of a node, read up to the
// first missing number and written in list order.
#pragma once

#include "setupmodel/registry.h"
#include "setupmodel/setup_values.h"

// fn(child) for the children "1", "2", ... up to the first missing number.
template <typename Fn>
void ForEachNumberedChild(const TQsmRegNode& node, Fn fn) {
  for (int n = 1;; ++n) {
    const TQsmRegNode* child = node.OpenKey(ListChildName(n));
    if (child == nullptr) return;
    fn(*child);
  }
}

// The child "n" of node, created when missing; none when a value holds the name.
inline TQsmRegNode* NumberedChild(TQsmRegNode& node, int n) { return node.OpenKey(ListChildName(n), true); }
