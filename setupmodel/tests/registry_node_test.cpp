// Node operations of the registry tree: names, typed readers and writers, paths.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "setupmodel/setup_values.h"
#include "setupmodel/registry.h"
#include "setupmodel/tests/fixture_files.h"

namespace {

// Returns nodes and values together in stored order, spelled as stored. Comparing its result
// therefore checks sorting and letter case at once.
std::vector<std::string> ChildNames(const TQsmRegNode& node) {
  std::vector<std::string> names;
  for (int32_t i = 0; i < node.ChildCount(); ++i) names.push_back(node.ChildAt(i)->Name());
  return names;
}

TEST(RegNames, CompareFoldsOnlyAsciiLettersAndSortsPrefixesFirst) {
  // Letters are folded to upper case before comparing, and this shows in the order: '_' (0x5F)
  // comes after 'Z' (0x5A), but it would come before a lower-case 'z' (0x7A). Changing the
  // direction of folding would reorder trees that hold such names.
  struct Case {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"abc", "ABC", 0}, {"A", "b", -1}, {"b", "C", -1}, {"ab", "abc", -1},
      {"_", "z", 1},     // '_' (0x5F) sorts after 'Z' (0x5A)
      {"\xc3\xa9", "\xc3\x89", 1},  // é and É are different bytes: no folding
      {"", "a", -1},     {"\x7f", "\x80", -1},  // unsigned bytes
      // Past the first eight bytes.
      {"Operator 12345", "OPERATOR 12345", 0}, {"Operator 12345a", "OPERATOR 12345B", -1},
      {"Operator 1", "Operator", 1}, {"abcdefghijklmnopQ", "ABCDEFGHIJKLMNOPr", -1},
  };
  for (const Case& c : cases) {
    const int r = CompareRegNames(c.a, c.b);
    // Only the sign of the result counts, so it is reduced to -1, 0 or 1.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    // The folded forms compare as bytes in the same order.
    const int folded = FoldedRegName(c.a).compare(FoldedRegName(c.b));
    EXPECT_EQ((folded > 0) - (folded < 0), c.sign) << c.a << " vs " << c.b << " folded";
  }
}

// Many entries at once end as AddChild of each in turn: the held child or the
// first given of equal names stays.
TEST(RegNode, AddChildrenEndsAsAddingEachInTurn) {
  // Three of the given names collide: "B" with the held "b", "d" with the held "D", and "C" with
  // the "c" given earlier. The names are unsorted on purpose, since a bulk insert has to sort them
  // and still know which of two equals came first.
  const std::pair<const char*, int32_t> held[] = {{"b", 1}, {"D", 2}};
  const std::pair<const char*, int32_t> given[] = {{"c", 3}, {"B", 4}, {"a", 5}, {"C", 6}, {"e", 7}, {"d", 8}};
  TQsmRegNode one("one");
  TQsmRegNode all("all");
  for (const auto& [name, value] : held) {
    one.WriteInt(name, value);
    all.WriteInt(name, value);
  }
  std::vector<std::unique_ptr<TQsmRegBase>> entries;
  for (const auto& [name, value] : given) {
    one.AddChild(new TQsmRegInt32Value(name, value));
    entries.push_back(std::make_unique<TQsmRegInt32Value>(name, value));
  }
  // The vector and its entries are handed over; the test does not use them afterwards.
  all.AddChildren(std::move(entries));
  EXPECT_EQ(ChildNames(all), ChildNames(one));
  EXPECT_EQ(ChildNames(all), (std::vector<std::string>{"a", "b", "c", "D", "e"}));
  // The values show which entry survived: b is 1 and not 4, c is 3 and not 6, d is 2 and not 8.
  for (const char* name : {"a", "b", "c", "d", "e"}) {
    int32_t expected = 0;
    int32_t got = 0;
    ASSERT_TRUE(one.ReadInt(name, expected));
    ASSERT_TRUE(all.ReadInt(name, got));
    EXPECT_EQ(got, expected) << name;
  }
}

