#include "dialogs/common/tree_view_state.h"

#include <algorithm>

TTreeNode& TTreeNode::Add(std::string text) {
  auto& node = *m_children.emplace_back(std::make_unique<TTreeNode>());
  node.Text = std::move(text);
  node.m_parent = this;
  return node;
}

int TTreeNode::IndexOf(const TTreeNode* child) const {
  for (size_t i = 0; i < m_children.size(); ++i)
    if (m_children[i].get() == child) return static_cast<int>(i);
  return -1;
}

void TTreeNode::Sort(const std::function<bool(const TTreeNode&, const TTreeNode&)>& before, bool recursive) {
  std::stable_sort(m_children.begin(), m_children.end(),
                   [&](const std::unique_ptr<TTreeNode>& a, const std::unique_ptr<TTreeNode>& b) { return before(*a, *b); });
  if (recursive)
    for (auto& child : m_children) child->Sort(before, true);
}

namespace {

bool Holds(const TTreeNode& node, const TTreeNode* wanted) {
  if (&node == wanted) return true;
  for (int i = 0; i < node.Count(); ++i)
    if (Holds(node.Child(i), wanted)) return true;
  return false;
}

}  // namespace

void TTreeViewState::Delete(TTreeNode& node) {
  TTreeNode* parent = node.m_parent;
  if (!parent || &node == &m_root) return;
  if (Holds(node, Selected)) Selected = parent == &m_root ? nullptr : parent;
  const int index = parent->IndexOf(&node);
  if (index >= 0) parent->m_children.erase(parent->m_children.begin() + index);
}

void TTreeViewState::Clear() {
  m_root.m_children.clear();
  Selected = nullptr;
}

bool TTreeViewState::Contains(const TTreeNode* node) const { return node && node != &m_root && Holds(m_root, node); }
