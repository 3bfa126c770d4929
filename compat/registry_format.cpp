/*
 * Turns the text of a hive file into a tree of nodes and turns such a tree back into text. Reading
 * goes from DecodeFile, which settles the encoding, to a Parser that takes one line at a time and
 * applies it to the tree at once, with the key line last read deciding where value lines go.
 * Writing walks the tree from a node down and emits each key with its values, in a form the parser
 * reads back. Each node keeps its values twice: a list that holds them in stored order, and a hash
 * table of iterators into that list for lookup by folded name. The two must change together, which
 * is why values are set and removed through the node's own methods.
 */
#include "compat/registry_format.h"

#include <cstdio>

#include "compat/utf8.h"

namespace compat::registry_format {

namespace {

constexpr size_t kWrapColumn = 80;

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// Carriage returns count as blanks here, which is how CRLF files are read although lines are split
// at LF only.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (IsBlank(s.front()) || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Only a to z change. The bytes of a multi-byte UTF-8 character lie outside that range, so they
// pass through and such letters compare by exact bytes.
char FoldChar(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// FoldName(a) == FoldName(b), without making either.
bool EqualsFolded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldChar(a[i]) != FoldChar(b[i])) return false;
  return true;
}

// True when only blanks or a comment follow.
bool OnlyCommentLeft(std::string_view rest) {
  rest = Trim(rest);
  return rest.empty() || rest.front() == ';';
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool StartsWithFolded(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsFolded(text.substr(0, prefix.size()), prefix);
}

// The low byte goes first whatever the byte order of the machine, because the file format is
// little-endian.
std::string Utf16Bytes(std::u16string_view text) {
  std::string bytes;
  bytes.reserve(text.size() * 2);
  for (char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  return bytes;
}

// An odd last byte has no partner and is dropped. The casts to unsigned char keep bytes of 0x80
// and above from being sign-extended into the other half of the unit.
std::u16string FromUtf16Bytes(std::string_view bytes) {
  std::u16string text;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                         (static_cast<unsigned char>(bytes[i + 1]) << 8)));
  }
  return text;
}

// UTF-16LE text up to its first NUL, as UTF-8.
// UTF-16LE text without its one terminating NUL; NULs inside stay, so that a
// written value reads back as it was.
std::string TextFromUtf16(std::string_view bytes) {
  std::u16string text = FromUtf16Bytes(bytes);
  // The writer adds exactly one NUL, so exactly one is taken off. Data that lacks the NUL is
  // accepted as it is.
  if (!text.empty() && text.back() == u'\0') text.pop_back();
  return Utf16ToUtf8(text);
}

// UTF-16LE multi-string to items each ended by NUL; the first empty item ends the list.
std::string MultiFromUtf16(std::string_view bytes) {
  std::string utf8 = Utf16ToUtf8(FromUtf16Bytes(bytes));
  std::string out;
  size_t start = 0;
  while (start < utf8.size()) {
    size_t nul = utf8.find('\0', start);
    // A last item without its NUL is still taken, and gets one in the output. The units a, NUL, b
    // therefore give the same items as a, NUL, b, NUL, NUL.
    size_t end = nul == std::string::npos ? utf8.size() : nul;
    if (end == start) break;
    out.append(utf8, start, end - start);
    out.push_back('\0');
    start = end + 1;
  }
  return out;
}

// The reverse of MultiFromUtf16. The items "a" and "b", held as a NUL b NUL, become 61 00 00 00 62
// 00 00 00 00 00. An empty list becomes just the two bytes of the closing NUL.
std::string MultiToUtf16(std::string_view items) {
  // Every item ends with NUL, and one more NUL ends the list.
  std::string bytes = Utf16Bytes(Utf8ToUtf16(items));
  if (!items.empty() && items.back() != '\0') bytes.append(2, '\0');
  bytes.append(2, '\0');
  return bytes;
}

