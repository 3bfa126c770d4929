// The configuration tree exports of registry handles and nodes: creation of
// the tree objects, paths, cursors over the indexes, sub-nodes and the XML
// texts of nodes. No export takes the setup object's lock.
#include "platform/dbi/setup/exports_nodes.h"

#include <cstring>
#include <mutex>
#include <string>
#include <unordered_set>

#include "framework/base/guid.h"
#include "framework/base/handle_list.h"
#include "framework/base/reference.h"
#include "platform/dbi/exports/creating_exports.h"
#include "platform/dbi/exports/export_guard.h"
#include "platform/dbi/exports/handle_lists.h"
#include "platform/dbi/exports/string_callback.h"
#include "platform/dbi/registry/client_setup/client_setup.h"
#include "platform/dbi/registry/node_type.h"
#include "platform/dbi/registry/reg_link.h"
#include "platform/dbi/registry/registry.h"
#include "platform/dbi/server/plx_server.h"

namespace {

using Zantor::Guid;
using Zantor::TPlxRegNode;
using SetupPointer = Zantor::ReferencePointer<CPlxClientSetup>;

// Every node of the process while it exists, told by the tree.
class LiveNodes : public Zantor::TPlxRegNodeObserver {
 public:
  void NodeCreated(TPlxRegNode* node) override {
    const std::lock_guard<std::mutex> guard(lock_);
    nodes_.insert(node);
  }
  void NodeDestroyed(TPlxRegNode* node) override {
    const std::lock_guard<std::mutex> guard(lock_);
    nodes_.erase(node);
  }
  bool Contains(const void* node) const {
    const std::lock_guard<std::mutex> guard(lock_);
    return nodes_.count(static_cast<TPlxRegNode*>(const_cast<void*>(node))) != 0;
  }

 private:
  mutable std::mutex lock_;
  std::unordered_set<TPlxRegNode*> nodes_;
};

// Never destroyed: trees of the library's handle lists go at unload, after
// the static objects of this file.
LiveNodes& Live() {
  static LiveNodes* const live = new LiveNodes;
  return *live;
}

// Installed at load, before the library creates any tree.
struct ObserverInstall {
  ObserverInstall() { Zantor::SetNodeObserver(&Live()); }
} g_observer_install;

Guid GuidOf(const uint8_t* bytes) {
  Guid guid;
  std::memcpy(&guid, bytes, sizeof guid);
  return guid;
}

// A caller's GUID, or null.
const Guid* GuidOrNull(const uint8_t* bytes, Guid& storage) {
  if (bytes == nullptr) return nullptr;
  storage = GuidOf(bytes);
  return &storage;
}

std::string TextOf(const char* text) { return text != nullptr ? text : ""; }

// The parent's deletion of the node.
bool DeleteThroughParent(TPlxRegNode* node) {
  if (node == nullptr || node->Parent() == nullptr) return false;
  return node->Parent()->DeleteSubNode(node->Name());
}

}  // namespace

SetupPointer FindRegistry(uint32_t handle) { return ConfigurationTreeHandles().FindAs<CPlxClientSetup>(handle); }

TPlxRegNode* NodeOrNull(TPlxRegNodeHandle handle) {
  if (handle != nullptr && !Live().Contains(handle)) throw Zantor::ZantorInvalidHandleException();
  return static_cast<TPlxRegNode*>(handle);
}

TPlxRegNode* NodeOf(TPlxRegNodeHandle handle) {
  if (handle == nullptr) throw Zantor::ZantorInvalidHandleException();
  return NodeOrNull(handle);
}

// ---- Registry handles ----

PLXDBI_API bool PlxServer_CreateRegistry(uint32_t server, uint32_t* registry) {
  return ExportGuard("PlxServer_CreateRegistry", registry, [&] {
    RequireOutHandle(registry, "PlxServer_CreateRegistry");
    TPlxServer* remote = nullptr;
    Zantor::ReferencePointer<TPlxServer> owner;
    if (server != 0) {
      owner = ServerHandles().FindAs<TPlxServer>(server);
      remote = owner->GetRemoteServer(0);
    }
    const SetupPointer setup(new CPlxClientSetup(remote));
    return ConfigurationTreeHandles().Add(setup);
  });
}

