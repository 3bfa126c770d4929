// TQsmRegistry: the typed configuration tree. Named nodes hold named, typed values
// and further nodes; its stream form is the .set format (set_format.h).
//
// Names are at most 255 bytes and compared without regard to case (only a-z
// fold, then unsigned bytes). The children of a node are kept sorted by that
// comparison and never share a name, whatever their types.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/time_stamp.h"
#include "setupmodel/list.h"
#include "setupmodel/reg_stream.h"
#include "setupmodel/set_format.h"

// Negative, 0 or positive: the order of two names in a node.
int CompareRegNames(std::string_view a, std::string_view b);
// The name as CompareRegNames sees it: two names compare equal when their
// folded forms are the same bytes.
std::string FoldedRegName(std::string_view name);

// A value of a date-time entry before it is set.
constexpr TQsmNativeDateTime InvalidQsmNativeDateTime{0, 0};

class TQsmRegBase : public CListObject {
 public:
  explicit TQsmRegBase(std::string_view name);
  ~TQsmRegBase() override = default;
  TQsmRegBase(const TQsmRegBase&) = delete;
  TQsmRegBase& operator=(const TQsmRegBase&) = delete;

  // Writes the whole entry: type, name, payload.
  virtual void Write(TRegStream& stream) const = 0;
  virtual uint8_t TypeCode() const = 0;

  const std::string& Name() const { return name_; }
  bool IsNode() const { return TypeCode() == setfile::kTypeNode; }
  // Writes the type byte, the name length and the name.
  void WriteHeader(TRegStream& stream) const;

 private:
  friend class TQsmRegNode;
  friend class TQsmRegList;
  std::string name_;
};

// A value of a fixed size: types 1 (bool, kept as the stored byte), 2 int8,
// 3 int16, 4 int32, 5 int64, 6 date-time.
template <typename T, uint8_t kType>
class TQsmRegFixSizeValue : public TQsmRegBase {
 public:
  TQsmRegFixSizeValue(std::string_view name, T value) : TQsmRegBase(name), value_(value) {}
  void Write(TRegStream& stream) const override;
  uint8_t TypeCode() const override { return kType; }
  const T& Value() const { return value_; }

 private:
  T value_;
};

using TQsmRegBoolValue = TQsmRegFixSizeValue<uint8_t, setfile::kTypeBool>;
using TQsmRegInt8Value = TQsmRegFixSizeValue<int8_t, setfile::kTypeInt8>;
using TQsmRegInt16Value = TQsmRegFixSizeValue<int16_t, setfile::kTypeInt16>;
using TQsmRegInt32Value = TQsmRegFixSizeValue<int32_t, setfile::kTypeInt32>;
using TQsmRegInt64Value = TQsmRegFixSizeValue<int64_t, setfile::kTypeInt64>;
using TQsmRegDateTimeValue = TQsmRegFixSizeValue<TQsmNativeDateTime, setfile::kTypeDateTime>;

// A value of variable size: type 7 text or 8 bytes, 0 to 65535 bytes.
template <uint8_t kType>
class TQsmRegVarSizeValue : public TQsmRegBase {
 public:
  // Data beyond the 65535 bytes that the stream can carry is cut (a text never
  // inside a UTF-8 sequence).
  TQsmRegVarSizeValue(std::string_view name, std::string data);
  void Write(TRegStream& stream) const override;
  uint8_t TypeCode() const override { return kType; }
  const std::string& Data() const { return data_; }

 private:
  std::string data_;
};

using TQsmRegTextValue = TQsmRegVarSizeValue<setfile::kTypeText>;
using TQsmRegBytesValue = TQsmRegVarSizeValue<setfile::kTypeBytes>;

// The children of a node: sorted by name, no duplicates, owning.
class TQsmRegList : public CList {
 public:
  TQsmRegList() : CList(kDelete, true, false) {}
  int Compare(Key a, Key b) const override;
  Key KeyOf(const CListObject* item) const override;
  // The key of a name that Find takes.
  static Key KeyOfName(const std::string& name) { return &name; }

  TQsmRegBase* EntryAt(int32_t index) const { return static_cast<TQsmRegBase*>(GetAt(index)); }
};

class TQsmRegNode : public TQsmRegBase {
 public:
  explicit TQsmRegNode(std::string_view name) : TQsmRegBase(name) {}

  void Write(TRegStream& stream) const override;
  uint8_t TypeCode() const override { return setfile::kTypeNode; }

  // The child node of that name; with create, a new empty node when no child has
  // that name. None when a value holds the name.
  TQsmRegNode* OpenKey(std::string_view name, bool create);
  const TQsmRegNode* OpenKey(std::string_view name) const;
  // True when no child has the name or the child node was removed with its subtree;
  // false (nothing changes) when a value holds the name.
  bool DeleteKey(std::string_view name);
  // True when no child has the name or the value was removed; false when a node
  // holds the name.
  bool DeleteValue(std::string_view name);
  bool ValueExists(std::string_view name) const;
  bool KeyExists(std::string_view name) const { return OpenKey(name) != nullptr; }
  // Renames a child node and moves it to its sorted place; false when the old
  // name is no node or the new name is taken.
  bool RenameKey(std::string_view old_name, std::string_view new_name);

