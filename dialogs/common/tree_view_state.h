// TTreeViewState: a tree of text nodes. Nodes keep their address while the tree
// changes elsewhere; deleting a node frees it with its children.
//
// A tree that is not ReadOnly has its captions edited in place (the presenter's
// EditNode, EndEditNode, CancelEditNode; events Editing, which may refuse, and
// Edited). With DragNodes the user drags a node onto another: StartDrag for the
// selected node as the drag begins, EndDrag as it is dropped, with DropTarget
// set to the node under the mouse (none off the nodes) and Shift the keys held.
#pragma once

#include <functional>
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
  // Orders the children (and, recursive, theirs) by before; equal ones keep their order.
  void Sort(const std::function<bool(const TTreeNode&, const TTreeNode&)>& before, bool recursive);

 private:
  friend struct TTreeViewState;
  TTreeNode* m_parent = nullptr;
  std::vector<std::unique_ptr<TTreeNode>> m_children;
};

struct TTreeViewState : TControlState {
  static constexpr TControlKind kKind = TControlKind::TreeView;
  explicit TTreeViewState(std::string name) : TControlState(kKind, std::move(name)) {}

  bool ReadOnly = true;
  bool DragNodes = false;
  TTreeNode* Selected = nullptr;
  TTreeNode* DropTarget = nullptr;  // during EndDrag only

  // The invisible root whose children are the top-level nodes.
  TTreeNode& Root() { return m_root; }
  const TTreeNode& Root() const { return m_root; }
  TTreeNode& Add(std::string text) { return m_root.Add(std::move(text)); }
  // Frees the node and its children; the selection moves to its parent.
  void Delete(TTreeNode& node);
  void Clear();
  bool Contains(const TTreeNode* node) const;

  // In-place editing of a caption: EditNode asks the host to open the editor
  // at the next copy; Editing is the node whose caption is being edited.
  void EditNode(TTreeNode& node) { m_editing = m_editRequest = &node; }
  TTreeNode* Editing() const { return Contains(m_editing) ? m_editing : nullptr; }
  const TTreeNode* EditRequest() const { return Contains(m_editRequest) ? m_editRequest : nullptr; }
  void ClearEditRequest() { m_editRequest = nullptr; }
  void EndEditing() { m_editing = m_editRequest = nullptr; }

 private:
  TTreeNode m_root;
  TTreeNode* m_editing = nullptr;
  TTreeNode* m_editRequest = nullptr;
};