PLXDBI_API bool PlxRegistry_Destroy(uint32_t registry) {
  return ExportGuard("PlxRegistry_Destroy", [&] { ConfigurationTreeHandles().Remove(registry); });
}

PLXDBI_API bool PlxRegistry_Clear(uint32_t registry, const uint8_t* root_id) {
  return ExportGuard("PlxRegistry_Clear", [&] {
    const SetupPointer setup = FindRegistry(registry);
    Guid guid;
    setup->Clear(GuidOrNull(root_id, guid));
  });
}

PLXDBI_API bool PlxRegistry_GetNode(uint32_t registry, const char* path, bool create, TPlxRegNodeHandle* node) {
  return ExportGuard("PlxRegistry_GetNode", [&] {
    const SetupPointer setup = FindRegistry(registry);
    PutResult(node, HandleOf(setup->GetNode(path, create, true)));
  });
}

PLXDBI_API bool PlxRegistry_FindNode(uint32_t registry, const char* path, TPlxRegNodeHandle* node) {
  return ExportGuard("PlxRegistry_FindNode", [&] {
    const SetupPointer setup = FindRegistry(registry);
    PutResult(node, HandleOf(setup->GetNode(path, false, false)));
  });
}

PLXDBI_API bool PlxRegistry_FindNodeGUID(uint32_t registry, const uint8_t* id, TPlxRegNodeHandle* node) {
  return ExportGuard("PlxRegistry_FindNodeGUID", [&] {
    const SetupPointer setup = FindRegistry(registry);
    PutResult(node, id == nullptr ? nullptr : HandleOf(setup->FindNode(GuidOf(id))));
  });
}

PLXDBI_API bool PlxRegistry_DeleteNode(uint32_t registry, const char* path, bool* deleted) {
  return ExportGuard("PlxRegistry_DeleteNode", [&] {
    const SetupPointer setup = FindRegistry(registry);
    PutResult(deleted, setup->DeleteNode(path));
  });
}

PLXDBI_API bool PlxRegistry_FindNextClassNode(uint32_t registry, int32_t class_number, int32_t* position,
                                              TPlxRegNodeHandle* node) {
  return ExportGuard("PlxRegistry_FindNextClassNode", [&](const ExportCall& call) {
    const SetupPointer setup = FindRegistry(registry);
    if (position == nullptr) Zantor::ThrowInvalidParameter("Position", call.ExportName());
    PutResult(node, HandleOf(setup->FindNextClassNode(static_cast<uint32_t>(class_number), position)));
  });
}

PLXDBI_API bool PlxRegistry_FindNextNodeLink(uint32_t registry, TPlxRegNodeHandle target, int32_t* position,
                                             TPlxRegNodeHandle* owner, TPlxDBIStringCallbackA callback,
                                             void* user) {
  PutResult(owner, nullptr);
  return ExportGuard("PlxRegistry_FindNextNodeLink", [&](const ExportCall& call) {
    const SetupPointer setup = FindRegistry(registry);
    const TPlxRegNode* node = NodeOf(target);
    if (position == nullptr) Zantor::ThrowInvalidParameter("Position", call.ExportName());
    const Zantor::TPlxRegLink* link = setup->FindNextNodeLink(node, position);
    if (link == nullptr) {
      *position = setup->LinkIndex().Count();
      return;
    }
    PutResult(owner, HandleOf(link->Owner()));
    DeliverString(callback, user, link->Name());
  });
}

// ---- Nodes ----

PLXDBI_API bool PlxRegNode_DeleteSelf(TPlxRegNodeHandle node, bool* deleted) {
  return ExportGuard("PlxRegNode_DeleteSelf", [&] { PutResult(deleted, DeleteThroughParent(NodeOrNull(node))); });
}