// Only the backslash and the quote are escaped, the two characters ParseQuoted gives a meaning to.
// Line breaks are not handled, so a caller must keep them out of the text or choose the hex form.
std::string Escape(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  for (char c : text) {
    if (c == '\\' || c == '"') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

// A quoted text at text[*pos] (which is the opening quote); *pos ends after the closing quote.
bool ParseQuoted(std::string_view text, size_t* pos, std::string* out) {
  // On failure *pos is left where it was, and *out holds whatever was read up to the end of the
  // text.
  out->clear();
  size_t i = *pos + 1;
  while (i < text.size()) {
    // The run up to the next quote or backslash is taken as it stands.
    size_t stop = i;
    while (stop < text.size() && text[stop] != '"' && text[stop] != '\\') ++stop;
    out->append(text, i, stop - i);
    i = stop;
    if (i == text.size()) break;
    if (text[i] == '"') {
      *pos = i + 1;
      return true;
    }
    if (i + 1 < text.size() && (text[i + 1] == '\\' || text[i + 1] == '"')) {
      out->push_back(text[i + 1]);
      i += 2;
      continue;
    }
    // Any other backslash is kept as typed.
    out->push_back('\\');
    ++i;
  }
  return false;
}

// Reads bytes of one or two hex digits separated by commas, up to the end or a semicolon. An empty
// list gives no bytes, and a comma after the last byte is allowed. "a,0b" gives 0a 0b, while "012"
// fails because a third digit follows where a comma must stand.
bool ParseHexBytes(std::string_view list, std::string* bytes) {
  bytes->clear();
  size_t i = 0;
  while (i < list.size()) {
    while (i < list.size() && IsBlank(list[i])) ++i;
    if (i == list.size() || list[i] == ';') return true;
    int hi = HexDigit(list[i]);
    if (hi < 0) return false;
    int value = hi;
    ++i;
    if (i < list.size() && HexDigit(list[i]) >= 0) value = value * 16 + HexDigit(list[i++]);
    bytes->push_back(static_cast<char>(value));
    while (i < list.size() && IsBlank(list[i])) ++i;
    if (i < list.size() && list[i] == ',') {
      ++i;
    } else if (i < list.size() && list[i] != ';') {
      return false;
    }
  }
  return true;
}

// The file's text without its byte order mark; a UTF-16LE file is converted into *converted.
std::string_view DecodeFile(std::string_view file, std::string* converted) {
  // The result views either the file or *converted, so both must outlive its use.
  if (file.size() >= 2 && static_cast<unsigned char>(file[0]) == 0xFF &&
      static_cast<unsigned char>(file[1]) == 0xFE) {
    *converted = Utf16ToUtf8(FromUtf16Bytes(file.substr(2)));
    return *converted;
  }
  if (file.substr(0, 3) == "\xEF\xBB\xBF") file.remove_prefix(3);
  return file;
}

// The parser's state over the lines of one file.
class Parser {
 public:
  Parser(std::string_view text, RegistryHive hive, Node* root, std::string* error)
      : text_(text), hive_(hive), root_(root), error_(error) {}

  // Lines take effect as they are read, so after a failure the tree holds the changes of the lines
  // before the bad one. The header must match exactly, and only blank lines and comments may come
  // before it.
  bool Run() {
    bool header = false;
    std::string_view raw;
    while (NextLine(&raw)) {
      std::string_view line = Trim(raw);
      if (line.empty() || line.front() == ';') continue;
      if (!header) {
        if (line != kHeader) return Fail("expected \"" + std::string(kHeader) + "\"");
        header = true;
      } else if (line.front() == '[') {
        if (!KeyLine(line)) return false;
      } else if (line.front() == '"' || line.front() == '@') {
        if (!ValueLine(line)) return false;
      } else {
        return Fail("neither a key, a value nor a comment");
      }
    }
    if (!header) {
      *error_ = "the file has no \"" + std::string(kHeader) + "\" line";
      return false;
    }
    return true;
  }

 private:
  // The next line without its LF; false after the last one.
  bool NextLine(std::string_view* line) {
    // The test is "greater than", not "equal", because a text that ends in LF still yields one
    // empty last line. After the final line next_ is size + 1, which ends the loop.
    if (next_ > text_.size()) return false;
    size_t end = text_.find('\n', next_);
    if (end == std::string_view::npos) end = text_.size();
    *line = text_.substr(next_, end - next_);
    next_ = end + 1;
    ++line_;
    return true;
  }

  bool Fail(const std::string& what) {
    *error_ = "line " + std::to_string(line_) + ": " + what;
    return false;
  }

  bool KeyLine(std::string_view line) {
    // The last bracket closes the path, so a key name may itself contain ']'.
    size_t close = line.rfind(']');
    if (close == std::string_view::npos) return Fail("key line without ']'");
    if (!OnlyCommentLeft(line.substr(close + 1))) return Fail("text after the key's ']'");
    std::string_view path = line.substr(1, close - 1);
    bool remove = !path.empty() && path.front() == '-';
    if (remove) path.remove_prefix(1);
    size_t slash = path.find('\\');
    std::string_view root_name = path.substr(0, slash);
    RegistryHive named;
    if (!ParseRegistryHive(root_name, &named)) return Fail("unknown root key '" + std::string(root_name) + "'");
    if (named != hive_) return Fail("key of another root than " + std::string(RegistryHiveRootName(hive_)));
    std::vector<std::string> names;
    // The part handed on starts with the backslash after the root name, which SplitKeyPath
    // ignores. A line with only the root name gives no names and so selects the root node.
    if (!SplitKeyPath(slash == std::string_view::npos ? std::string_view() : path.substr(slash), &names)) {
      return Fail("invalid key path");
    }
    // Checked before a node is added, so a refused path leaves no part of itself in the tree.
    if (names.size() > kMaxKeyDepth) return Fail(TooDeepText());
    if (remove) {
      // The current key may lie inside the subtree about to be destroyed, so the pointer is
      // dropped first. A value line that follows a removal is refused until another key line
      // comes.
      current_ = nullptr;
      if (names.empty()) return Fail("the root key cannot be removed");
      Node* node = root_;
      // The walk stops at the parent of the named key. If a key on the way is missing there is
      // nothing to remove, and the line still succeeds.
      for (size_t i = 0; node && i + 1 < names.size(); ++i) node = node->Find(names[i]);
      if (node) node->Remove(names.back());
      return true;
    }
    Node* node = root_;
    bool created;
    // Missing parents are created on the way. A key that exists is reused under the case it was
    // first written with, which is how repeated key lines merge.
    for (const std::string& name : names) node = node->FindOrAdd(name, &created);
    current_ = node;
    return true;
  }

  bool ValueLine(std::string_view line) {
    if (!current_) return Fail("value outside a key");
    std::string name;
    size_t pos;
    // For '@' the name stays empty, and the empty name stands for the default value.
    if (line.front() == '@') {
      pos = 1;
    } else {
      pos = 0;
      if (!ParseQuoted(line, &pos, &name)) return Fail("value name without closing quote");
    }
    while (pos < line.size() && IsBlank(line[pos])) ++pos;
    if (pos == line.size() || line[pos] != '=') return Fail("'=' expected after the value name");
    ++pos;
    while (pos < line.size() && IsBlank(line[pos])) ++pos;
    std::string_view data = line.substr(pos);

    // Tested ahead of the other data forms. Removing a value that does not exist is not an error.
    if (!data.empty() && data.front() == '-' && OnlyCommentLeft(data.substr(1))) {
      current_->RemoveValue(name);
      return true;
    }
    if (!data.empty() && data.front() == '"') {
      std::string text;
      size_t end = 0;
      if (!ParseQuoted(data, &end, &text)) return Fail("string without closing quote");
      if (!OnlyCommentLeft(data.substr(end))) return Fail("text after the string's closing quote");
      current_->SetValue(name, RegistryType::kString, std::move(text));
      return true;
    }
    if (StartsWithFolded(data, "dword:")) {
      std::string_view digits = Trim(data.substr(6));
      size_t comment = digits.find(';');
      if (comment != std::string_view::npos) digits = Trim(digits.substr(0, comment));
      // Eight hex digits fill 32 bits exactly, so this limit keeps the sum below from overflowing.
      if (digits.empty() || digits.size() > 8) return Fail("dword needs 1 to 8 hex digits");
      uint32_t value = 0;
      for (char c : digits) {
        if (HexDigit(c) < 0) return Fail("dword needs 1 to 8 hex digits");
        value = value * 16 + static_cast<uint32_t>(HexDigit(c));
      }
      std::string bytes;
      // Stored low byte first, whatever the machine: dword:0000000a becomes the bytes 0a 00 00 00.
      for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
      current_->SetValue(name, RegistryType::kDword, std::move(bytes));
      return true;
    }
    if (StartsWithFolded(data, "hex")) return HexValue(name, data.substr(3));
    return Fail("unknown value data");
  }

  // Takes what follows the word "hex": either ":" and the bytes, which means binary, or "(N):"
  // with the type number in hexadecimal. It may consume further lines through NextLine, so the
  // main loop resumes after the last continuation.
  bool HexValue(const std::string& name, std::string_view data) {
    uint32_t type = static_cast<uint32_t>(RegistryType::kBinary);
    if (!data.empty() && data.front() == '(') {
      size_t close = data.find(')');
      // The opening bracket is at index 0, so close == 1 means "()" and close == 9 means eight
      // digits, the most a 32-bit type can hold.
      if (close == std::string_view::npos || close == 1 || close > 9) return Fail("bad hex(type)");
      type = 0;
      for (char c : data.substr(1, close - 1)) {
        if (HexDigit(c) < 0) return Fail("bad hex(type)");
        type = type * 16 + static_cast<uint32_t>(HexDigit(c));
      }
      data.remove_prefix(close + 1);
    }
    if (data.empty() || data.front() != ':') return Fail("':' expected after hex");
    data.remove_prefix(1);
    // Join continuation lines: a line that ends in a backslash goes on in the next one.
    std::string list(Trim(data));
    // The lines are joined before the bytes are parsed, so the backslash may stand right after the
    // colon, as HexLine writes it when a name is too long to leave room for a byte.
    while (!list.empty() && list.back() == '\\') {
      list.pop_back();
      std::string_view next;
      if (!NextLine(&next)) return Fail("continuation line missing");
      if (Trim(next).empty()) {
        --line_;  // reported at the line that asked for it
        return Fail("continuation line missing");
      }
      list += Trim(next);
    }
    std::string bytes;
    if (!ParseHexBytes(list, &bytes)) return Fail("bad hex byte list");
    // The number need not match a named enumerator. Unknown types keep their raw bytes and are
    // written back under the same number.
    RegistryType value_type = static_cast<RegistryType>(type);
    switch (value_type) {
      case RegistryType::kString:
      case RegistryType::kExpandString:
        bytes = TextFromUtf16(bytes);
        break;
      case RegistryType::kMultiString:
        bytes = MultiFromUtf16(bytes);
        break;
      default:
        break;
    }
    current_->SetValue(name, value_type, std::move(bytes));
    return true;
  }

  // A view, not a copy: the decoded text must live as long as the parser.
  std::string_view text_;
  size_t next_ = 0;  // where the next line starts
  size_t line_ = 0;  // the number of the line last taken
  RegistryHive hive_;
  Node* root_;
  std::string* error_;
  // The key that value lines apply to; null before the first key line and after a removal line.
  Node* current_ = nullptr;
};

// Appends the bytes to `line` and wraps so that no line of bytes passes 80 columns, backslash
// included. A continuation line has two blanks and 25 tokens of three characters, 77 columns;
// another token and the backslash would need 81, so it wraps. The last byte has no comma and would
// still fit, at exactly 80. If `line` alone is already too long, it is ended with a backslash
// before the first byte.
std::string HexLine(std::string line, std::string_view bytes) {
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    char token[4];
    std::snprintf(token, sizeof token, "%02x%s", static_cast<unsigned char>(bytes[i]),
                  i + 1 < bytes.size() ? "," : "");
    // Room is kept for the continuation backslash.
    if (line.size() + std::char_traits<char>::length(token) + 1 > kWrapColumn) {
      out += line;
      out += "\\\n";
      line = "  ";
    }
    line += token;
  }
  out += line;
  return out;
}

void WriteKey(const Node& node, const std::string& full_path, std::string* out) {
  *out += '[';
  *out += full_path;
  *out += "]\n";
  for (const RegistryValue& value : node.values()) {
    *out += WriteValueLine(value);
    *out += '\n';
  }
  *out += '\n';
}

// `top` and its subtree, each key before its subkeys; without recursion, and
// with one path that grows and shrinks along the walk.
void WriteKeys(const Node& top, const std::string& top_path, std::string* out) {
  struct Level {
    const Node* node;
    std::map<std::string, std::unique_ptr<Node>>::const_iterator next;
    // The length of this node's own path, to which the shared path is cut back before each child
    // is added.
    size_t path_size;
  };
  std::string path = top_path;
  WriteKey(top, path, out);
  std::vector<Level> levels{{&top, top.subkeys.begin(), path.size()}};
  while (!levels.empty()) {
    Level& level = levels.back();
    if (level.next == level.node->subkeys.end()) {
      levels.pop_back();
      continue;
    }
    // The iterator moves on before the push_back below, which may reallocate the vector and leave
    // `level` dangling. `child` refers to the node itself and stays valid.
    const Node& child = *(level.next++)->second;
    // Cuts off what an earlier sibling and its subtree left behind.
    path.resize(level.path_size);
    path += '\\';
    path += child.name;
    WriteKey(child, path, out);
    levels.push_back({&child, child.subkeys.begin(), path.size()});
  }
}

}  // namespace

