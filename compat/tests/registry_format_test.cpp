/*
 * Checks the text form of a registry hive: how one value becomes a line, how a tree of keys
 * becomes a file, and how a file is parsed back into a tree. Tests build a Node tree or a literal
 * file, pass it through the writer or the parser, and compare the outcome with exact strings, so a
 * change in spelling, order or line wrapping shows up here. Everything stays in memory, with no
 * hive file on disk. The last two tests hold the value store of a Node against a simple list and
 * pin down which key paths can be split into names.
 */
#include "compat/registry_format.h"

#include <strings.h>

#include <algorithm>

#include <gtest/gtest.h>

namespace compat::registry_format {
namespace {

using namespace std::string_literals;

// The data is the raw stored bytes, so integers are passed lowest byte first. Literals with a NUL
// inside need the s suffix, since a plain literal would end at its first NUL.
RegistryValue Value(std::string name, RegistryType type, std::string data) {
  return RegistryValue{std::move(name), type, std::move(data)};
}

TEST(RegistryFormatTest, ValueLinesAsRegeditWritesThem) {
  // The named forms are used only when the data fits them. A dword of four bytes 0a 00 00 00
  // becomes dword:0000000a, but one of two bytes falls back to hex(4):01,02. A plain string with a
  // line break cannot stay on a quoted line and becomes hex(1). Hex strings are UTF-16, low byte
  // first, with a terminator: %A% gives 25,00,41,00,25,00 and then 00,00.
  struct Case {
    RegistryValue value;
    std::string line;
  } cases[] = {
      {Value("Name", RegistryType::kString, "text"), R"("Name"="text")"},
      {Value("", RegistryType::kString, "default"), R"(@="default")"},
      {Value("a\"b\\c", RegistryType::kString, "C:\\dir\\\"q\""), R"("a\"b\\c"="C:\\dir\\\"q\"")"},
      {Value("Utf", RegistryType::kString, "T\xC3\xA4vi"), "\"Utf\"=\"T\xC3\xA4vi\""},
      {Value("Count", RegistryType::kDword, "\x0a\x00\x00\x00"s), R"("Count"=dword:0000000a)"},
      {Value("Max", RegistryType::kDword, "\xff\xff\xff\xff"s), R"("Max"=dword:ffffffff)"},
      {Value("Big", RegistryType::kQword, "\x88\x77\x66\x55\x44\x33\x22\x11"s),
       R"("Big"=hex(b):88,77,66,55,44,33,22,11)"},
      {Value("Path", RegistryType::kExpandString, "%A%"), R"("Path"=hex(2):25,00,41,00,25,00,00,00)"},
      {Value("List", RegistryType::kMultiString, "a\0b\0"s),
       R"("List"=hex(7):61,00,00,00,62,00,00,00,00,00)"},
      {Value("Empty", RegistryType::kMultiString, ""), R"("Empty"=hex(7):00,00)"},
      {Value("Blob", RegistryType::kBinary, "\x01\xfe"s), R"("Blob"=hex:01,fe)"},
      {Value("Nothing", RegistryType::kBinary, ""), R"("Nothing"=hex:)"},
      {Value("None", RegistryType::kNone, "\x05"s), R"("None"=hex(0):05)"},
      {Value("Short", RegistryType::kDword, "\x01\x02"s), R"("Short"=hex(4):01,02)"},
      {Value("Lines", RegistryType::kString, "a\nb"), R"("Lines"=hex(1):61,00,0a,00,62,00,00,00)"},
  };
  for (const Case& c : cases) EXPECT_EQ(WriteValueLine(c.value), c.line);
}

TEST(RegistryFormatTest, LongHexWrapsAtEightyColumns) {
  std::string bytes;
  for (int i = 0; i < 40; ++i) bytes.push_back(static_cast<char>(i));
  // The break falls where one more byte would pass the width. The prefix takes 11 columns and 22
  // bytes with their commas take 66, which with the backslash makes 78; a 23rd byte would make 81.
  // The other 18 bytes follow after an indent of two spaces.
  EXPECT_EQ(WriteValueLine(Value("Blob", RegistryType::kBinary, bytes)),
            "\"Blob\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,\\\n"
            "  16,17,18,19,1a,1b,1c,1d,1e,1f,20,21,22,23,24,25,26,27");
}

TEST(RegistryFormatTest, WholeHiveFile) {
  Node root;
  bool created;
  Node* server = root.FindOrAdd("SOFTWARE", &created)->FindOrAdd("Quandrel", &created);
  server->SetValue("Version", RegistryType::kString, "6.0.1.5");
  root.FindOrAdd("SYSTEM", &created);
  // The lookup in another case must reach the existing SOFTWARE key. The new key is added after
  // Quandrel yet is expected before it, so subkeys are written in an order that ignores case; by
  // plain bytes 'Q' would come before 'a'.
  root.Find("software")->FindOrAdd("alpha", &created);
  // Each key gets its own section followed by an empty line, even when it holds no values, and
  // parents come before their children.
  EXPECT_EQ(WriteHive(root, RegistryHive::kLocalMachine),
            "Windows Registry Editor Version 5.00\n"
            "\n"
            "[HKEY_LOCAL_MACHINE]\n"
            "\n"
            "[HKEY_LOCAL_MACHINE\\SOFTWARE]\n"
            "\n"
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\alpha]\n"
            "\n"
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quandrel]\n"
            "\"Version\"=\"6.0.1.5\"\n"
            "\n"
            "[HKEY_LOCAL_MACHINE\\SYSTEM]\n"
            "\n");
}

