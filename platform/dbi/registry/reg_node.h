#pragma once

#include <cstdint>
#include <string>

#include "framework/base/clist.h"
#include "framework/base/date_time.h"
#include "framework/base/guid.h"
#include "platform/dbi/registry/reg_base.h"
#include "platform/dbi/registry/reg_link.h"
#include "platform/dbi/registry/reg_stream.h"
#include "platform/dbi/registry/reg_variant.h"

// A node of a configuration tree: its registry, parent, GUID, two words, and
// its values and sub-nodes, each list sorted by the name order of reg_name.h.
// Values and sub-nodes of one node share one name space. Operations mark the
// node they change as modified; a change inside a sub-node marks only that
// sub-node. Failures raise EMrvRegistry (registry_error.h).

namespace Zantor {

class TPlxRegistry;

// The deepest level a node may have; the root is level 0. The tree's
// operations recurse once per level, also on threads of 256 KiB stacks: the
// deepest tree takes about 125 KiB of stack to be read from MrvXML.
inline constexpr uint32_t kMaxNodeLevel = 300;

class TPlxRegNode : public TPlxRegBase {
 public:
  ~TPlxRegNode() override;

  TPlxRegistry* Registry() const { return registry_; }
  TPlxRegNode* Parent() const { return parent_; }
  const Guid& NodeGuid() const { return guid_; }
  uint32_t Level() const { return level_; }
  uint32_t ClassWord() const { return class_word_; }
  void SetClassWord(uint32_t word) { class_word_ = word; }
  uint32_t SecondWord() const { return second_word_; }
  void SetSecondWord(uint32_t word) { second_word_ = word; }
  void SetModified() { mark_ = 1; }

  // Both lists in their sorted order; an index outside raises the list error.
  int32_t ValueCount() const { return values_.Count(); }
  TPlxRegBase* Value(int32_t index) const { return static_cast<TPlxRegBase*>(values_.Get(index)); }
  int32_t SubNodeCount() const { return sub_nodes_.Count(); }
  TPlxRegNode* SubNode(int32_t index) const { return static_cast<TPlxRegNode*>(sub_nodes_.Get(index)); }

  // Lookups (the name order ignores the case of ASCII letters) ----------------

  // The value of the name. Missing: with may_be_absent sets *absent (may be
  // null) and returns null, else raises code 12 "Value X does not exist in /A/B/".
  TPlxRegBase* FindValue(const char* name, bool may_be_absent = true, bool* absent = nullptr) const;
  // The sub-node of the name, or null.
  TPlxRegNode* FindSubNode(const char* name) const;
  // Binary search of a node index (sorted by the 16 GUID bytes in memory
  // order): the hit, or false and the insertion point.
  static bool FindByGuid(const CList& node_index, const Guid& guid, int32_t* index);

  // Structure --------------------------------------------------------------

  // Code 4 when a value or a sub-node has the name; guid null: a new GUID.
  TPlxRegNode* CreateSubNode(const char* name, const Guid* guid = nullptr);
  // Without the conflict check; files the node (an already filed GUID keeps
  // the index as it is) and marks both nodes.
  TPlxRegNode* NewSubNode(const char* name, const Guid* guid = nullptr);
  // The first free name the format gives for 0, 1, 2, ... (null: "%04d"). The
  // format may hold one integer conversion (d i u x X o, flags "-+ 0#", width
  // up to 3 digits), otherwise literal bytes and "%%"; any other raises code 3.
  TPlxRegNode* CreateSubNodeAutoName(const char* format = nullptr, const Guid* guid = nullptr);
  TPlxRegNode* GetSubNode(const char* name, bool create);
  void RenameSubNode(const char* old_name, const char* new_name);
  void RenameValue(const char* old_name, const char* new_name);
  // True when a value of the name existed and is gone.
  bool DeleteValue(const char* name);
  // False when a strict link refused; code 11 when there is no such sub-node.
  bool DeleteSubNode(const char* name);
  // Destroys this node with its subtree (the root: only its items).
  void RemoveFromParent();
  // Replaces this node's items by those of other (left empty).
  void TakeOverItems(TPlxRegNode* other);
  // Gives this node and its subtree the registry and this node the parent,
  // moving index entries between registries and taking over moved links.
  void AttachTo(TPlxRegistry* registry, TPlxRegNode* parent);
  // False when equal to the current GUID; otherwise refiled under the new one.
  bool SetNodeID(const Guid* guid);

