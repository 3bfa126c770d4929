// TTreeViewState: a tree of text nodes. Nodes keep their address while the tree
// changes elsewhere; deleting a node frees it with its children.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dialogs/common/control_state.h"

struct TTreeNode {
  std::string Text;
  void* Data = nullptr;
  bool Expanded = false;
  TStandardIcon Icon = TStandardIcon::None;

  TTreeNode* Parent() const { return m_parent; }
  int Count() const { return static_cast<int>(m_children.size()); }
  TTreeNode& Child(int index) const { return *m_children.at(static_cast<size_t>(index)); }
  TTreeNode& Add(std::string text);
  int IndexOf(const TTreeNode* child) const;

 private:
  friend struct TTreeViewState;
  TTreeNode* m_parent = nullptr;
  std::vector<std::unique_ptr<TTreeNode>> m_children;
};

struct TTreeViewState : TControlState {
  static constexpr TControlKind kKind = TControlKind::TreeView;
  explicit TTreeViewState(std::string name) : TControlState(kKind, std::move(name)) {}

  bool ReadOnly = true;
  TTreeNode* Selected = nullptr;

  // The invisible root whose children are the top-level nodes.
  TTreeNode& Root() { return m_root; }
  const TTreeNode& Root() const { return m_root; }
  TTreeNode& Add(std::string text) { return m_root.Add(std::move(text)); }
  // Frees the node and its children; the selection moves to its parent.
  void Delete(TTreeNode& node);
  void Clear();
  bool Contains(const TTreeNode* node) const;

 private:
  TTreeNode m_root;
};
