#include "platform/dbi/registry/reg_node.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <vector>

#include "framework/base/exception.h"
#include "platform/dbi/registry/auto_name_format.h"
#include "platform/dbi/registry/reg_name.h"
#include "platform/dbi/registry/registry.h"
#include "platform/dbi/registry/registry_error.h"

namespace Zantor {

namespace {

std::atomic<TPlxRegNodeObserver*> g_observer{nullptr};

void RaiseNameCheck(const char* name) {
  CheckName(name);
}

// Counters tried by CreateSubNodeAutoName before it gives up.
constexpr int kAutoNameCounters = 1000000;
// ERROR_NOT_ENOUGH_MEMORY.
constexpr uint32_t kNotEnoughMemory = 8;

}  // namespace

void SetNodeObserver(TPlxRegNodeObserver* observer) {
  g_observer.store(observer, std::memory_order_release);
}

TPlxRegNode::TPlxRegNode(TPlxRegistry* registry, TPlxRegNode* parent, const char* name, const Guid& guid)
    : TPlxRegBase(ntNode, name), registry_(registry), parent_(parent), guid_(guid), level_(parent->level_ + 1) {
  if (TPlxRegNodeObserver* observer = g_observer.load(std::memory_order_acquire)) observer->NodeCreated(this);
}

TPlxRegNode::TPlxRegNode(TPlxRegistry* registry, const Guid& guid)
    : TPlxRegBase(ntNode, ""), registry_(registry), parent_(nullptr), guid_(guid), level_(0) {
  if (TPlxRegNodeObserver* observer = g_observer.load(std::memory_order_acquire)) observer->NodeCreated(this);
}

TPlxRegNode::~TPlxRegNode() {
  if (TPlxRegNodeObserver* observer = g_observer.load(std::memory_order_acquire)) observer->NodeDestroyed(this);
}

// Lookups ---------------------------------------------------------------------

TPlxRegBase* TPlxRegNode::FindValueItem(const char* name, int32_t* index) const {
  return values_.FindSorted(name, index) ? static_cast<TPlxRegBase*>(values_.Get(*index)) : nullptr;
}

TPlxRegNode* TPlxRegNode::FindSubNodeItem(const char* name, int32_t* index) const {
  return sub_nodes_.FindSorted(name, index) ? static_cast<TPlxRegNode*>(sub_nodes_.Get(*index)) : nullptr;
}

TPlxRegBase* TPlxRegNode::FindValue(const char* name, bool may_be_absent, bool* absent) const {
  int32_t index = 0;
  TPlxRegBase* value = FindValueItem(name, &index);
  if (value != nullptr) {
    if (absent != nullptr) *absent = false;
    return value;
  }
  if (!may_be_absent) RaiseValueMissing(name != nullptr ? name : "", PathName(true));
  if (absent != nullptr) *absent = true;
  return nullptr;
}

TPlxRegNode* TPlxRegNode::FindSubNode(const char* name) const {
  int32_t index = 0;
  return FindSubNodeItem(name, &index);
}

bool TPlxRegNode::FindByGuid(const CList& node_index, const Guid& guid, int32_t* index) {
  int32_t low = 0;
  int32_t high = node_index.Count();
  while (low < high) {
    const int32_t middle = low + (high - low) / 2;
    if (std::memcmp(&static_cast<TPlxRegNode*>(node_index.Get(middle))->guid_, &guid, sizeof(Guid)) < 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  *index = low;
  return low < node_index.Count() && static_cast<TPlxRegNode*>(node_index.Get(low))->guid_ == guid;
}

// Structure -------------------------------------------------------------------

TPlxRegNode* TPlxRegNode::CreateSubNode(const char* name, const Guid* guid) {
  if (FindValue(name) != nullptr || FindSubNode(name) != nullptr) {
    throw EMrvRegistry(kTextNodeNameTaken, kRegistryNameTaken);
  }
  return NewSubNode(name, guid);
}

TPlxRegNode* TPlxRegNode::NewSubNode(const char* name, const Guid* guid) {
  if (level_ >= kMaxNodeLevel) throw EMrvRegistry(kTextNestingTooDeep, kRegistryInvalidType);
  const Guid id = guid != nullptr ? *guid : CreateNewGuid();
  RaiseNameCheck(name);
  auto* node = new TPlxRegNode(registry_, this, name, id);
  try {
    registry_->FileNode(node);
    InsertSubNode(node);
  } catch (...) {
    registry_->UnfileNode(node);
    delete node;
    throw;
  }
  node->SetModified();
  SetModified();
  return node;
}

void TPlxRegNode::InsertSubNode(TPlxRegNode* node) {
  int32_t index = 0;
  if (!sub_nodes_.FindSorted(node->Name(), &index)) sub_nodes_.Insert(index, node);
}

TPlxRegNode* TPlxRegNode::CreateSubNodeAutoName(const char* format, const Guid* guid) {
  if (format == nullptr) format = "%04d";
  if (!IsAutoNameFormat(format)) throw EMrvRegistry(kTextInvalidCharacter, kRegistryInvalidCharacter);
  std::vector<char> name(std::strlen(format) + 32);
  std::vector<char> previous;
  for (int counter = 0; counter < kAutoNameCounters; ++counter) {
    FormatAutoName(name.data(), name.size(), format, counter);
    if (!previous.empty() && std::strcmp(previous.data(), name.data()) == 0) break;
    int32_t index = 0;
    if (FindValueItem(name.data(), &index) == nullptr && FindSubNodeItem(name.data(), &index) == nullptr) {
      return NewSubNode(name.data(), guid);
    }
    previous = name;
  }
  throw EMrvRegistry(kTextNoFreeName, kRegistryInvalidType);
}

TPlxRegNode* TPlxRegNode::GetSubNode(const char* name, bool create) {
  TPlxRegNode* node = FindSubNode(name);
  return node == nullptr && create ? CreateSubNode(name) : node;
}

void TPlxRegNode::RenameItem(CList& list, int32_t index, const char* old_name, const char* new_name,
                             const char* taken_text, TPlxRegNode* marked) {
  RaiseNameCheck(new_name);
  if (std::strcmp(old_name, new_name) == 0) return;
  auto* item = static_cast<TPlxRegBase*>(list.Get(index));
  if (CompareNames(old_name, new_name) != 0) {
    int32_t other = 0;
    if (FindValueItem(new_name, &other) != nullptr || FindSubNodeItem(new_name, &other) != nullptr) {
      throw EMrvRegistry(taken_text, kRegistryNameTaken);
    }
    list.Delete(index);
    item->SetName(new_name);
    list.FindSorted(new_name, &other);
    list.Insert(other, item);
  } else {
    item->SetName(new_name);
  }
  marked->SetModified();
}

void TPlxRegNode::RenameSubNode(const char* old_name, const char* new_name) {
  int32_t index = 0;
  TPlxRegNode* node = FindSubNodeItem(old_name, &index);
  if (node == nullptr) RaiseNodeMissing(old_name, PathName(true));
  RenameItem(sub_nodes_, index, old_name, new_name, kTextNodeNameTaken, node);
}

void TPlxRegNode::RenameValue(const char* old_name, const char* new_name) {
  int32_t index = 0;
  if (FindValueItem(old_name, &index) == nullptr) RaiseValueMissing(old_name, PathName(true));
  RenameItem(values_, index, old_name, new_name, kTextValueNameTaken, this);
}

void TPlxRegNode::InsertValue(TPlxRegBase* value) {
  int32_t index = 0;
  values_.FindSorted(value->Name(), &index);
  try {
    values_.Insert(index, value);
  } catch (...) {
    delete value;
    throw;
  }
}

bool TPlxRegNode::DeleteValue(const char* name) {
  int32_t index = 0;
  TPlxRegBase* value = FindValueItem(name, &index);
  if (value == nullptr) return false;
  values_.Delete(index);
  TPlxRegDestroyValue(value);
  SetModified();
  return true;
}

void TPlxRegNode::DestroyItems() {
  for (int32_t i = 0; i < values_.Count(); ++i) TPlxRegDestroyValue(Value(i));
  values_.Clear();
  std::vector<TPlxRegNode*> subs;
  subs.reserve(static_cast<size_t>(sub_nodes_.Count()));
  for (int32_t i = 0; i < sub_nodes_.Count(); ++i) subs.push_back(SubNode(i));
  sub_nodes_.Clear();
  registry_->DestroySubtrees(subs);
}

void TPlxRegNode::RemoveFromParent() {
  if (parent_ == nullptr) {
    DestroyItems();
    SetModified();
    return;
  }
  parent_->SetModified();
  int32_t index = 0;
  if (parent_->FindSubNodeItem(name_, &index) != this) return;
  parent_->sub_nodes_.Delete(index);
  registry_->DestroySubtrees({this});
}

void TPlxRegNode::TakeOverItems(TPlxRegNode* other) {
  if (other == nullptr) return;
  if (other != this) {
    uint32_t depth = 0;  // of other's items below other
    std::vector<TPlxRegNode*> nodes{other};
    for (size_t i = 0; i < nodes.size(); ++i) {
      if (nodes[i]->level_ - other->level_ > depth) depth = nodes[i]->level_ - other->level_;
      for (int32_t k = 0; k < nodes[i]->SubNodeCount(); ++k) nodes.push_back(nodes[i]->SubNode(k));
    }
    if (level_ + depth > kMaxNodeLevel) throw EMrvRegistry(kTextNestingTooDeep, kRegistryInvalidType);
    for (const TPlxRegNode* up = parent_; up != nullptr; up = up->parent_) {
      if (up == other) throw EMrvRegistry("TPlxRegNode::TakeOverItems: Node lies below the other node.", kRegistryInvalidType);
    }
    // Out of other first: other may lie in this node's subtree.
    std::vector<TPlxRegBase*> values;
    std::vector<TPlxRegNode*> subs;
    for (int32_t i = 0; i < other->ValueCount(); ++i) values.push_back(other->Value(i));
    for (int32_t i = 0; i < other->SubNodeCount(); ++i) subs.push_back(other->SubNode(i));
    other->values_.Clear();
    other->sub_nodes_.Clear();
    for (TPlxRegBase* value : values) {
      if (!IsLinkType(value->Type())) continue;
      auto* link = static_cast<TPlxRegLink*>(value);
      link->Unfile();
      link->owner_ = this;
    }
    DestroyItems();
    for (TPlxRegBase* value : values) {
      values_.Insert(values_.Count(), value);
      if (IsLinkType(value->Type())) static_cast<TPlxRegLink*>(value)->File();
    }
    for (TPlxRegNode* sub : subs) sub_nodes_.Insert(sub_nodes_.Count(), sub);
  }
  AttachTo(registry_, parent_);
}

void TPlxRegNode::AttachTo(TPlxRegistry* registry, TPlxRegNode* parent) {
  std::vector<TPlxRegistry*> left;  // registries whose nodes came over
  std::vector<std::pair<TPlxRegNode*, TPlxRegNode*>> work{{this, parent}};
  while (!work.empty()) {
    auto [node, up] = work.back();
    work.pop_back();
    for (int32_t i = 0; i < node->ValueCount(); ++i) {
      TPlxRegBase* value = node->Value(i);
      if (!IsLinkType(value->Type())) continue;
      auto* link = static_cast<TPlxRegLink*>(value);
      // A link is filed in its owner's registry.
      if (link->owner_ == node && node->registry_ == registry) continue;
      link->Unfile();
      link->owner_ = node;
      if (link->HasTarget()) registry->FileLink(link);
    }
    if (node->registry_ != registry) {
      node->registry_->UnfileNode(node);
      if (std::find(left.begin(), left.end(), node->registry_) == left.end()) left.push_back(node->registry_);
      node->registry_ = registry;
      registry->FileNode(node);
    }
    node->parent_ = up;
    node->level_ = up != nullptr ? up->level_ + 1 : 0;
    for (int32_t k = 0; k < node->SubNodeCount(); ++k) work.emplace_back(node->SubNode(k), node);
  }
  for (TPlxRegistry* old : left) old->RefileShadowed();
}

bool TPlxRegNode::SetNodeID(const Guid* guid) {
  if (*guid == guid_) return false;
  registry_->UnfileNode(this);
  guid_ = *guid;
  registry_->FileNode(this);
  registry_->RefileShadowed();
  return true;
}

void TPlxRegNode::PathName(std::string& out, bool trailing_slash) const {
  try {
    std::vector<const char*> names;
    for (const TPlxRegNode* node = this; node != nullptr; node = node->parent_) names.push_back(node->name_);
    out.clear();
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
      if (it != names.rbegin()) out += '/';
      out += *it;
    }
    if (trailing_slash) out += '/';
  } catch (const std::bad_alloc&) {
    ThrowSystemError(kNotEnoughMemory, "Zantor::TPlxRegNode::PathName");
  }
}

std::string TPlxRegNode::PathName(bool trailing_slash) const {
  std::string out;
  PathName(out, trailing_slash);
  return out;
}

void TPlxRegNode::ClearModified() {
  std::vector<TPlxRegNode*> work{this};
  while (!work.empty()) {
    TPlxRegNode* node = work.back();
    work.pop_back();
    node->mark_ = 0;
    for (int32_t k = 0; k < node->SubNodeCount(); ++k) work.push_back(node->SubNode(k));
  }
}

bool TPlxRegNode::SubNodeModified() const {
  std::vector<const TPlxRegNode*> work;
  for (int32_t k = 0; k < SubNodeCount(); ++k) work.push_back(SubNode(k));
  while (!work.empty()) {
    const TPlxRegNode* node = work.back();
    work.pop_back();
    if (node->Modified()) return true;
    for (int32_t k = 0; k < node->SubNodeCount(); ++k) work.push_back(node->SubNode(k));
  }
  return false;
}

}  // namespace Zantor