PLXDBI_API bool PlxRegNode_Name(TPlxRegNodeHandle node, TPlxDBIStringCallbackA callback, void* user) {
  return ExportGuard("PlxRegNode_Name", [&] { DeliverString(callback, user, NodeOf(node)->Name()); });
}

PLXDBI_API bool PlxRegNode_PathName(TPlxRegNodeHandle node, bool trailing_slash, TPlxDBIStringCallbackA callback,
                                    void* user) {
  return ExportGuard("PlxRegNode_PathName",
                     [&] { DeliverString(callback, user, NodeOf(node)->PathName(trailing_slash)); });
}

PLXDBI_API bool PlxRegNode_AsMrvXML(TPlxRegNodeHandle node, TPlxDBIStringCallbackA callback, void* user) {
  return ExportGuard("PlxRegNode_AsMrvXML", [&] { DeliverString(callback, user, NodeOf(node)->AsMrvXML()); });
}

PLXDBI_API bool PlxRegNode_AsCompactXML(TPlxRegNodeHandle node, bool with_ids, TPlxDBIStringCallbackA callback,
                                        void* user) {
  return ExportGuard("PlxRegNode_AsCompactXML",
                     [&] { DeliverString(callback, user, NodeOf(node)->AsCompactXML(with_ids)); });
}

PLXDBI_API bool PlxRegNode_ValuesAsMrvXML(TPlxRegNodeHandle node, const char* value_list,
                                          TPlxDBIStringCallbackA callback, void* user) {
  return ExportGuard("PlxRegNode_ValuesAsMrvXML", [&] {
    DeliverString(callback, user, NodeOf(node)->ValuesAsMrvXML(TextOf(value_list).c_str()));
  });
}

PLXDBI_API bool PlxRegNode_CreateFromMrvXML(TPlxRegNodeHandle node, const char* text, bool resolve_links) {
  return ExportGuard("PlxRegNode_CreateFromMrvXML",
                     [&] { NodeOf(node)->CreateFromMrvXML(TextOf(text), resolve_links); });
}

PLXDBI_API bool PlxRegNode_IsIndirectParentOf(TPlxRegNodeHandle node, TPlxRegNodeHandle other, bool* result) {
  return ExportGuard("PlxRegNode_IsIndirectParentOf", [&] {
    const TPlxRegNode* parent = NodeOf(node);
    bool found = false;
    for (const TPlxRegNode* up = NodeOf(other)->Parent(); up != nullptr && !found; up = up->Parent()) {
      found = up == parent;
    }
    PutResult(result, found);
  });
}

PLXDBI_API bool PlxRegNode_ParentNode(TPlxRegNodeHandle node, TPlxRegNodeHandle* parent) {
  return ExportGuard("PlxRegNode_ParentNode", [&] { PutResult(parent, HandleOf(NodeOf(node)->Parent())); });
}

PLXDBI_API bool PlxRegNode_NodeID(TPlxRegNodeHandle node, uint8_t* id) {
  return ExportGuard("PlxRegNode_NodeID", [&] {
    const Guid& guid = NodeOf(node)->NodeGuid();
    if (id != nullptr) std::memcpy(id, &guid, sizeof guid);
  });
}

PLXDBI_API bool PlxRegNode_Modified(TPlxRegNodeHandle node, bool* modified) {
  return ExportGuard("PlxRegNode_Modified", [&] { PutResult(modified, NodeOf(node)->Modified()); });
}

PLXDBI_API bool PlxRegNode_SubNodeModified(TPlxRegNodeHandle node, bool* modified) {
  return ExportGuard("PlxRegNode_SubNodeModified", [&] { PutResult(modified, NodeOf(node)->SubNodeModified()); });
}