std::string FoldName(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) c = FoldChar(c);
  return folded;
}

Node* Node::Find(std::string_view child) const {
  auto it = subkeys.find(FoldName(child));
  return it == subkeys.end() ? nullptr : it->second.get();
}

Node* Node::FindOrAdd(std::string_view child, bool* created) {
  // One search serves both cases: a new entry starts as a null pointer and is filled just below.
  // The folded name is the map key, while the node keeps the name as given.
  auto [it, inserted] = subkeys.try_emplace(FoldName(child));
  if (inserted) {
    it->second = std::make_unique<Node>();
    it->second->name = std::string(child);
  }
  *created = inserted;
  return it->second.get();
}

bool Node::Remove(std::string_view child) {
  return subkeys.erase(FoldName(child)) > 0;
}

namespace {

uint64_t FoldedHash(std::string_view name) {
  uint64_t hash = 14695981039346656037ull;  // FNV-1a, then mixed: slots are picked by the low bits
  for (char c : name) {
    // Folding each byte gives names that differ only in ASCII case the same hash, as EqualsFolded
    // requires.
    hash ^= static_cast<unsigned char>(FoldChar(c));
    hash *= 1099511628211ull;
  }
  hash ^= hash >> 33;
  hash *= 0xff51afd7ed558ccdull;
  hash ^= hash >> 33;
  // Zero marks an empty slot, so a name that hashes to zero takes 1 instead. A collision does no
  // harm because SlotOf also compares the names.
  return hash == 0 ? 1 : hash;
}

}  // namespace