TEST(RegistryFormatTest, WrittenFileReadsBackTheSame) {
  Node root;
  bool created;
  Node* key = root.FindOrAdd("Key", &created);
  std::string bytes;
  // Every byte value occurs once, and 256 bytes are long enough to make the hex list run over
  // several lines, so the parser has to join continuations too.
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
  // These are the values that are easy to lose on the way: escapes in the unnamed value, a line
  // break, a character outside the 16-bit range that needs two UTF-16 units, a type number without
  // a name, and NUL bytes inside or at the end of strings.
  const RegistryValue values[] = {
      Value("", RegistryType::kString, "d\\\"efault"),
      Value("s", RegistryType::kString, "line\r\nbreak"),
      Value("e", RegistryType::kExpandString, "%SystemRoot%\\T\xC3\xA4vi \xF0\x9F\x98\x80"),
      Value("m", RegistryType::kMultiString, "one\0zw\xC3\xB6\0three\0"s),
      Value("d", RegistryType::kDword, "\x01\x02\x03\x04"s),
      Value("q", RegistryType::kQword, "\x01\x02\x03\x04\x05\x06\x07\x08"s),
      Value("b", RegistryType::kBinary, bytes),
      Value("x", static_cast<RegistryType>(0x1234), "\x00\x01"s),
      Value("n", RegistryType::kString, "before\0after"s),
      Value("t", RegistryType::kString, "ends in NUL\0"s),
      Value("x2", RegistryType::kExpandString, "%A%\0%B%"s),
  };
  for (const RegistryValue& v : values) key->SetValue(v.name, v.type, v.data);
  std::string file = WriteHive(root, RegistryHive::kCurrentUser);
  Node again;
  std::string error;
  ASSERT_TRUE(ParseHive(file, RegistryHive::kCurrentUser, &again, &error)) << error;
  // The key was created as "Key", so this also shows that lookup ignores case after parsing.
  const Node* read = again.Find("KEY");
  ASSERT_NE(read, nullptr);
  const std::vector<RegistryValue> stored(read->values().begin(), read->values().end());
  ASSERT_EQ(stored.size(), std::size(values));
  // Comparing by index demands that values come back in the order they were set, not just that all
  // of them are present.
  for (size_t i = 0; i < std::size(values); ++i) {
    EXPECT_EQ(stored[i].name, values[i].name);
    EXPECT_EQ(stored[i].type, values[i].type) << values[i].name;
    EXPECT_EQ(stored[i].data, values[i].data) << values[i].name;
  }
  // Writing the parsed tree again must give the same bytes, which also covers details that the
  // comparisons above do not look at.
  EXPECT_EQ(WriteHive(again, RegistryHive::kCurrentUser), file);
}