PLXDBI_API bool PlxRegNode_CreateSubNode(TPlxRegNodeHandle node, const char* name, const uint8_t* id,
                                         TPlxRegNodeHandle* created) {
  return ExportGuard("PlxRegNode_CreateSubNode", [&] {
    Guid guid;
    PutResult(created, HandleOf(NodeOf(node)->CreateSubNode(TextOf(name).c_str(), GuidOrNull(id, guid))));
  });
}

PLXDBI_API bool PlxRegNode_CreateSubNodeAutoName(TPlxRegNodeHandle node, const char* format, const uint8_t* id,
                                                 TPlxRegNodeHandle* created) {
  return ExportGuard("PlxRegNode_CreateSubNodeAutoName", [&] {
    Guid guid;
    PutResult(created, HandleOf(NodeOf(node)->CreateSubNodeAutoName(format, GuidOrNull(id, guid))));
  });
}

PLXDBI_API bool PlxRegNode_GetSubNode(TPlxRegNodeHandle node, const char* name, bool create,
                                      TPlxRegNodeHandle* sub) {
  return ExportGuard("PlxRegNode_GetSubNode",
                     [&] { PutResult(sub, HandleOf(NodeOf(node)->GetSubNode(TextOf(name).c_str(), create))); });
}

PLXDBI_API bool PlxRegNode_FindSubNode(TPlxRegNodeHandle node, const char* name, TPlxRegNodeHandle* sub) {
  return ExportGuard("PlxRegNode_FindSubNode",
                     [&] { PutResult(sub, HandleOf(NodeOf(node)->FindSubNode(TextOf(name).c_str()))); });
}

PLXDBI_API bool PlxRegNode_DeleteSubNode(TPlxRegNodeHandle node, const char* name, bool* deleted) {
  return ExportGuard("PlxRegNode_DeleteSubNode",
                     [&] { PutResult(deleted, NodeOf(node)->DeleteSubNode(TextOf(name).c_str())); });
}

PLXDBI_API bool PlxRegNode_RenameSubNode(TPlxRegNodeHandle node, const char* old_name, const char* new_name) {
  return ExportGuard("PlxRegNode_RenameSubNode", [&] {
    NodeOf(node)->RenameSubNode(TextOf(old_name).c_str(), TextOf(new_name).c_str());
  });
}

PLXDBI_API bool PlxRegNode_SubNodeExists(TPlxRegNodeHandle node, const char* name, bool* exists) {
  return ExportGuard("PlxRegNode_SubNodeExists",
                     [&] { PutResult(exists, NodeOf(node)->FindSubNode(TextOf(name).c_str()) != nullptr); });
}

PLXDBI_API bool PlxRegNode_SubNodeCount(TPlxRegNodeHandle node, int32_t* count) {
  return ExportGuard("PlxRegNode_SubNodeCount", [&] { PutResult(count, NodeOf(node)->SubNodeCount()); });
}

PLXDBI_API bool PlxRegNode_SubNodeByIndex(TPlxRegNodeHandle node, int32_t index, TPlxRegNodeHandle* sub) {
  return ExportGuard("PlxRegNode_SubNodeByIndex", [&] { PutResult(sub, HandleOf(NodeOf(node)->SubNode(index))); });
}

// ---- Helpers ----

PLXDBI_API bool PlxRegHelper_NodeTypeToString(const char** name, int32_t type) {
  return ExportGuard("PlxRegHelper_NodeTypeToString", [&] {
    const char* text = Zantor::NodeTypeName(type);
    PutResult(name, text != nullptr ? text : Zantor::NodeTypeName(Zantor::ntUnassigned));
  });
}

PLXDBI_API bool PlxRegHelper_IsCharValid(bool* valid, char character) {
  return ExportGuard("PlxRegHelper_IsCharValid", [&] {
    const auto byte = static_cast<unsigned char>(character);
    PutResult(valid, byte >= 0x20 && byte < 0x80 && std::strchr(",/;\\", byte) == nullptr);
  });
}