  // Readers: true when the value was found and accepted; out is left untouched
  // otherwise. The integer readers accept int8 to int64 entries and widen or cut.
  bool ReadBool(std::string_view name, bool& out) const;
  bool ReadChar(std::string_view name, int8_t& out) const;
  bool ReadShort(std::string_view name, int16_t& out) const;
  bool ReadInt(std::string_view name, int32_t& out) const;
  bool ReadInt64(std::string_view name, int64_t& out) const;
  bool ReadDateTime(std::string_view name, TQsmNativeDateTime& out) const;
  // Copies the text into buffer, terminated, cut to size - 1 bytes (never inside a
  // UTF-8 sequence).
  bool ReadString(std::string_view name, char* buffer, size_t size) const;
  // The text cut to max_bytes (never inside a UTF-8 sequence).
  bool ReadString(std::string_view name, std::string& out, size_t max_bytes) const;
  // length: the full stored length; copies at most size bytes.
  bool ReadBytes(std::string_view name, void* buffer, size_t& length, size_t size) const;
  bool ReadBytes(std::string_view name, std::string& out) const;

  // Writers replace a value of that name whatever its type; false (nothing
  // written) when a node holds the name. Texts and blocks are cut to 65535 bytes.
  bool WriteBool(std::string_view name, bool value);
  bool WriteChar(std::string_view name, int8_t value);
  bool WriteShort(std::string_view name, int16_t value);
  bool WriteInt(std::string_view name, int32_t value);
  bool WriteInt64(std::string_view name, int64_t value);
  bool WriteDateTime(std::string_view name, const TQsmNativeDateTime& value);
  bool WriteString(std::string_view name, std::string_view text);
  bool WriteBytes(std::string_view name, const void* data, size_t length);

  // Iteration in name order; each returns the list index of the entry found, or -1.
  int32_t FirstSubNode(TQsmRegNode*& out) const { return NextSubNode(-1, out); }
  int32_t NextSubNode(int32_t index, TQsmRegNode*& out) const;
  int32_t FirstValue(TQsmRegBase*& out) const { return NextValue(-1, out); }
  int32_t NextValue(int32_t index, TQsmRegBase*& out) const;

  int32_t ChildCount() const { return children_.Count(); }
  TQsmRegBase* ChildAt(int32_t index) const { return children_.EntryAt(index); }
  TQsmRegBase* Child(std::string_view name) const;

  // Adds an entry in its sorted place and takes it over; when the name is taken,
  // the entry is deleted and false returned.
  bool AddChild(TQsmRegBase* entry);
  // Adds many entries as AddChild of each in turn would (of equal names the one
  // held or else the first given stays; the others are deleted), sorting once.
  void AddChildren(std::vector<std::unique_ptr<TQsmRegBase>> entries);

 private:
  template <typename Entry, typename... Args>
  bool ReplaceValue(std::string_view name, Args&&... args);
  // The child of that name (cut as every name is) at index, or its sorted place.
  bool FindChild(std::string_view name, int32_t& index) const;

  TQsmRegList children_;
};

// Calls fn(const TQsmRegNode&) for every child node, in stored order.
template <typename Fn>
void ForEachChildNode(const TQsmRegNode& node, Fn fn) {
  TQsmRegNode* child = nullptr;
  for (int32_t i = node.FirstSubNode(child); i >= 0; i = node.NextSubNode(i, child)) fn(*child);
}

class TQsmRegistry {
 public:
  // An empty tree whose root carries root_name.
  explicit TQsmRegistry(std::string_view root_name);
  // Reads one tree; the root name must equal root_name without regard to case.
  // Raises EQsmRegistry on every format or stream error.
  TQsmRegistry(std::string_view root_name, TRegStream& stream);
  virtual ~TQsmRegistry() = default;
  TQsmRegistry(const TQsmRegistry&) = delete;
  TQsmRegistry& operator=(const TQsmRegistry&) = delete;

  TQsmRegNode& Root() { return root_; }
  const TQsmRegNode& Root() const { return root_; }

  void Write(TRegStream& stream) const { root_.Write(stream); }

  // The node at a "/"-separated path from the root (one leading "/" is skipped, a
  // trailing "/" adds no component); the empty path gives the root.
  TQsmRegNode* OpenKeyPath(std::string_view path, bool create);
  const TQsmRegNode* OpenKeyPath(std::string_view path) const;

  // Writes the subtree at path; with ancestors, wrapped in the nodes on the path
  // (each with the child count 1) up to the root. Writes nothing and gives false
  // when a node on the path is missing.
  bool WritePath(std::string_view path, bool with_ancestors, TRegStream& stream) const;

 private:
  TQsmRegNode root_;
};