// Inputs that the fuzzing found: each is read, and what it gives is written
// and read again to the same file.
TEST(RegistryFormatTest, FilesFoundByFuzzingReadBackStable) {
  const std::string cases[] = {
      // A NUL inside a quoted string: written as hex(1), it came back cut at the NUL.
      "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\A]\r\n\"v\"=\"x\0y\"\r\n"s,
  };
  for (const std::string& input : cases) {
    Node root;
    std::string error;
    ASSERT_TRUE(ParseHive(input, RegistryHive::kLocalMachine, &root, &error)) << error;
    const std::string written = WriteHive(root, RegistryHive::kLocalMachine);
    Node again;
    ASSERT_TRUE(ParseHive(written, RegistryHive::kLocalMachine, &again, &error)) << error;
    EXPECT_EQ(WriteHive(again, RegistryHive::kLocalMachine), written);
    // The s suffix makes the expected data three bytes long, so a value cut at the NUL fails here
    // even if both written files agree.
    EXPECT_EQ(again.Find("A")->FindValue("v")->data, "x\0y"s);
  }
}

TEST(RegistryFormatTest, HandEditedFileIsRead) {
  // Each line departs from what WriteHive produces but must still be read: a byte order mark and a
  // comment before the header, the short root name in lower case, blanks around '=', a one-digit
  // DWORD, and a hex list over three lines. A value set to - is removed, and a key with a leading
  // - goes with its values.
  const std::string file =
      "\xEF\xBB\xBF; written by hand\r\n"
      "\r\n"
      "Windows Registry Editor Version 5.00\r\n"
      "\r\n"
      "  ; the server's options\r\n"
      "[hklm\\Software\\Quandrel]   ; trailing comment\r\n"
      "\"Name\" = \"first\"\r\n"
      "\"NAME\"=\"second\"\r\n"
      "\"Count\"=DWORD:A\r\n"
      "\"Raw\"=hex:01, 02 ,\\\r\n"
      "    03,\\\r\n"
      "\t04\r\n"
      "\"Gone\"=dword:1\r\n"
      "\"gone\"=-\r\n"
      "\"Path\"=\"C:\\Program Files\\x\"\r\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\QUANDREL\\Sub]\r\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Old]\r\n"
      "@=\"x\"\r\n"
      "[-HKEY_LOCAL_MACHINE\\software\\old]\r\n";
  Node root;
  std::string error;
  ASSERT_TRUE(ParseHive(file, RegistryHive::kLocalMachine, &root, &error)) << error;
  const Node* software = root.Find("SOFTWARE");
  ASSERT_NE(software, nullptr);
  EXPECT_EQ(software->name, "Software");  // first-written case is kept
  EXPECT_EQ(software->Find("Old"), nullptr);
  const Node* quandrel = software->Find("quandrel");
  ASSERT_NE(quandrel, nullptr);
  EXPECT_NE(quandrel->Find("SUB"), nullptr);
  const std::vector<RegistryValue> stored(quandrel->values().begin(), quandrel->values().end());
  // Four names remain: the two spellings of Name are one value, and Gone was removed by its last
  // line.
  ASSERT_EQ(stored.size(), 4u);
  EXPECT_EQ(stored[0].name, "Name");
  // The second assignment replaces the data in place while the name keeps its first spelling.
  EXPECT_EQ(stored[0].data, "second");
  // The digit A is read as the number 10 and stored as four bytes, lowest first.
  EXPECT_EQ(stored[1].data, "\x0a\x00\x00\x00"s);
  EXPECT_EQ(stored[2].data, "\x01\x02\x03\x04");
  EXPECT_EQ(quandrel->FindValue("GONE"), nullptr);
  // A backslash before a character other than a quote or a backslash is kept as it stands, so this
  // path written without doubled backslashes survives.
  EXPECT_EQ(quandrel->FindValue("path")->data, "C:\\Program Files\\x");
}