TEST(RegNode, OneNameOneChildWhateverItsType) {
  TQsmRegistry tree(setfile::kSetupRootName);
  TQsmRegNode& root = tree.Root();
  EXPECT_TRUE(root.WriteInt("X", 5));
  // Names are equal apart from case, so the text replaces the number, and the spelling written
  // last, "x", is the one kept.
  EXPECT_TRUE(root.WriteString("x", "text"));
  EXPECT_EQ(ChildNames(root), std::vector<std::string>{"x"});
  int32_t i = 0;
  // The number is gone, not hidden: the name now leads to a text, which ReadInt refuses.
  EXPECT_FALSE(root.ReadInt("X", i));
  std::string s;
  EXPECT_TRUE(root.ReadString("X", s, 1023));
  EXPECT_EQ(s, "text");

  // A value holds the name: no node under it.
  root.WriteInt("CAMS", 1);
  // Creating a node does not overwrite a value, although writing a value does replace another
  // value. The count stays at two, "x" and "CAMS".
  EXPECT_EQ(root.OpenKey("Cams", true), nullptr);
  EXPECT_EQ(root.ChildCount(), 2);
  // A node holds the name: no value under it.
  ASSERT_NE(root.OpenKey("cams2", true), nullptr);
  EXPECT_FALSE(root.WriteInt("Cams2", 1));
  EXPECT_TRUE(root.KeyExists("CAMS2"));
  EXPECT_FALSE(root.ValueExists("Cams2"));
  EXPECT_TRUE(root.ValueExists("cams"));
}

TEST(RegNode, DeleteKeyAndDeleteValueTouchOnlyTheirKind) {
  TQsmRegistry tree(setfile::kSetupRootName);
  TQsmRegNode& root = tree.Root();
  root.OpenKey("Node", true)->WriteInt("Inner", 1);
  root.WriteInt("Value", 1);
  // False means that an entry of the other kind holds the name. A name that does not exist gives
  // true, so the result does not tell whether anything was deleted.
  EXPECT_FALSE(root.DeleteKey("value"));
  EXPECT_FALSE(root.DeleteValue("node"));
  EXPECT_EQ(root.ChildCount(), 2);
  EXPECT_TRUE(root.DeleteKey("missing"));
  EXPECT_TRUE(root.DeleteValue("missing"));
  EXPECT_TRUE(root.DeleteKey("NODE"));
  EXPECT_TRUE(root.DeleteValue("VALUE"));
  EXPECT_EQ(root.ChildCount(), 0);
}

TEST(RegNode, RenameKeyMovesTheNodeToItsSortedPlace) {
  TQsmRegistry tree(setfile::kSetupRootName);
  TQsmRegNode& root = tree.Root();
  root.OpenKey("a", true)->WriteInt("Keep", 9);
  root.OpenKey("m", true);
  root.WriteInt("v", 1);
  // The node is moved with its contents, and it has to change places: left where "a" stood, it
  // would break the sorted order.
  EXPECT_TRUE(root.RenameKey("A", "z"));
  EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"m", "v", "z"}));
  int32_t keep = 0;
  EXPECT_TRUE(root.OpenKey("Z")->ReadInt("Keep", keep));
  EXPECT_EQ(keep, 9);
  EXPECT_FALSE(root.RenameKey("z", "M"));  // taken by a node
  EXPECT_FALSE(root.RenameKey("z", "V"));  // taken by a value
  EXPECT_FALSE(root.RenameKey("v", "w"));  // a value is no node
  EXPECT_FALSE(root.RenameKey("none", "w"));
  // The new name equals the node's own name when case is ignored, so the check for taken names
  // must not count the node itself.
  EXPECT_TRUE(root.RenameKey("z", "Z"));   // a change of case only
  EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"m", "v", "Z"}));
}