  // "/A/B/C" ("" for the root); with the trailing slash "/A/B/C/" ("/").
  void PathName(std::string& out, bool trailing_slash) const;
  std::string PathName(bool trailing_slash = false) const;
  // The path as the callers outside the tree take it.
  std::string GetPathName(bool trailing_slash = false) const { return PathName(trailing_slash); }
  void ClearModified();
  // True when a node below this one is marked.
  bool SubNodeModified() const;

  // Reads: a missing value gives the default (and sets *absent) when one is
  // given, else code 12; a type the read does not take raises code 5 -----------

  bool ReadBool(const char* name, const bool* def = nullptr, bool* absent = nullptr) const;
  int8_t ReadInt8(const char* name, const int8_t* def = nullptr, bool* absent = nullptr) const;
  int16_t ReadInt16(const char* name, const int16_t* def = nullptr, bool* absent = nullptr) const;
  int32_t ReadInt32(const char* name, const int32_t* def = nullptr, bool* absent = nullptr) const;
  int64_t ReadInt64(const char* name, const int64_t* def = nullptr, bool* absent = nullptr) const;
  uint64_t ReadFileTime(const char* name, const uint64_t* def = nullptr, bool* absent = nullptr) const;
  TZantorDateTime ReadDateTime(const char* name, const TZantorDateTime* def = nullptr, bool* absent = nullptr) const;
  float ReadFloat(const char* name, const float* def = nullptr, bool* absent = nullptr) const;
  double ReadDouble(const char* name, const double* def = nullptr, bool* absent = nullptr) const;
  void ReadString(const char* name, std::string& out, const std::string* def = nullptr, bool* absent = nullptr) const;
  // A string or bytes value converted from the system code page, a wide
  // string or words value as its UTF-16 units (an odd last byte dropped);
  // other types raise code 5 naming ntWideString.
  std::u16string ReadWideStringValue(const char* name, const std::u16string* def = nullptr,
                                     bool* absent = nullptr) const;
  // Copies min(size, stored) bytes; returns the count.
  uint32_t ReadBytes(const char* name, void* buffer, uint32_t size) const;
  // Copies min(count, stored) 16-bit units; returns the count.
  uint32_t ReadWords(const char* name, uint16_t* buffer, uint32_t count) const;
  // The linked node; null for no target or a target not in the tree.
  TPlxRegNode* ReadLink(const char* name, TPlxRegNode* const* def = nullptr, bool* absent = nullptr) const;
  void ReadVariant(const char* name, TPlxRegVariant& out, const TPlxRegVariant* def = nullptr,
                   bool* absent = nullptr) const;
  // The counter; with increment it is stored one higher. A missing value is
  // created with *initial (0 without) when initial or increment is given.
  int64_t ReadGenerator(const char* name, bool increment, const int64_t* initial = nullptr, bool* absent = nullptr);

  // Writes: a sub-node of the name raises code 4; the node is marked only when
  // the stored content changes ------------------------------------------------

  void WriteBool(const char* name, bool value);
  void WriteInt8(const char* name, int8_t value);
  void WriteInt16(const char* name, int16_t value);
  void WriteInt32(const char* name, int32_t value);
  void WriteInt64(const char* name, int64_t value);
  void WriteGenerator(const char* name, int64_t value);
  void WriteFileTime(const char* name, uint64_t value);
  // Only the milliseconds count; a different bias alone is not stored.
  void WriteDateTime(const char* name, const TZantorDateTime& value);
  void WriteFloat(const char* name, float value);
  void WriteDouble(const char* name, double value);
  // length < 0: up to the terminating zero, which is not stored.
  void WriteString(const char* name, const char* text, int32_t length = -1);
  void WriteWideString(const char* name, const char16_t* text, int32_t count = -1);
  // type 12 or 13, else code 1.
  void WriteBytes(const char* name, const void* data, uint32_t size, int32_t type = ntBytes);
  // type 18 or 19, else code 1; count 16-bit units.
  void WriteWords(const char* name, const uint16_t* data, uint32_t count, int32_t type = ntWords);
  void WriteVariant(const char* name, const TPlxRegVariant& value);
  // The value of the name and type: an existing one of another type is
  // destroyed, a new one (empty, node marked) is created; null for a sub-node.
  TPlxRegBase* WritableValue(const char* name, TPlxRegNodeType type, bool* created = nullptr);

  // Links ---------------------------------------------------------------

  // integrity 0 to 3 (else code 8); target null: NullLinkGuid.
  bool CreateLink(const char* name, const Guid* target, int32_t integrity);
  // A node of another registry raises code 9; null: NullLinkGuid.
  bool CreateLink(const char* name, TPlxRegNode* target, int32_t integrity);
  // Sets or creates a link of the type (14 to 17); false for a sub-node.
  bool WriteLink(const char* name, TPlxRegNodeType type, const Guid* target);
  // The node the link points at in this node's registry, or null.
  TPlxRegNode* ResolveLinkByGuid(const TPlxRegLink* link) const;

