#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/base/clist.h"
#include "framework/base/guid.h"
#include "platform/dbi/registry/reg_link.h"
#include "platform/dbi/registry/reg_node.h"

// A configuration tree: the node index (every node, the root included, sorted
// by the 16 GUID bytes in memory order), the link index (every link with a
// target, sorted by target GUID, a new link before those of the same target)
// and the root, which has the empty name. No lock of its own: one thread at a
// time.

namespace Zantor {

class TPlxRegistry {
 public:
  // The root gets a new GUID.
  TPlxRegistry();
  // The root gets the given GUID (required).
  explicit TPlxRegistry(const Guid* root_guid);
  ~TPlxRegistry();
  TPlxRegistry(const TPlxRegistry&) = delete;
  TPlxRegistry& operator=(const TPlxRegistry&) = delete;

  TPlxRegNode* Root() { return &root_; }

  // The node at the path ("/A/B", one leading "/" skipped, null or empty: the
  // root). A missing node is created with create (code 4 where a value has the
  // name), raises code 11 with must_exist, else gives null.
  TPlxRegNode* GetNode(const char* path, bool create = false, bool must_exist = false);
  // The node of the GUID, or null.
  TPlxRegNode* FindNode(const Guid& guid) const;
  // From *position + 1 on: the first node with the class word; *position is
  // its index, or the count and null. Start with -1.
  TPlxRegNode* FindNextClassNode(uint32_t class_word, int32_t* position) const;
  // From *position + 1 on: the next link to the node; null when there is none.
  // Start with -1.
  TPlxRegLink* FindNextNodeLink(const TPlxRegNode* node, int32_t* position) const;

  // The path's node deleted with the integrity rules; false when refused.
  // Empty path: the tree is emptied.
  bool DeleteNode(const char* path);
  // Destroys everything below the root; the root keeps (or with a GUID given,
  // takes) its GUID and stays filed; its name, words and mark stay.
  void Clear(const Guid* new_root_guid = nullptr);

  // The chain of headers down to the path's node, then its full record
  // (reg_binary.cpp); a missing segment ends the chain normally.
  void SaveToStream(TPlxRegOutStream& stream, const char* path, uint32_t flags);
  // Reads a chain or a whole tree and merges it in from the root down.
  void LoadFromStream(TPlxRegInStream& stream, uint32_t flags);

  // Replaces the tree by the text's (reg_xml_reader.cpp): only a root element
  // with NodeID, whose GUID the root takes; the new tree has no marks.
  void CreateFromMrvXML(const std::string& text);

  const CList& NodeIndex() const { return node_index_; }
  const CList& LinkIndex() const { return link_index_; }

 private:
  friend class TPlxRegNode;
  friend class TPlxRegLink;
  friend class TPlxRegDeletePlan;

  // An already filed GUID leaves the index unchanged (the node is shadowed).
  void FileNode(TPlxRegNode* node);
  // Removes the node's entry when it is the one filed under its GUID.
  void UnfileNode(TPlxRegNode* node);
  // After entries left the index: files every node of the tree whose GUID has
  // no entry, so that a shadowed node takes the place of the one that left.
  void RefileShadowed();
  void FileLink(TPlxRegLink* link);
  void UnfileLink(TPlxRegLink* link);
  // The first link index entry whose target is not below the GUID.
  int32_t LinkRunStart(const Guid& target) const;
  // Destroys the nodes of the subtrees (none below another): takes every node
  // and link of them out of the indexes and frees them.
  void DestroySubtrees(const std::vector<TPlxRegNode*>& roots);

  CList node_index_{false, kCListAutomaticGrowth};
  CList link_index_{false, kCListAutomaticGrowth};
  bool shadowed_ = false;  // a node may be left out of the index for its GUID
  TPlxRegNode root_;
};

}  // namespace Zantor