// Linear probing from the slot picked by the low bits. The table must not be empty, and at least
// one slot must be free or the search for a missing name would not end; SetValue sees to both.
size_t Node::SlotOf(std::string_view value_name, uint64_t hash) const {
  const size_t mask = slots_.size() - 1;
  size_t i = hash & mask;
  while (slots_[i].hash != 0 && !(slots_[i].hash == hash && EqualsFolded(slots_[i].value->name, value_name)))
    i = (i + 1) & mask;
  return i;
}

void Node::Grow() {
  std::vector<Slot> old = std::move(slots_);
  // Starts at 8 and doubles, so the size stays a power of two and `size - 1` works as the mask.
  slots_.assign(old.empty() ? 8 : old.size() * 2, Slot{});
  const size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.hash == 0) continue;
    size_t i = slot.hash & mask;
    while (slots_[i].hash != 0) i = (i + 1) & mask;
    // The names are known to be distinct, so no comparison is needed. The iterators stay good
    // because the list itself does not move.
    slots_[i] = slot;
  }
}

const RegistryValue* Node::FindValue(std::string_view value_name) const {
  if (slots_.empty()) return nullptr;
  const Slot& slot = slots_[SlotOf(value_name, FoldedHash(value_name))];
  return slot.hash == 0 ? nullptr : &*slot.value;
}

