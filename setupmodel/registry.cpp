/*
 * Keeps a tree of named, typed values and nodes and moves it to and from a byte stream. Reading
 * goes depth first: ReadChildren takes a count, ReadChild reads each entry with its subtree, and
 * AddChildren sorts the batch and merges it into the node. A node's children stay sorted by name,
 * ignoring ASCII case, with no name twice; look-ups bisect on that order, so whatever adds or
 * renames must keep it. Typed reads return false for a missing or wrongly typed entry, and typed
 * writes replace a value but refuse to replace a node.
 */
#include "setupmodel/registry.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "base/text_cut.h"
#include "compat/utf8.h"

namespace {

// Applied both when an entry is named and when one is looked up, so an overlong name still finds
// the entry stored under its cut form. The cut keeps UTF-8 characters whole.
std::string_view CutName(std::string_view name) {
  return name.size() <= setfile::kMaxNameLength ? name : compat::Utf8Prefix(name, setfile::kMaxNameLength);
}

// Folds only ASCII letters, 'a' (97) to 'A' (65). Bytes of multi-byte UTF-8 characters stay as
// they are, so accented letters that differ in case are different names.
unsigned char FoldUpper(unsigned char c) { return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c; }

// CompareRegNames, here where the look-ups of a node can have it inline.
inline int CompareNames(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  size_t i = 0;
  // Equal bytes fold equal: a common prefix is passed eight bytes at a time.
  for (; i + 8 <= n; i += 8) {
    uint64_t x = 0;
    uint64_t y = 0;
    std::memcpy(&x, a.data() + i, 8);
    std::memcpy(&y, b.data() + i, 8);
    // Different blocks may still be equal names, as "abcdefgh" and "abcdefgH" are. The byte loop
    // goes on from the start of this block and decides with folding.
    if (x != y) break;
  }
  for (; i < n; ++i) {
    if (a[i] == b[i]) continue;
    const unsigned char x = FoldUpper(static_cast<unsigned char>(a[i]));
    const unsigned char y = FoldUpper(static_cast<unsigned char>(b[i]));
    // Compared as unsigned upper-case bytes: '_' (95) sorts after every letter (65 to 90), and
    // bytes from 128 up sort after all ASCII. The sort in SortDroppingRepeats must give the same
    // order.
    if (x != y) return x < y ? -1 : 1;
  }
  // When one name is a prefix of the other, the shorter one comes first: "Cam" before "Camera".
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// Writes the low byte first whatever the byte order of the machine: 0x1234 with width 2 becomes 34
// 12. The width must not exceed 8, the size of the buffer.
void PutLE(TRegStream& stream, uint64_t value, size_t width) {
  unsigned char bytes[8];
  for (size_t i = 0; i < width; ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
  stream.Write(bytes, width);
}

// Gives the bytes back without a sign; the casts in GetValue restore it. FF FF is 65535 here and
// becomes -1 as int16_t.
uint64_t GetLE(TRegStream& stream, size_t width) {
  unsigned char bytes[8];
  stream.Read(bytes, width);
  uint64_t value = 0;
  for (size_t i = 0; i < width; ++i) value |= static_cast<uint64_t>(bytes[i]) << (8 * i);
  return value;
}

// Fixed-size payloads.
void PutValue(TRegStream& stream, uint8_t v) { PutLE(stream, v, 1); }
void PutValue(TRegStream& stream, int8_t v) { PutLE(stream, static_cast<uint8_t>(v), 1); }
void PutValue(TRegStream& stream, int16_t v) { PutLE(stream, static_cast<uint16_t>(v), 2); }
void PutValue(TRegStream& stream, int32_t v) { PutLE(stream, static_cast<uint32_t>(v), 4); }
void PutValue(TRegStream& stream, int64_t v) { PutLE(stream, static_cast<uint64_t>(v), 8); }
void PutValue(TRegStream& stream, const TQsmNativeDateTime& v) {
  // Time goes before Date, four bytes each; GetValue reads them in the same order.
  PutValue(stream, static_cast<int32_t>(v.Time));
  PutValue(stream, static_cast<int32_t>(v.Date));
}

void GetValue(TRegStream& stream, uint8_t& v) { v = static_cast<uint8_t>(GetLE(stream, 1)); }
void GetValue(TRegStream& stream, int8_t& v) { v = static_cast<int8_t>(GetLE(stream, 1)); }
void GetValue(TRegStream& stream, int16_t& v) { v = static_cast<int16_t>(GetLE(stream, 2)); }
void GetValue(TRegStream& stream, int32_t& v) { v = static_cast<int32_t>(GetLE(stream, 4)); }
void GetValue(TRegStream& stream, int64_t& v) { v = static_cast<int64_t>(GetLE(stream, 8)); }
void GetValue(TRegStream& stream, TQsmNativeDateTime& v) {
  int32_t msec = 0;
  int32_t day = 0;
  GetValue(stream, msec);
  GetValue(stream, day);
  v.Time = msec;
  v.Date = day;
}

// Reads `length` bytes after checking them against what the stream has left.
std::string GetBytes(TRegStream& stream, size_t length) {
  const int64_t remaining = stream.Remaining();
  // Checked before the string is allocated. A stream that cannot tell its size returns -1, passes
  // this check and leaves the error to Read.
  if (remaining >= 0 && static_cast<int64_t>(length) > remaining) throw EQsmRegistry(setfile::kErrorRead);
  std::string bytes(length, '\0');
  stream.Read(bytes.data(), length);
  return bytes;
}

template <typename T, uint8_t kType>
TQsmRegBase* GetFixSizeEntry(TRegStream& stream, const std::string& name) {
  T value{};
  GetValue(stream, value);
  // Created only after the value was read, so a read error leaves no entry behind.
  return new TQsmRegFixSizeValue<T, kType>(name, value);
}

template <uint8_t kType>
TQsmRegBase* GetVarSizeEntry(TRegStream& stream, const std::string& name) {
  // The length takes two bytes, so one value asks for at most 65535 bytes.
  const auto length = static_cast<size_t>(GetLE(stream, 2));
  return new TQsmRegVarSizeValue<kType>(name, GetBytes(stream, length));
}

void ReadChildren(TRegStream& stream, TQsmRegNode& node, int depth);

// Reads one child entry. A node's subtree is read with it.
std::unique_ptr<TQsmRegBase> ReadChild(TRegStream& stream, int depth) {
  const auto type = static_cast<uint8_t>(GetLE(stream, 1));
  const auto name_length = static_cast<size_t>(GetLE(stream, 1));
  const std::string name = GetBytes(stream, name_length);
  switch (type) {
    case setfile::kTypeNode: {
      // Limits the recursion between ReadChild and ReadChildren, since a nested node costs only a
      // few bytes of input. The root's children are read at depth 0, so the content of a node
      // directly below the root has depth 1.
      if (depth + 1 > setfile::kMaxNodeDepth) throw EQsmRegistry(setfile::kErrorRead);
      auto child = std::make_unique<TQsmRegNode>(name);
      ReadChildren(stream, *child, depth + 1);
      return child;
    }
    case setfile::kTypeBool:
      return std::unique_ptr<TQsmRegBase>(GetFixSizeEntry<uint8_t, setfile::kTypeBool>(stream, name));
    case setfile::kTypeInt8:
      return std::unique_ptr<TQsmRegBase>(GetFixSizeEntry<int8_t, setfile::kTypeInt8>(stream, name));
    case setfile::kTypeInt16:
      return std::unique_ptr<TQsmRegBase>(GetFixSizeEntry<int16_t, setfile::kTypeInt16>(stream, name));
    case setfile::kTypeInt32:
      return std::unique_ptr<TQsmRegBase>(GetFixSizeEntry<int32_t, setfile::kTypeInt32>(stream, name));
    case setfile::kTypeInt64:
      return std::unique_ptr<TQsmRegBase>(GetFixSizeEntry<int64_t, setfile::kTypeInt64>(stream, name));
    case setfile::kTypeDateTime:
      return std::unique_ptr<TQsmRegBase>(
          GetFixSizeEntry<TQsmNativeDateTime, setfile::kTypeDateTime>(stream, name));
    case setfile::kTypeText:
      return std::unique_ptr<TQsmRegBase>(GetVarSizeEntry<setfile::kTypeText>(stream, name));
    case setfile::kTypeBytes:
      return std::unique_ptr<TQsmRegBase>(GetVarSizeEntry<setfile::kTypeBytes>(stream, name));
    default:
      // The type decides how long a payload is, so an unknown entry cannot be skipped and ends the
      // whole read.
      throw EQsmRegistry(setfile::kErrorUnknownType);
  }
}

// Reads a node's child count and its children, then adds them sorted at once:
// a child whose name an earlier one took is read whole and dropped (the first
// of two equal names wins).
void ReadChildren(TRegStream& stream, TQsmRegNode& node, int depth) {
  int32_t count = 0;
  GetValue(stream, count);
  // No writer gives a negative count: such a stream is refused, not read as empty.
  if (count < 0) throw EQsmRegistry(setfile::kErrorRead);
  // Every entry takes at least kMinEntrySize bytes: a count that the rest of the
  // stream cannot hold is refused before anything is read.
  const int64_t remaining = stream.Remaining();
  if (count > 0 && remaining >= 0 && count > remaining / static_cast<int64_t>(setfile::kMinEntrySize)) {
    throw EQsmRegistry(setfile::kErrorRead);
  }
  std::vector<std::unique_ptr<TQsmRegBase>> children;
  // Without a known size the count is unproven, so at most 4096 places are reserved and the vector
  // grows as children really arrive.
  children.reserve(static_cast<size_t>(remaining >= 0 ? count : std::min(count, int32_t{4096})));
  // The vector owns what was read so far. If a later child raises, the earlier ones are destroyed
  // and the node stays unchanged.
  for (int32_t i = 0; i < count; ++i) children.push_back(ReadChild(stream, depth));
  node.AddChildren(std::move(children));
}

// Sorts the entries by name and deletes each that repeats an earlier name (the
// first of equal names stays). What a writer wrote is in order already, and a
// run in reverse order is turned round; otherwise the names are folded into one
// block first, so that the sort compares bytes that lie together, not entries
// all over the heap.
void SortDroppingRepeats(std::vector<std::unique_ptr<TQsmRegBase>>& entries) {
  using Entry = std::unique_ptr<TQsmRegBase>;
  const auto before = [](const Entry& a, const Entry& b) { return CompareRegNames(a->Name(), b->Name()) < 0; };
  const auto notAbove = [](const Entry& a, const Entry& b) { return CompareRegNames(a->Name(), b->Name()) <= 0; };
  if (std::is_sorted(entries.begin(), entries.end(), before)) {
    const auto same = [](const Entry& a, const Entry& b) { return CompareRegNames(a->Name(), b->Name()) == 0; };
    // is_sorted lets equal neighbours pass, so repeats can still be here. unique keeps the first
    // of each run, which is the one that came first.
    entries.erase(std::unique(entries.begin(), entries.end(), same), entries.end());
    return;
  }
  // Looks for a neighbour pair that does not fall. When there is none the names fall strictly, as
  // in C, B, A, and turning them round is enough.
  if (std::adjacent_find(entries.begin(), entries.end(), notAbove) == entries.end()) {
    std::reverse(entries.begin(), entries.end());  // no two names are equal
    return;
  }
  size_t bytes = 0;
  for (const Entry& entry : entries) bytes += entry->Name().size();
  std::string folded;
  // The keys are views into this string, so it must not reallocate while it grows. Folding keeps
  // the length of a name, which makes the sum exact.
  folded.reserve(bytes);
  std::vector<std::pair<std::string_view, size_t>> keys;
  keys.reserve(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    const size_t at = folded.size();
    folded += FoldedRegName(entries[i]->Name());
    keys.emplace_back(std::string_view(folded.data() + at, folded.size() - at), i);
  }
  // Views compare as unsigned bytes with the shorter prefix first, which on folded names is the
  // order of CompareRegNames that the look-ups need.
  std::sort(keys.begin(), keys.end());  // equal names by their place in the stream
  std::vector<Entry> sorted;
  sorted.reserve(entries.size());
  for (size_t k = 0; k < keys.size(); ++k) {
    // For "b", "A", "B" the sorted keys are (A,1), (B,0), (B,2): entries 1 and 0 are kept and
    // entry 2 is dropped.
    if (k == 0 || keys[k].first != keys[k - 1].first) sorted.push_back(std::move(entries[keys[k].second]));
  }
  entries.swap(sorted);  // the repeats go with the old vector
}

// The components of a path: one leading "/" skipped, a trailing "/" adds none.
std::vector<std::string_view> SplitPath(std::string_view path) {
  std::vector<std::string_view> parts;
  if (!path.empty() && path.front() == '/') path.remove_prefix(1);
  while (!path.empty()) {
    const size_t slash = path.find('/');
    // An empty component inside the path counts as a name: "a//b" gives "a", "" and "b". The paths
    // "" and "/" give no parts and so mean the root.
    parts.push_back(CutName(path.substr(0, slash)));
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return parts;
}

}  // namespace

int CompareRegNames(std::string_view a, std::string_view b) { return CompareNames(a, b); }

// Names that CompareRegNames calls equal fold to identical strings of unchanged length, so folded
// names can be compared byte by byte.
std::string FoldedRegName(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) c = static_cast<char>(FoldUpper(static_cast<unsigned char>(c)));
  return folded;
}

TQsmRegBase::TQsmRegBase(std::string_view name) : name_(CutName(name)) {}

// Type code, name length in one byte, then the name without a terminator. ReadChild and the
// reading constructor of TQsmRegistry expect just this layout.
void TQsmRegBase::WriteHeader(TRegStream& stream) const {
  PutLE(stream, TypeCode(), 1);
  PutLE(stream, name_.size(), 1);
  stream.Write(name_.data(), name_.size());
}

template <typename T, uint8_t kType>
void TQsmRegFixSizeValue<T, kType>::Write(TRegStream& stream) const {
  WriteHeader(stream);
  PutValue(stream, value_);
}

template <uint8_t kType>
TQsmRegVarSizeValue<kType>::TQsmRegVarSizeValue(std::string_view name, std::string data)
    : TQsmRegBase(name), data_(std::move(data)) {
  // Write stores the length in two bytes, so longer data is cut here. Text is cut between UTF-8
  // characters and may end a little below the limit; bytes are cut exactly at it.
  if (data_.size() > setfile::kMaxValueLength) {
    data_.resize(kType == setfile::kTypeText ? compat::Utf8PrefixLength(data_, setfile::kMaxValueLength)
                                             : setfile::kMaxValueLength);
  }
}

template <uint8_t kType>
void TQsmRegVarSizeValue<kType>::Write(TRegStream& stream) const {
  WriteHeader(stream);
  PutLE(stream, data_.size(), 2);
  stream.Write(data_.data(), data_.size());
}

// The members defined above are templates in a source file, so other files can link only against
// the types instantiated here. A new value type needs its line too.
template class TQsmRegFixSizeValue<uint8_t, setfile::kTypeBool>;
template class TQsmRegFixSizeValue<int8_t, setfile::kTypeInt8>;
template class TQsmRegFixSizeValue<int16_t, setfile::kTypeInt16>;
template class TQsmRegFixSizeValue<int32_t, setfile::kTypeInt32>;
template class TQsmRegFixSizeValue<int64_t, setfile::kTypeInt64>;
template class TQsmRegFixSizeValue<TQsmNativeDateTime, setfile::kTypeDateTime>;
template class TQsmRegVarSizeValue<setfile::kTypeText>;
template class TQsmRegVarSizeValue<setfile::kTypeBytes>;

// Both keys must be pointers to std::string, as KeyOf returns them.
int TQsmRegList::Compare(Key a, Key b) const {
  return CompareRegNames(*static_cast<const std::string*>(a), *static_cast<const std::string*>(b));
}

// The key is the address of the entry's own name. Changing the name of an entry inside the list
// would silently break the sort order, which is why RenameKey takes the node out first.
CList::Key TQsmRegList::KeyOf(const CListObject* item) const {
  return &static_cast<const TQsmRegBase*>(item)->name_;
}

// ---- TQsmRegNode ----

void TQsmRegNode::Write(TRegStream& stream) const {
  WriteHeader(stream);
  // Children follow in sorted order, so reading them back takes the short way through
  // SortDroppingRepeats.
  PutValue(stream, static_cast<int32_t>(children_.Count()));
  for (int32_t i = 0; i < children_.Count(); ++i) children_.EntryAt(i)->Write(stream);
}

// On a miss, index is the place where the name belongs, and AddChild inserts there. The search key
// is cut like stored names.
bool TQsmRegNode::FindChild(std::string_view name, int32_t& index) const {
  const std::string_view key = CutName(name);
  return BisectListSearch(children_.Count(), true, index,
                          [&](int32_t mid) { return CompareNames(children_.EntryAt(mid)->name_, key); });
}

TQsmRegBase* TQsmRegNode::Child(std::string_view name) const {
  int32_t index = 0;
  return FindChild(name, index) ? children_.EntryAt(index) : nullptr;
}

// Takes ownership in both cases: an entry whose name is taken is deleted, so the caller must not
// touch it after false.
bool TQsmRegNode::AddChild(TQsmRegBase* entry) {
  int32_t index = 0;
  if (FindChild(entry->name_, index)) {
    delete entry;
    return false;
  }
  children_.InsertAt(index, entry);
  return true;
}

void TQsmRegNode::AddChildren(std::vector<std::unique_ptr<TQsmRegBase>> entries) {
  if (entries.empty()) return;
  SortDroppingRepeats(entries);
  // Everything is allocated before the children move.
  const size_t total = static_cast<size_t>(children_.Count()) + entries.size();
  if (total > static_cast<size_t>(std::numeric_limits<int32_t>::max())) throw EQsmRegistry(setfile::kErrorRead);
  std::vector<TQsmRegBase*> held(static_cast<size_t>(children_.Count()));
  std::vector<TQsmRegBase*> merged;
  merged.reserve(total);
  if (children_.Capacity() < static_cast<int32_t>(total)) children_.SetCapacity(static_cast<int32_t>(total));
  // Taken out from the back, so that no remaining child has to shift; held keeps the sorted order.
  for (int32_t i = children_.Count(); i-- > 0;) {
    held[static_cast<size_t>(i)] = static_cast<TQsmRegBase*>(children_.RemoveAt(i));
  }
  // A held child keeps its name.
  size_t h = 0;
  for (std::unique_ptr<TQsmRegBase>& entry : entries) {
    // Starts at 1 because the loop does not compare once held is used up, and the new entry must
    // then be added.
    int order = 1;
    while (h < held.size() && (order = CompareRegNames(held[h]->name_, entry->name_)) < 0) {
      merged.push_back(held[h++]);
    }
    // Equal names leave order at 0 and the new entry is not taken over. With A and C held and B
    // and C coming in, merged becomes A, B and the held C.
    if (h == held.size() || order > 0) merged.push_back(entry.release());
  }
  while (h < held.size()) merged.push_back(held[h++]);
  entries.clear();  // the dropped ones
  // merged is already sorted, so each entry goes to the end without a search.
  for (TQsmRegBase* entry : merged) children_.InsertAt(children_.Count(), entry);
}

TQsmRegNode* TQsmRegNode::OpenKey(std::string_view name, bool create) {
  TQsmRegBase* child = Child(name);
  // A value of that name blocks the key: the result is null even with create, and the value stays.
  if (child != nullptr) return child->IsNode() ? static_cast<TQsmRegNode*>(child) : nullptr;
  if (!create) return nullptr;
  auto* node = new TQsmRegNode(name);
  AddChild(node);
  return node;
}

const TQsmRegNode* TQsmRegNode::OpenKey(std::string_view name) const {
  TQsmRegBase* child = Child(name);
  return (child != nullptr && child->IsNode()) ? static_cast<const TQsmRegNode*>(child) : nullptr;
}

bool TQsmRegNode::DeleteKey(std::string_view name) {
  int32_t index = 0;
  // A missing key counts as deleted; false means that a value has the name.
  if (!FindChild(name, index)) return true;
  if (!children_.EntryAt(index)->IsNode()) return false;
  children_.Delete(index);
  return true;
}

bool TQsmRegNode::DeleteValue(std::string_view name) {
  int32_t index = 0;
  // A missing value counts as success, which ReplaceValue relies on to write a name for the first
  // time.
  if (!FindChild(name, index)) return true;
  if (children_.EntryAt(index)->IsNode()) return false;
  children_.Delete(index);
  return true;
}

bool TQsmRegNode::ValueExists(std::string_view name) const {
  const TQsmRegBase* child = Child(name);
  return child != nullptr && !child->IsNode();
}

bool TQsmRegNode::RenameKey(std::string_view old_name, std::string_view new_name) {
  int32_t index = 0;
  if (!FindChild(old_name, index) || !children_.EntryAt(index)->IsNode()) return false;
  const std::string new_key(CutName(new_name));
  TQsmRegBase* taken = Child(new_key);
  // Finding the node itself is allowed, so a change of case only, "cam" to "Cam", goes through.
  if (taken != nullptr && taken != children_.EntryAt(index)) return false;
  // The list is sorted by name, so the node is removed, renamed and added again at its new place.
  auto* node = static_cast<TQsmRegNode*>(children_.RemoveAt(index));
  node->name_ = new_key;
  children_.Add(node);
  return true;
}

namespace {

// The value of an integer entry (types 2 to 5) widened to 64 bits.
bool IntegerOf(const TQsmRegBase* entry, int64_t& out) {
  if (entry == nullptr) return false;
  switch (entry->TypeCode()) {
    case setfile::kTypeInt8:
      out = static_cast<const TQsmRegInt8Value*>(entry)->Value();
      return true;
    case setfile::kTypeInt16:
      out = static_cast<const TQsmRegInt16Value*>(entry)->Value();
      return true;
    case setfile::kTypeInt32:
      out = static_cast<const TQsmRegInt32Value*>(entry)->Value();
      return true;
    case setfile::kTypeInt64:
      out = static_cast<const TQsmRegInt64Value*>(entry)->Value();
      return true;
    default:
      return false;
  }
}

// Any stored integer width serves any reader, and a value that does not fit is still reported as
// read: 300 stored as 32 bits gives 44 through ReadChar.
template <typename T>
bool ReadInteger(const TQsmRegBase* entry, T& out) {
  int64_t value = 0;
  if (!IntegerOf(entry, value)) return false;
  out = static_cast<T>(value);  // cut to the low bytes
  return true;
}

// The pointer leads into the entry itself and is good only until that entry is replaced or
// deleted.
const std::string* TextOf(const TQsmRegBase* entry) {
  if (entry == nullptr || entry->TypeCode() != setfile::kTypeText) return nullptr;
  return &static_cast<const TQsmRegTextValue*>(entry)->Data();
}

const std::string* BytesOf(const TQsmRegBase* entry) {
  if (entry == nullptr || entry->TypeCode() != setfile::kTypeBytes) return nullptr;
  return &static_cast<const TQsmRegBytesValue*>(entry)->Data();
}

}  // namespace

bool TQsmRegNode::ReadBool(std::string_view name, bool& out) const {
  const TQsmRegBase* entry = Child(name);
  // Unlike the integer readers this one does not convert: an integer entry is refused and out
  // keeps its value.
  if (entry == nullptr || entry->TypeCode() != setfile::kTypeBool) return false;
  out = static_cast<const TQsmRegBoolValue*>(entry)->Value() != 0;
  return true;
}

bool TQsmRegNode::ReadChar(std::string_view name, int8_t& out) const { return ReadInteger(Child(name), out); }
bool TQsmRegNode::ReadShort(std::string_view name, int16_t& out) const { return ReadInteger(Child(name), out); }
bool TQsmRegNode::ReadInt(std::string_view name, int32_t& out) const { return ReadInteger(Child(name), out); }
bool TQsmRegNode::ReadInt64(std::string_view name, int64_t& out) const { return ReadInteger(Child(name), out); }

bool TQsmRegNode::ReadDateTime(std::string_view name, TQsmNativeDateTime& out) const {
  const TQsmRegBase* entry = Child(name);
  if (entry == nullptr || entry->TypeCode() != setfile::kTypeDateTime) return false;
  out = static_cast<const TQsmRegDateTimeValue*>(entry)->Value();
  return true;
}

bool TQsmRegNode::ReadString(std::string_view name, char* buffer, size_t size) const {
  const std::string* text = TextOf(Child(name));
  if (text == nullptr) return false;
  CopyTextCut(buffer, size, text->data(), text->size());
  return true;
}

bool TQsmRegNode::ReadString(std::string_view name, std::string& out, size_t max_bytes) const {
  const std::string* text = TextOf(Child(name));
  if (text == nullptr) return false;
  // Text longer than max_bytes is shortened between characters, and the call still returns true.
  out.assign(compat::Utf8Prefix(*text, max_bytes));
  return true;
}

bool TQsmRegNode::ReadBytes(std::string_view name, void* buffer, size_t& length, size_t size) const {
  const std::string* data = BytesOf(Child(name));
  if (data == nullptr) return false;
  // Reports the stored size, not the copied one: with 10 bytes stored and room for 4, length is 10
  // and 4 bytes are copied. A caller compares length with size to notice the cut.
  length = data->size();
  std::memcpy(buffer, data->data(), std::min(length, size));
  return true;
}

bool TQsmRegNode::ReadBytes(std::string_view name, std::string& out) const {
  const std::string* data = BytesOf(Child(name));
  if (data == nullptr) return false;
  out = *data;
  return true;
}

template <typename Entry, typename... Args>
bool TQsmRegNode::ReplaceValue(std::string_view name, Args&&... args) {
  // The old value goes first, whatever its type, so a text can replace an integer. When a node has
  // the name nothing is changed and the write returns false.
  if (!DeleteValue(name)) return false;
  return AddChild(new Entry(name, std::forward<Args>(args)...));
}

bool TQsmRegNode::WriteBool(std::string_view name, bool value) {
  return ReplaceValue<TQsmRegBoolValue>(name, static_cast<uint8_t>(value ? 1 : 0));
}
bool TQsmRegNode::WriteChar(std::string_view name, int8_t value) { return ReplaceValue<TQsmRegInt8Value>(name, value); }
bool TQsmRegNode::WriteShort(std::string_view name, int16_t value) {
  return ReplaceValue<TQsmRegInt16Value>(name, value);
}
bool TQsmRegNode::WriteInt(std::string_view name, int32_t value) { return ReplaceValue<TQsmRegInt32Value>(name, value); }
bool TQsmRegNode::WriteInt64(std::string_view name, int64_t value) {
  return ReplaceValue<TQsmRegInt64Value>(name, value);
}
bool TQsmRegNode::WriteDateTime(std::string_view name, const TQsmNativeDateTime& value) {
  return ReplaceValue<TQsmRegDateTimeValue>(name, value);
}

bool TQsmRegNode::WriteString(std::string_view name, std::string_view text) {
  return ReplaceValue<TQsmRegTextValue>(name, std::string(compat::Utf8Prefix(text, setfile::kMaxValueLength)));
}

bool TQsmRegNode::WriteBytes(std::string_view name, const void* data, size_t length) {
  const size_t kept = std::min(length, setfile::kMaxValueLength);
  // Built with an explicit length, so zero bytes inside the data are kept.
  return ReplaceValue<TQsmRegBytesValue>(name, std::string(static_cast<const char*>(data), kept));
}

// Start with -1 and pass the returned index back in until -1 comes. Adding or removing children in
// between shifts the positions; out is untouched at the end.
int32_t TQsmRegNode::NextSubNode(int32_t index, TQsmRegNode*& out) const {
  for (int32_t i = index + 1; i < children_.Count(); ++i) {
    if (children_.EntryAt(i)->IsNode()) {
      out = static_cast<TQsmRegNode*>(children_.EntryAt(i));
      return i;
    }
  }
  return -1;
}

// Walks the same positions as NextSubNode but stops at values: with children node, value, node, a
// start at -1 returns 1 and the next call returns -1.
int32_t TQsmRegNode::NextValue(int32_t index, TQsmRegBase*& out) const {
  for (int32_t i = index + 1; i < children_.Count(); ++i) {
    if (!children_.EntryAt(i)->IsNode()) {
      out = children_.EntryAt(i);
      return i;
    }
  }
  return -1;
}

// ---- TQsmRegistry ----

TQsmRegistry::TQsmRegistry(std::string_view root_name) : root_(root_name) {}

TQsmRegistry::TQsmRegistry(std::string_view root_name, TRegStream& stream) : root_(root_name) {
  if (GetLE(stream, 1) != setfile::kTypeNode) throw EQsmRegistry(setfile::kErrorNodeExpected);
  const auto name_length = static_cast<size_t>(GetLE(stream, 1));
  const std::string name = GetBytes(stream, name_length);
  // Case is ignored, and the root keeps the spelling passed to the constructor, not the one in the
  // stream.
  if (CompareRegNames(name, root_.Name()) != 0) throw EQsmRegistry(setfile::kErrorInvalidRootName);
  ReadChildren(stream, root_, 0);
}

TQsmRegNode* TQsmRegistry::OpenKeyPath(std::string_view path, bool create) {
  TQsmRegNode* node = &root_;
  for (std::string_view part : SplitPath(path)) {
    // With create, missing nodes are made on the way. If a later part meets a value the result is
    // null, but the nodes made before it stay.
    node = node->OpenKey(part, create);
    if (node == nullptr) return nullptr;
  }
  return node;
}

const TQsmRegNode* TQsmRegistry::OpenKeyPath(std::string_view path) const {
  const TQsmRegNode* node = &root_;
  for (std::string_view part : SplitPath(path)) {
    node = node->OpenKey(part);
    if (node == nullptr) return nullptr;
  }
  return node;
}

bool TQsmRegistry::WritePath(std::string_view path, bool with_ancestors, TRegStream& stream) const {
  std::vector<const TQsmRegNode*> chain{&root_};
  for (std::string_view part : SplitPath(path)) {
    const TQsmRegNode* next = chain.back()->OpenKey(part);
    // The whole path is resolved before the first byte is written, so false leaves the stream
    // untouched.
    if (next == nullptr) return false;
    chain.push_back(next);
  }
  if (with_ancestors) {
    for (size_t i = 0; i + 1 < chain.size(); ++i) {
      chain[i]->WriteHeader(stream);
      // Each ancestor claims exactly one child, the next node of the chain, so siblings and values
      // beside the path are left out. For "A/B" the stream holds the root with count 1, A with
      // count 1, then all of B, which the reading constructor can load.
      PutValue(stream, int32_t{1});
    }
  }
  chain.back()->Write(stream);
  return true;
}
