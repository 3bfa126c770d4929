// The child nodes "1", "2", "3", ... under which lists of the setup keep their
// items.
#pragma once

#include <exception>
#include <string>

#include "base/debug_out.h"
#include "base/ptr_vector.h"
#include "setupmodel/registry.h"

// Calls load(child) for the children "1", "2", ... of node, up to the first
// number without a child.
template <class Load>
void LoadNumberedChildren(const TQsmRegNode& node, Load&& load) {
    for (int n = 1;; ++n) {
        const TQsmRegNode* child = node.OpenKey(std::to_string(n));
        if (child == nullptr) return;
        load(*child);
    }
}

// Calls save(item, child) for the items of list in list order with the children
// "1", "2", ... of node, created when missing. An item that fails is reported
// and skipped; the numbering counts every position. The caller holds the lock.
template <class Vector, class Save>
void SaveNumberedChildren(Vector& list, TQsmRegNode& node, const char* what, Save&& save) {
    int n = 0;
    list.ForEach([&](auto* item) {
        ++n;
        try {
            TQsmRegNode* child = node.OpenKey(std::to_string(n), true);
            if (child != nullptr) save(item, *child);
        } catch (const std::exception& e) {
            DebugOutError("cannot save %s %d: %s\n", what, n, e.what());
        }
    });
}