// Which reader accepts which entry type, and what it makes of the value -2.
TEST(RegNode, ReadersAcceptTheirTypesAndWidenOrCutIntegers) {
  TQsmRegistry tree(setfile::kSetupRootName);
  TQsmRegNode& n = tree.Root();
  n.WriteBool("bool", true);
  n.WriteChar("i8", -2);
  n.WriteShort("i16", -2);
  n.WriteInt("i32", -2);
  n.WriteInt64("i64", -2);
  n.WriteInt("big32", 0x12345678);
  n.WriteInt64("big64", 0x1122334455667788LL);
  n.WriteDateTime("date", TQsmNativeDateTime{1, 2});
  n.WriteString("text", "t");
  n.WriteBytes("bytes", "b", 1);
  n.OpenKey("node", true);

  // The four integer types can be read through each other's readers. A bool is not an integer in
  // either direction, and dates, texts and byte blocks are read only by their own reader.
  struct Case {
    const char* name;
    bool as_bool, as_char, as_short, as_int, as_int64, as_date, as_text, as_bytes;
  } cases[] = {
      {"bool", true, false, false, false, false, false, false, false},
      {"i8", false, true, true, true, true, false, false, false},
      {"i16", false, true, true, true, true, false, false, false},
      {"i32", false, true, true, true, true, false, false, false},
      {"i64", false, true, true, true, true, false, false, false},
      {"date", false, false, false, false, false, true, false, false},
      {"text", false, false, false, false, false, false, true, false},
      {"bytes", false, false, false, false, false, false, false, true},
      {"node", false, false, false, false, false, false, false, false},
      {"missing", false, false, false, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    bool b = false;
    int8_t i8 = 0;
    int16_t i16 = 0;
    int32_t i32 = 0;
    int64_t i64 = 0;
    TQsmNativeDateTime d{};
    std::string s;
    char buffer[8];
    size_t length = 0;
    EXPECT_EQ(n.ReadBool(c.name, b), c.as_bool) << c.name;
    EXPECT_EQ(n.ReadChar(c.name, i8), c.as_char) << c.name;
    EXPECT_EQ(n.ReadShort(c.name, i16), c.as_short) << c.name;
    EXPECT_EQ(n.ReadInt(c.name, i32), c.as_int) << c.name;
    EXPECT_EQ(n.ReadInt64(c.name, i64), c.as_int64) << c.name;
    EXPECT_EQ(n.ReadDateTime(c.name, d), c.as_date) << c.name;
    EXPECT_EQ(n.ReadString(c.name, s, 1023), c.as_text) << c.name;
    EXPECT_EQ(n.ReadBytes(c.name, buffer, length, sizeof buffer), c.as_bytes) << c.name;
    // The value -2 fits into 8 bits, so it survives both ways: widening the i8 entry extends the
    // sign, and cutting the i64 entry keeps the low byte 0xFE, which is -2 again.
    if (c.as_int) {
      EXPECT_EQ(static_cast<uint8_t>(i8), 0xFE) << c.name;
      EXPECT_EQ(i16, -2) << c.name;
      EXPECT_EQ(i32, -2) << c.name;
      EXPECT_EQ(i64, -2) << c.name;
    }
  }
  int16_t s16 = 0;
  int32_t s32 = 0;
  int8_t s8 = 0;
  EXPECT_TRUE(n.ReadShort("big32", s16));
  // A reader for a smaller type keeps the low bits and still reports success, so a value that is
  // too large is not signalled: 0x12345678 becomes 0x5678.
  EXPECT_EQ(s16, 0x5678);
  EXPECT_TRUE(n.ReadInt("big64", s32));
  EXPECT_EQ(s32, 0x55667788);
  EXPECT_TRUE(n.ReadChar("big64", s8));
  // The low byte 0x88 is negative as an int8_t, hence the cast before comparing.
  EXPECT_EQ(static_cast<uint8_t>(s8), 0x88);
  int32_t untouched = 77;
  EXPECT_FALSE(n.ReadInt("bool", untouched));
  // A failed read leaves the variable alone, so callers can set a default first and ignore the
  // result.
  EXPECT_EQ(untouched, 77);
}

TEST(RegNode, TextsAreCutToTheBufferNeverInsideAUtf8Sequence) {
  TQsmRegistry tree(setfile::kSetupRootName);
  TQsmRegNode& n = tree.Root();
  n.WriteString("ten", "0123456789");
  n.WriteString("euro", "ab\xe2\x82\xac");  // "ab€": the sign is 3 bytes
  n.WriteString("empty", "");
  // The size includes the terminator. "ten" in 5 bytes gives four characters. "ab€" is 5 bytes
  // long: a size of 5 leaves room for 4, which would split the sign, so the text ends after "ab",
  // while a size of 6 holds it whole.
  struct Case {
    const char* name;
    size_t size;
    const char* expected;
  } cases[] = {
      {"ten", 5, "0123"},   {"ten", 11, "0123456789"}, {"ten", 1, ""},
      {"euro", 5, "ab"},    {"euro", 6, "ab\xe2\x82\xac"}, {"empty", 4, ""},
  };
  for (const Case& c : cases) {
    char buffer[16];
    // Filled with a visible character so that a missing terminator shows up as extra Z's in the
    // comparison.
    std::memset(buffer, 'Z', sizeof buffer);
    ASSERT_TRUE(n.ReadString(c.name, buffer, c.size));
    EXPECT_STREQ(buffer, c.expected) << c.name << " in " << c.size;
  }
  // A buffer of size 0 has no room even for the terminator: nothing is written.
  char none = 'Z';
  EXPECT_TRUE(n.ReadString("ten", &none, 0));
  EXPECT_EQ(none, 'Z');
  std::string cut;
  // The std::string form takes a limit too and cuts in the same way.
  EXPECT_TRUE(n.ReadString("euro", cut, 4));
  EXPECT_EQ(cut, "ab");

  char bytes[4];
  size_t length = 0;
  n.WriteBytes("block", "0123456789", 10);
  EXPECT_TRUE(n.ReadBytes("block", bytes, length, sizeof bytes));
  // The length reported is that of the stored block, not the number of bytes copied: 10 here, with
  // 4 in the buffer. A caller has to compare it with its buffer size before using it as a count.
  EXPECT_EQ(length, 10u);
  EXPECT_EQ(std::string(bytes, 4), "0123");
}

TEST(RegNode, LongTextsAndNamesAreCutToTheFormatLimits) {
  TQsmRegistry tree(setfile::kSetupRootName);
  TQsmRegNode& n = tree.Root();
  // Lengths in the stream have 16 bits, so 65535 bytes is the most that a text or a block can
  // carry.
  n.WriteString("long", std::string(70000, 'q'));
  n.WriteBytes("block", std::string(70000, 'r').data(), 70000);
  const std::string long_name(300, 'n');
  n.WriteInt(long_name, 3);

  TRegMemoryStream out;
  tree.Write(out);
  TRegMemoryStream in(out.Written());
  // Reading the written stream into a second tree checks the sizes that really reach the format,
  // not just those held in memory.
  TQsmRegistry back(setfile::kSetupRootName, in);
  std::string text;
  ASSERT_TRUE(back.Root().ReadString("long", text, 100000));
  EXPECT_EQ(text.size(), 65535u);
  std::string block;
  ASSERT_TRUE(back.Root().ReadBytes("block", block));
  EXPECT_EQ(block.size(), 65535u);
  int32_t v = 0;
  EXPECT_TRUE(back.Root().ReadInt(long_name.substr(0, 255), v));
  // The lookup cuts its name as well. Otherwise a caller using the full 300 characters could not
  // find the entry it had written.
  EXPECT_TRUE(back.Root().ReadInt(long_name, v));  // looked up by its first 255 too
  EXPECT_EQ(back.Root().Child(long_name)->Name().size(), 255u);

  // A text cut at 65535 bytes keeps whole UTF-8 sequences.
  std::string euros;
  while (euros.size() < 65536) euros += "\xe2\x82\xac";
  // The loop ends at 65538 bytes. The limit of 65535 is a multiple of 3, so exactly 21845 signs
  // remain and none is split.
  n.WriteString("euros", euros);
  ASSERT_TRUE(n.ReadString("euros", text, 100000));
  EXPECT_EQ(text.size(), 65535u - 65535u % 3);
}

TEST(RegNode, EntriesMadeDirectlyAreCutSoTheStreamStaysInStep) {
  // Entries built outside the writers (as copies of values are) hold no more than
  // the 16-bit length of the stream can carry; the entry after them still reads.
  std::string euros;
  while (euros.size() < 70000) euros += "\xe2\x82\xac";
  TQsmRegistry tree(setfile::kSetupRootName);
  TQsmRegNode& n = tree.Root();
  // AddChild takes a finished entry and so bypasses WriteBytes and WriteString; the limit has to
  // hold in the entry itself.
  ASSERT_TRUE(n.AddChild(new TQsmRegBytesValue("a block", std::string(70000, 'r'))));
  ASSERT_TRUE(n.AddChild(new TQsmRegTextValue("b text", euros)));
  // Sorts after both long entries, so it is read last. If a length did not match the bytes that
  // follow it, this value would be lost or wrong.
  ASSERT_TRUE(n.WriteInt("c after", 42));

  TRegMemoryStream out;
  tree.Write(out);
  TRegMemoryStream in(out.Written());
  TQsmRegistry back(setfile::kSetupRootName, in);
  // The reader must have used up exactly what was written, with nothing left over.
  EXPECT_EQ(in.Position(), out.Written().size());
  std::string block;
  ASSERT_TRUE(back.Root().ReadBytes("a block", block));
  EXPECT_EQ(block, std::string(65535, 'r'));
  std::string text;
  ASSERT_TRUE(back.Root().ReadString("b text", text, 100000));
  EXPECT_EQ(text, euros.substr(0, 65535 - 65535 % 3));
  int32_t after = 0;
  ASSERT_TRUE(back.Root().ReadInt("c after", after));
  EXPECT_EQ(after, 42);
}

TEST(RegNode, IterationVisitsNodesAndValuesApartInNameOrder) {
  TQsmRegistry tree(setfile::kSetupRootName);
  TQsmRegNode& n = tree.Root();
  n.WriteInt("d", 1);
  n.OpenKey("C", true);
  n.WriteInt("b", 1);
  n.OpenKey("a", true);
  std::vector<std::string> nodes, values;
  TQsmRegNode* sub = nullptr;
  // The returned index is the cursor for the next call, and a negative index ends the loop. It
  // counts over nodes and values together, so the Next calls have to step over entries of the
  // other kind: the order is a, b, C, d, and the nodes are a and C.
  for (int32_t i = n.FirstSubNode(sub); i >= 0; i = n.NextSubNode(i, sub)) nodes.push_back(sub->Name());
  TQsmRegBase* value = nullptr;
  for (int32_t i = n.FirstValue(value); i >= 0; i = n.NextValue(i, value)) values.push_back(value->Name());
  EXPECT_EQ(nodes, (std::vector<std::string>{"a", "C"}));
  EXPECT_EQ(values, (std::vector<std::string>{"b", "d"}));
  TQsmRegistry empty(setfile::kSetupRootName);
  // With nothing to visit, the First calls return -1, so a loop of the form above does not run and
  // the pointer is not used.
  EXPECT_EQ(empty.Root().FirstSubNode(sub), -1);
  EXPECT_EQ(empty.Root().FirstValue(value), -1);
}

TEST(RegPaths, LeadingAndTrailingSlashesAndTheEmptyPath) {
  TQsmRegistry tree(setfile::kSetupRootName);
  TQsmRegNode* internals = tree.OpenKeyPath("Globals/Internals", true);
  ASSERT_NE(internals, nullptr);
  // Comparing pointers shows that the same node was found, not an equal one created.
  EXPECT_EQ(tree.OpenKeyPath("/Globals/Internals", false), internals);
  EXPECT_EQ(tree.OpenKeyPath("globals/INTERNALS/", false), internals);
  EXPECT_EQ(tree.OpenKeyPath("", false), &tree.Root());
  EXPECT_EQ(tree.OpenKeyPath("/", false), &tree.Root());
  EXPECT_EQ(tree.OpenKeyPath("Globals/Missing", false), nullptr);
  // The lookups with other spellings and slashes have added no second child.
  EXPECT_EQ(tree.Root().OpenKey("Globals")->ChildCount(), 1);
  // A value on the way ends the walk even with creation.
  internals->WriteInt("Leaf", 1);
  // The creation flag does not allow a value to be replaced by a node, the same rule that OpenKey
  // follows for a single name.
  EXPECT_EQ(tree.OpenKeyPath("Globals/Internals/Leaf/Below", true), nullptr);
  // An empty component in the middle is a node with the empty name.
  TQsmRegNode* odd = tree.OpenKeyPath("a//b", true);
  ASSERT_NE(odd, nullptr);
  EXPECT_NE(tree.Root().OpenKey("a")->OpenKey(""), nullptr);
}

}  // namespace

// The number is put in before the cut, so a long pattern can lose it: 70 letters plus "7" make 71
// characters, and only the first 63 letters remain. Names made from such a pattern with different
// numbers would then be equal.
TEST(NumberedNameTest, NamesAreFormattedAndALongNameIsCutToTheBuffer) {
  EXPECT_EQ(NumberedName("Cam%d", 12), "Cam12");
  const std::string pad(70, 'x');
  const std::string long_name = NumberedName((pad + "%d").c_str(), 7);
  EXPECT_EQ(long_name, pad.substr(0, 63));
}