TEST(RegistryFormatTest, Utf16FileFromWindowsIsRead) {
  std::string text = "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CLASSES_ROOT\\K\xC3\xA4y]\r\n\"v\"=\"\xE2\x82\xAC\"\r\n";
  std::u16string wide = u"\xFEFF";
  // Converts just the characters in this text. For C3 A4 the low six bits of the second byte are
  // 0x24, and 0xC0 | 0x24 is U+00E4; the remaining three-byte sequence is the euro sign. Other
  // text would need a real decoder.
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      wide.push_back(c);
      ++i;
    } else if (c == 0xC3) {
      wide.push_back(static_cast<char16_t>(0xC0 | (text[i + 1] & 0x3F)));
      i += 2;
    } else {
      wide.push_back(0x20AC);
      i += 3;
    }
  }
  std::string file;
  // The low byte goes first, so the mark at the start becomes FF FE, which tells the parser the
  // encoding and byte order.
  for (char16_t c : wide) {
    file.push_back(static_cast<char>(c & 0xFF));
    file.push_back(static_cast<char>(c >> 8));
  }
  Node root;
  std::string error;
  ASSERT_TRUE(ParseHive(file, RegistryHive::kClassesRoot, &root, &error)) << error;
  const Node* key = root.Find("K\xC3\xA4y");
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->FindValue("v")->data, "\xE2\x82\xAC");
}

TEST(RegistryFormatTest, BadFilesAreRefusedWithTheirLine) {
  const std::string header = "Windows Registry Editor Version 5.00\n";
  struct Case {
    std::string file;
    std::string error;
  } cases[] = {
      {"", "the file has no"},
      {"; only a comment\n\n", "the file has no"},
      {"REGEDIT4\n", "line 1: expected"},
      {header + "\"v\"=\"x\"\n", "line 2: value outside a key"},
      {header + "[HKEY_LOCAL_MACHINE\\A\n", "line 2: key line without ']'"},
      {header + "[HKEY_CURRENT_USER\\A]\n", "line 2: key of another root"},
      {header + "[HKEY_USERS\\A]\n", "line 2: unknown root key"},
      {header + "[HKLM\\A\\\\B]\n", "line 2: invalid key path"},
      {header + "[HKLM" + [] {
         std::string path;
         for (int i = 0; i < 513; ++i) path += "\\k";
         return path;
       }() + "]\n",
       "line 2: key deeper than 512 levels"},
      {header + "[HKLM\\A] x\n", "line 2: text after the key's ']'"},
      {header + "[-HKLM]\n", "line 2: the root key cannot be removed"},
      {header + "[HKLM]\n\"v\"=\"open\n", "line 3: string without closing quote"},
      {header + "[HKLM]\n\"v=\"x\"\n", "line 3: '=' expected"},
      {header + "[HKLM]\n\"v\"=\"x\" y\n", "line 3: text after the string"},
      {header + "[HKLM]\n\"v\"=dword:123456789\n", "line 3: dword needs"},
      {header + "[HKLM]\n\"v\"=dword:xyz\n", "line 3: dword needs"},
      {header + "[HKLM]\n\"v\"=dword:\n", "line 3: dword needs"},
      {header + "[HKLM]\n\"v\"=hex:0g\n", "line 3: bad hex byte list"},
      {header + "[HKLM]\n\"v\"=hex:123\n", "line 3: bad hex byte list"},
      {header + "[HKLM]\n\"v\"=hex(zz):00\n", "line 3: bad hex(type)"},
      {header + "[HKLM]\n\"v\"=hex(2:00\n", "line 3: bad hex(type)"},
      {header + "[HKLM]\n\"v\"=hex 00\n", "line 3: ':' expected"},
      {header + "[HKLM]\n\"v\"=hex:00,\\\n", "line 3: continuation line missing"},
      {header + "[HKLM]\n\"v\"=hex:00,\\", "line 3: continuation line missing"},
      {header + "[HKLM]\n\"v\"=hex:00,\\\n\n01\n", "line 3: continuation line missing"},
      {header + "[HKLM]\n\"v\"=hex:00,\\\n  01,\\\n", "line 4: continuation line missing"},
      {header + "[HKLM]\n\"v\"=qword:1\n", "line 3: unknown value data"},
      {header + "[HKLM]\nv=1\n", "line 3: neither a key"},
  };
  for (const Case& c : cases) {
    Node root;
    std::string error;
    EXPECT_FALSE(ParseHive(c.file, RegistryHive::kLocalMachine, &root, &error)) << c.file;
    // Searching backwards from position 0 can match only at the start, so the expected text is a
    // prefix and the rest of the message may change freely.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.file << " gave: " << error;
  }
}