void Node::SetValue(std::string_view value_name, RegistryType type, std::string data) {
  // Grows before the search, since a new table moves the slots and would invalidate the reference
  // taken below. With 8 slots, four values fit; the next call finds (4 + 1) * 2 = 10 > 8 and
  // doubles to 16, even if it only replaces a value.
  if ((values_.size() + 1) * 2 > slots_.size()) Grow();
  const uint64_t hash = FoldedHash(value_name);
  Slot& slot = slots_[SlotOf(value_name, hash)];
  if (slot.hash != 0) {
    slot.value->type = type;
    slot.value->data = std::move(data);
    return;
  }
  slot.hash = hash;
  slot.value = values_.insert(values_.end(), RegistryValue{std::string(value_name), type, std::move(data)});
}

bool Node::RemoveValue(std::string_view value_name) {
  if (slots_.empty()) return false;
  size_t hole = SlotOf(value_name, FoldedHash(value_name));
  if (slots_[hole].hash == 0) return false;
  // Done after the search, which reads the stored name through the iterator. The loop below looks
  // at hashes only.
  values_.erase(slots_[hole].value);
  // Later slots of the run move up into the hole when their own slot lies at or before it.
  const size_t mask = slots_.size() - 1;
  // Simply emptying the slot would cut the run and hide the values behind it. Take 8 slots with
  // homes 2, 2 and 4 stored at 2, 3 and 4, and remove the one at 2. The entry at 3 is 1 from home
  // and 1 from the hole, so it moves to 2. The entry at 4 is at home, 0 against 1, so it stays,
  // and slot 3 is emptied. The mask keeps the distances right when a run wraps around the end.
  for (size_t j = (hole + 1) & mask; slots_[j].hash != 0; j = (j + 1) & mask) {
    const size_t home = slots_[j].hash & mask;
    if (((j - home) & mask) >= ((j - hole) & mask)) {
      slots_[hole] = slots_[j];
      hole = j;
    }
  }
  slots_[hole] = Slot{};
  return true;
}

