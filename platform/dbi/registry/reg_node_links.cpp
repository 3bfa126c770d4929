// Links of TPlxRegNode and the deletion of sub-nodes.
#include "platform/dbi/registry/delete_plan.h"
#include "platform/dbi/registry/reg_node.h"
#include "platform/dbi/registry/registry.h"
#include "platform/dbi/registry/reg_name.h"
#include "platform/dbi/registry/registry_error.h"

namespace Zantor {

bool TPlxRegNode::CreateLink(const char* name, const Guid* target, int32_t integrity) {
  if (integrity < pliStrictIntegrity || integrity > pliDeleteNode) {
    throw EMrvRegistry(kTextInvalidIntegrity, kRegistryInvalidIntegrity);
  }
  const auto type = static_cast<TPlxRegNodeType>(ntLinkPliStrictIntegrity + integrity);
  if (!WriteLink(name, type, target != nullptr ? target : &NullLinkGuid)) {
    throw EMrvRegistry(kTextValueNameTaken, kRegistryNameTaken);
  }
  return true;
}

bool TPlxRegNode::CreateLink(const char* name, TPlxRegNode* target, int32_t integrity) {
  if (target != nullptr && target->registry_ != registry_) throw EMrvRegistry(kTextForeignNode, kRegistryForeignNode);
  return CreateLink(name, target != nullptr ? &target->guid_ : &NullLinkGuid, integrity);
}

bool TPlxRegNode::WriteLink(const char* name, TPlxRegNodeType type, const Guid* target) {
  int32_t index = 0;
  if (TPlxRegBase* value = FindValueItem(name, &index)) {
    if (IsLinkType(value->Type())) {
      auto* link = static_cast<TPlxRegLink*>(value);
      if (link->SetTarget(*target)) SetModified();
      if (link->Type() != type) {
        link->SetType(type);
        SetModified();
      }
      return true;
    }
    values_.Delete(index);
    TPlxRegDestroyValue(value);
  }
  if (FindSubNodeItem(name, &index) != nullptr) return false;
  Zantor::CheckName(name);  // raises, unlike TPlxRegBase::CheckName
  auto* link = new TPlxRegLink(type, name, this, *target);
  InsertValue(link);
  link->File();
  SetModified();
  return true;
}

TPlxRegNode* TPlxRegNode::ResolveLinkByGuid(const TPlxRegLink* link) const {
  return link->HasTarget() ? registry_->FindNode(link->Target()) : nullptr;
}

bool TPlxRegNode::DeleteSubNode(const char* name) {
  TPlxRegNode* node = FindSubNode(name);
  if (node == nullptr) RaiseNodeMissing(name, PathName(true));
  TPlxRegDeletePlan plan;
  if (!plan.CheckLinksToNode(node)) return false;
  plan.AddDeletionRoot(node);
  plan.Execute();
  return true;
}

}  // namespace Zantor