// The values of a key against a plain list that is searched from the start,
// through many changes: names of every case, values set again in place,
// removed, and set once more at the end; a copy is the same and stands alone.
TEST(RegistryFormatTest, ValuesKeepTheirOrderAndAreFoundByNameThroughManyChanges) {
  Node node;
  std::vector<RegistryValue> plain;
  // The comparison is strcasecmp and not the FoldName of the code under test, so an error in
  // folding cannot hide in both sides.
  auto plain_find = [&](const std::string& name) {
    return std::find_if(plain.begin(), plain.end(),
                        [&](const RegistryValue& v) { return strcasecmp(v.name.c_str(), name.c_str()) == 0; });
  };
  uint32_t seed = 12345;
  // A constant seed makes each run repeat the same steps. The low bits of such a generator have
  // short cycles, so the lowest eight are dropped; otherwise the choice taken modulo 2 would
  // simply alternate.
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
  auto check = [&](const Node& n, int step) {
    ASSERT_EQ(n.values().size(), plain.size()) << "after step " << step;
    size_t i = 0;
    for (const RegistryValue& v : n.values()) {
      ASSERT_EQ(v.name, plain[i].name) << "after step " << step;
      ASSERT_EQ(v.data, plain[i].data) << "after step " << step;
      ++i;
    }
  };
  for (int step = 1; step <= 20000; ++step) {
    std::string name = "Value" + std::to_string(next() % 1500);
    // About half the steps use the folded spelling, so one value is set and removed under two
    // spellings.
    if (next() % 2) name = FoldName(name);
    const std::string data = std::to_string(step);
    if (next() % 10 < 3) {
      // The lookup in the list comes first because it gives the expected result of the removal,
      // and the iterator is then used to erase the entry.
      auto it = plain_find(name);
      EXPECT_EQ(node.RemoveValue(name), it != plain.end()) << name;
      if (it != plain.end()) plain.erase(it);
    } else {
      node.SetValue(name, RegistryType::kString, data);
      auto it = plain_find(name);
      // A new name goes to the end, while a known one changes its data only and keeps its place
      // and spelling. A name removed earlier counts as new.
      if (it == plain.end()) plain.push_back(Value(name, RegistryType::kString, data));
      else it->data = data;
    }
    if (step % 500 == 0) check(node, step);
  }
  // Asks for all possible names in upper case, including those that are absent at the end.
  for (int n = 0; n < 1500; ++n) {
    const std::string name = "VALUE" + std::to_string(n);
    auto it = plain_find(name);
    const RegistryValue* found = node.FindValue(name);
    ASSERT_EQ(found != nullptr, it != plain.end()) << name;
    if (found) {
      EXPECT_EQ(found->data, it->data) << name;
    }
  }
  std::unique_ptr<Node> copy = node.Copy();
  // The list does not get this value, so the copy matches it only if the change to the first node
  // did not reach the copy.
  node.SetValue("Only in the first", RegistryType::kDword, "\1\0\0\0"s);
  check(*copy, 0);
  EXPECT_EQ(copy->FindValue("only in the first"), nullptr);
}

TEST(RegistryFormatTest, KeyPaths) {
  // One backslash at either end is ignored, but an empty name in the middle is refused. A name may
  // have 255 characters and not 256, and a line break is refused because the file format puts each
  // key on one line.
  struct Case {
    std::string path;
    bool ok;
    std::vector<std::string> names;
  } cases[] = {
      {"", true, {}},
      {"\\", true, {}},
      {"SOFTWARE\\Quandrel", true, {"SOFTWARE", "Quandrel"}},
      {"\\SOFTWARE\\Quandrel\\", true, {"SOFTWARE", "Quandrel"}},
      {"A\\\\B", false, {}},
      {"A\nB", false, {}},
      {std::string(255, 'k'), true, {std::string(255, 'k')}},
      {std::string(256, 'k'), false, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> names;
    EXPECT_EQ(SplitKeyPath(c.path, &names), c.ok) << c.path;
    // The names are compared only after success; what a refused path leaves in the vector is not
    // part of the contract.
    if (c.ok) {
      EXPECT_EQ(names, c.names) << c.path;
    }
  }
}

}  // namespace
}  // namespace compat::registry_format
