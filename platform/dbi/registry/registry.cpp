#include "platform/dbi/registry/registry.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dbi/registry/list_removal.h"
#include "platform/dbi/registry/path_segments.h"
#include "platform/dbi/registry/registry_error.h"

namespace Zantor {

namespace {


bool GuidBelow(const Guid& a, const Guid& b) {
  return std::memcmp(&a, &b, sizeof(Guid)) < 0;
}

}  // namespace

TPlxRegistry::TPlxRegistry() : TPlxRegistry(nullptr) {}

TPlxRegistry::TPlxRegistry(const Guid* root_guid) : root_(this, root_guid != nullptr ? *root_guid : CreateNewGuid()) {
  FileNode(&root_);
}

TPlxRegistry::~TPlxRegistry() {
  shadowed_ = false;
  UnfileNode(&root_);
  root_.DestroyItems();
}

TPlxRegNode* TPlxRegistry::GetNode(const char* path, bool create, bool must_exist) {
  TPlxRegNode* node = &root_;
  PathSegments segments(path);
  while (segments.Next()) {
    const char* name = segments.Segment();
    TPlxRegNode* sub = node->FindSubNode(name);
    if (sub == nullptr) {
      if (create) {
        if (node->FindValue(name) != nullptr) throw EMrvRegistry(kTextNodeNameTaken, kRegistryNameTaken);
        sub = node->NewSubNode(name);
      } else if (must_exist) {
        RaiseNodeMissing(name, node->PathName(true));
      } else {
        return nullptr;
      }
    }
    node = sub;
  }
  return node;
}

TPlxRegNode* TPlxRegistry::FindNode(const Guid& guid) const {
  int32_t index = 0;
  return TPlxRegNode::FindByGuid(node_index_, guid, &index) ? static_cast<TPlxRegNode*>(node_index_.Get(index))
                                                             : nullptr;
}

TPlxRegNode* TPlxRegistry::FindNextClassNode(uint32_t class_word, int32_t* position) const {
  for (++*position; *position < node_index_.Count(); ++*position) {
    auto* node = static_cast<TPlxRegNode*>(node_index_.Get(*position));
    if (node->ClassWord() == class_word) return node;
  }
  *position = node_index_.Count();
  return nullptr;
}

TPlxRegLink* TPlxRegistry::FindNextNodeLink(const TPlxRegNode* node, int32_t* position) const {
  ++*position;
  // The links to the node form one run of the index.
  const int32_t start = LinkRunStart(node->NodeGuid());
  if (*position < start) *position = start;
  if (*position < link_index_.Count()) {
    auto* link = static_cast<TPlxRegLink*>(link_index_.Get(*position));
    if (link->Target() == node->NodeGuid()) return link;
  }
  return nullptr;
}

bool TPlxRegistry::DeleteNode(const char* path) {
  PathSegments segments(path);
  if (!segments.Next()) {
    Clear(nullptr);
    return true;
  }
  TPlxRegNode* node = &root_;
  std::string name = segments.Segment();
  while (segments.Next()) {
    TPlxRegNode* sub = node->FindSubNode(name.c_str());
    if (sub == nullptr) RaiseNodeMissing(name, node->PathName(true));
    node = sub;
    name = segments.Segment();
  }
  return node->DeleteSubNode(name.c_str());
}

void TPlxRegistry::Clear(const Guid* new_root_guid) {
  root_.DestroyItems();
  node_index_.Clear();
  link_index_.Clear();
  shadowed_ = false;
  if (new_root_guid != nullptr) root_.guid_ = *new_root_guid;
  FileNode(&root_);
}

void TPlxRegistry::FileNode(TPlxRegNode* node) {
  int32_t index = 0;
  if (!TPlxRegNode::FindByGuid(node_index_, node->NodeGuid(), &index)) {
    node_index_.Insert(index, node);
  } else if (node_index_.Get(index) != node) {
    shadowed_ = true;
  }
}

void TPlxRegistry::RefileShadowed() {
  if (!shadowed_) return;
  shadowed_ = false;
  std::vector<TPlxRegNode*> nodes{&root_};
  for (size_t i = 0; i < nodes.size(); ++i) {
    FileNode(nodes[i]);
    for (int32_t k = 0; k < nodes[i]->SubNodeCount(); ++k) nodes.push_back(nodes[i]->SubNode(k));
  }
}

void TPlxRegistry::UnfileNode(TPlxRegNode* node) {
  int32_t index = 0;
  if (TPlxRegNode::FindByGuid(node_index_, node->NodeGuid(), &index) && node_index_.Get(index) == node) {
    node_index_.Delete(index);
  }
}

int32_t TPlxRegistry::LinkRunStart(const Guid& target) const {
  int32_t low = 0;
  int32_t high = link_index_.Count();
  while (low < high) {
    const int32_t middle = low + (high - low) / 2;
    if (GuidBelow(static_cast<TPlxRegLink*>(link_index_.Get(middle))->Target(), target)) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

void TPlxRegistry::FileLink(TPlxRegLink* link) {
  link_index_.Insert(LinkRunStart(link->Target()), link);
}

void TPlxRegistry::UnfileLink(TPlxRegLink* link) {
  for (int32_t i = LinkRunStart(link->Target()); i < link_index_.Count(); ++i) {
    auto* filed = static_cast<TPlxRegLink*>(link_index_.Get(i));
    if (!(filed->Target() == link->Target())) return;
    if (filed == link) {
      link_index_.Delete(i);
      return;
    }
  }
}

void TPlxRegistry::DestroySubtrees(const std::vector<TPlxRegNode*>& roots) {
  // Every node of the subtrees, parents before children.
  std::vector<TPlxRegNode*> nodes(roots.begin(), roots.end());
  for (size_t i = 0; i < nodes.size(); ++i) {
    for (int32_t k = 0; k < nodes[i]->SubNodeCount(); ++k) nodes.push_back(nodes[i]->SubNode(k));
  }
  std::vector<void*> links;
  for (TPlxRegNode* node : nodes) {
    for (int32_t k = 0; k < node->ValueCount(); ++k) {
      TPlxRegBase* value = node->Value(k);
      if (IsLinkType(value->Type()) && static_cast<TPlxRegLink*>(value)->HasTarget()) links.push_back(value);
    }
  }
  if (nodes.size() + links.size() < kRebuildFrom) {
    for (TPlxRegNode* node : nodes) UnfileNode(node);
    for (void* link : links) UnfileLink(static_cast<TPlxRegLink*>(link));
  } else {
    std::vector<void*> gone(nodes.begin(), nodes.end());
    std::sort(gone.begin(), gone.end());
    RemoveListItems(node_index_, gone);
    std::sort(links.begin(), links.end());
    RemoveListItems(link_index_, links);
  }
  // Children first, so that no node outlives its parent.
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
    TPlxRegNode* node = *it;
    for (int32_t k = 0; k < node->ValueCount(); ++k) delete node->Value(k);
    delete node;
  }
  RefileShadowed();
}

}  // namespace Zantor