std::unique_ptr<Node> Node::Copy() const {
  auto copy = std::make_unique<Node>();
  copy->name = name;
  // Values go through SetValue because the copy needs slots that point into its own list. Copying
  // the slots would leave iterators into the source.
  for (const RegistryValue& value : values_) copy->SetValue(value.name, value.type, value.data);
  // Recurses once per level, so stack use grows with the depth of the tree; the parser limits that
  // to kMaxKeyDepth.
  for (const auto& [folded, child] : subkeys) copy->subkeys.emplace(folded, child->Copy());
  return copy;
}

bool ValidValueName(std::string_view name) {
  // The explicit length of 3 is needed, as a plain literal would end at its NUL. The empty name
  // passes, being the default value's name.
  return name.find_first_of(std::string_view("\n\r\0", 3)) == std::string_view::npos;
}

bool ValidKeyName(std::string_view name) {
  return !name.empty() && name.size() <= kMaxKeyNameBytes && ValidValueName(name) &&
         name.find('\\') == std::string_view::npos;
}

// "\A\B\" gives A and B, and a lone backslash gives no names. "A\\B" with two backslashes in a row
// fails on the empty name between them. After a failure *names holds the names before the bad one.
bool SplitKeyPath(std::string_view path, std::vector<std::string>* names) {
  names->clear();
  if (!path.empty() && path.front() == '\\') path.remove_prefix(1);
  if (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  if (path.empty()) return true;
  size_t start = 0;
  for (;;) {
    size_t end = path.find('\\', start);
    std::string_view name = path.substr(start, end == std::string_view::npos ? path.npos : end - start);
    if (!ValidKeyName(name)) return false;
    names->emplace_back(name);
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

std::string TooDeepText() {
  return "key deeper than " + std::to_string(kMaxKeyDepth) + " levels";
}

bool ParseHive(std::string_view file, RegistryHive hive, Node* root, std::string* error) {
  std::string converted;
  // `converted` is declared outside the call because the parser may read from it until Run
  // returns.
  return Parser(DecodeFile(file, &converted), hive, root, error).Run();
}

std::string WriteValueLine(const RegistryValue& value) {
  std::string line = value.name.empty() ? "@=" : Escape(value.name) + "=";
  const std::string& data = value.data;
  switch (value.type) {
    case RegistryType::kString:
      // A line break or NUL cannot stand inside quotes; regedit's hex(1) carries it.
      if (data.find_first_of(std::string_view("\n\r\0", 3)) == std::string::npos) return line + Escape(data);
      return HexLine(line + "hex(1):", Utf16Bytes(Utf8ToUtf16(data)) + std::string(2, '\0'));
    case RegistryType::kDword:
      // A dword read from hex(4) can have any number of bytes. Only four fit the dword form; other
      // sizes go to the generic form at the end, which keeps the bytes as they are.
      if (data.size() == 4) {
        char digits[16];
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(data[i]);
        std::snprintf(digits, sizeof digits, "dword:%08x", v);
        return line + digits;
      }
      break;
    case RegistryType::kExpandString:
      return HexLine(line + "hex(2):", Utf16Bytes(Utf8ToUtf16(data)) + std::string(2, '\0'));
    case RegistryType::kMultiString:
      return HexLine(line + "hex(7):", MultiToUtf16(data));
    case RegistryType::kBinary:
      return HexLine(line + "hex:", data);
    default:
      break;
  }
  char prefix[32];
  // Types without a form of their own land here with the number in hexadecimal, so a qword, type
  // 11, is written as hex(b).
  std::snprintf(prefix, sizeof prefix, "hex(%x):", static_cast<unsigned>(value.type));
  return HexLine(line + prefix, data);
}

std::string WriteSubtree(const Node& node, const std::string& full_path) {
  std::string out(kHeader);
  out += "\n\n";
  WriteKeys(node, full_path, &out);
  return out;
}

std::string WriteHive(const Node& root, RegistryHive hive) {
  // Starts from the root name because the parser expects each key line to begin with it.
  return WriteSubtree(root, RegistryHiveRootName(hive));
}

}  // namespace compat::registry_format