  // Binary form (reg_binary.cpp) ------------------------------------------

  // The node record up to and including the item count.
  void SaveNodeHeader(TPlxRegOutStream& stream, uint32_t item_count) const;
  // The full record with the subtree; marks cleared unless kRegSaveKeepMarks.
  void SaveNodeItems(TPlxRegOutStream& stream, uint32_t flags);
  // Merges the rest of a node record (after the GUID) into this node.
  void LoadNodeAttrs(TPlxRegInStream& stream, uint32_t flags);

  // XML forms (reg_xml_writer.cpp, reg_xml_reader.cpp) ------------------------

  // Appends the Node element with values and subtree; a level turns the
  // layout on (two blanks per level, CR LF).
  void WriteMrvXML(const int* level, bool with_ids, std::string& text) const;
  // The declaration line, then the node with ids and layout.
  std::string AsMrvXML() const;
  // Without declaration and layout.
  std::string AsCompactXML(bool with_ids) const;
  // The ValueList element of the selection: items separated by ";", "/name" a
  // sub-node (with ids, one level deeper), else a value; unknown names skipped.
  void WriteValueListMrvXML(const int* level, const char* selection, std::string& text) const;
  // The declaration line, then the ValueList element with layout.
  std::string ValuesAsMrvXML(const char* selection) const;
  // Without new ids the root element stands for this node; with them the root
  // element and its siblings become new sub-nodes with new GUIDs, links
  // between them re-mapped.
  void CreateFromMrvXML(const std::string& text, bool new_ids);

 private:
  TPlxRegNode(TPlxRegistry* registry, TPlxRegNode* parent, const char* name, const Guid& guid);

  // The root of a registry: empty name, level 0.
  TPlxRegNode(TPlxRegistry* registry, const Guid& guid);

  TPlxRegBase* FindValueItem(const char* name, int32_t* index) const;
  TPlxRegNode* FindSubNodeItem(const char* name, int32_t* index) const;
  TPlxRegBase* WritableOrRaise(const char* name, TPlxRegNodeType type, bool* created = nullptr);
  void StoreSlot32(const char* name, TPlxRegNodeType type, uint32_t bits);
  void StoreSlot64(const char* name, TPlxRegNodeType type, uint64_t bits);
  void StoreVarSize(const char* name, TPlxRegNodeType type, const void* data, uint32_t size);
  void InsertSubNode(TPlxRegNode* node);
  // At its sorted place; a failed insert frees the value.
  void InsertValue(TPlxRegBase* value);
  // Steps of both renames after the item was found; `marked` is marked.
  void RenameItem(CList& list, int32_t index, const char* old_name, const char* new_name, const char* taken_text,
                  TPlxRegNode* marked);
  // The converted value, or the default when it is absent and a default is given.
  template <typename T, typename Convert>
  T ReadTyped(const char* name, const T* def, bool* absent, Convert convert) const {
    const TPlxRegBase* value = FindValue(name, def != nullptr, absent);
    return value == nullptr ? *def : convert(value);
  }
  // Destroys every value and sub-node.
  void DestroyItems();
  // LoadNodeAttrs with the name buffer of the whole load, so that a level of
  // the tree costs the stack no buffer of its own.
  void LoadNodeAttrs(TPlxRegInStream& stream, uint32_t flags, char* name);
  // One item record of a load after its type and name (in the load's buffer); false: stop this node.
  bool LoadItem(TPlxRegInStream& stream, uint32_t flags, uint8_t type, char* name);

  TPlxRegistry* registry_;
  TPlxRegNode* parent_;
  Guid guid_;
  uint32_t class_word_ = 0;
  uint32_t second_word_ = 0;
  uint32_t level_;
  CList values_{false, kCListAutomaticGrowth};
  CList sub_nodes_{false, kCListAutomaticGrowth};

  friend class TPlxRegistry;
  friend class TPlxRegDeletePlan;
  friend class TPlxRegLink;
  friend void TPlxRegDestroyValue(TPlxRegBase* value);
};

// Told of every node's creation and destruction in the process.
class TPlxRegNodeObserver {
 public:
  virtual ~TPlxRegNodeObserver() = default;
  virtual void NodeCreated(TPlxRegNode* node) = 0;
  virtual void NodeDestroyed(TPlxRegNode* node) = 0;
};

// None by default; null removes it. Set it before trees exist.
void SetNodeObserver(TPlxRegNodeObserver* observer);

}  // namespace Zantor
