#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>

#include "dialogs/common/string_table.h"

// Generated from tests/fixtures/first_strings.tsv and second_strings.tsv.
extern const TStringTable halcyra_forms_tests_string_table;

namespace {

std::string Text(uint32_t id) { return Utf16ToUtf8(LookUpString(halcyra_forms_tests_string_table, id)); }

TEST(StringTable, TwoFilesMergeIntoOneSortedTable) {
  const TStringTable& table = halcyra_forms_tests_string_table;
  ASSERT_EQ(table.Count, 6u);
  for (uint32_t i = 1; i < table.Count; ++i) EXPECT_LT(table.Entries[i - 1].Id, table.Entries[i].Id);
  EXPECT_EQ(Text(900), "First");
  EXPECT_EQ(Text(950), "Second file");  // the file has CR LF line ends
  EXPECT_EQ(Text(0), "Id zero");
  EXPECT_EQ(Text(4294967295u), "Highest id");
}

TEST(StringTable, EscapesAndCharactersBeyondAscii) {
  EXPECT_EQ(Text(1000), "A\nB");
  EXPECT_EQ(Text(1500), "Tab\there and a backslash \\ and \xc3\xa4 \xe2\x82\xac \xf0\x9f\x98\x80");
  EXPECT_EQ(LookUpString(halcyra_forms_tests_string_table, 1500).size(), 37u);  // the emoji takes two units
}

TEST(StringTable, UnknownIdsGiveTheEmptyText) {
  for (uint32_t id : {1u, 899u, 901u, 1001u, 4294967294u}) EXPECT_EQ(Text(id), "") << id;
  const TStringTable empty{nullptr, 0};
  EXPECT_TRUE(LookUpString(empty, 900).empty());
}

TEST(Utf16, MalformedInputBecomesReplacementCharacters) {
  struct Case {
    std::string utf8;
    std::u16string utf16;
  };
  const Case cases[] = {
      {"abc", u"abc"},
      {"\xc3\xa4", u"\u00e4"},
      {"\xf0\x9f\x98\x80", u"\U0001F600"},
      {"\xc3", u"\uFFFD"},                     // cut sequence
      {"\xc0\xaf", u"\uFFFD\uFFFD"},           // overlong
      {"\xed\xa0\x80", u"\uFFFD\uFFFD\uFFFD"}, // a surrogate in UTF-8
      {"\xff" "a", u"\uFFFD" "a"},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16) << c.utf8;
  EXPECT_EQ(Utf16ToUtf8(u"\xD800x"), "\xef\xbf\xbdx");  // lone high surrogate
  EXPECT_EQ(Utf16ToUtf8(u"\U0001F600\u00e4"), "\xf0\x9f\x98\x80\xc3\xa4");
}

}  // namespace

namespace {

TEST(FormatText, ArgumentsFillTheMarkersInOrderAndAreNeverFormats) {
  EXPECT_EQ(FormatText("Are you sure you want to remove %s?", {"Cam 1"}), "Are you sure you want to remove Cam 1?");
  EXPECT_EQ(FormatText("Client %s / Interface %s: %s", {"Io1", "TaviCom", "%s%d"}), "Client Io1 / Interface TaviCom: %s%d");
  EXPECT_EQ(FormatText("%d%% of %s", {"50"}), "50% of %s");
  EXPECT_EQ(FormatText("100%", {}), "100%");
  EXPECT_EQ(FormatText("%x and %s", {"y"}), "%x and y");
}

}  // namespace

namespace {

const void* BaseOf(const void* address) {
  Dl_info info{};
  return dladdr(address, &info) != 0 ? info.dli_fbase : nullptr;
}

TEST(ExportedStringTable, TheProgramReadsItsOwnTable) {
  const TStringTable own = ModuleStringTable(nullptr);
  EXPECT_EQ(own.Entries, halcyra_forms_tests_string_table.Entries);
  EXPECT_EQ(own.Count, 6u);
  EXPECT_EQ(LoadStringW(nullptr, 1000), u"A\nB");
  // Any address inside the program names it as well.
  EXPECT_EQ(LoadStringW(reinterpret_cast<const void*>(&BaseOf), 900), u"First");
  EXPECT_EQ(LoadStringW(BaseOf(reinterpret_cast<const void*>(&BaseOf)), 4294967295u), u"Highest id");
  for (uint32_t id : {1u, 901u, 4242u}) EXPECT_EQ(LoadStringW(nullptr, id), u"") << id;
}

TEST(ExportedStringTable, ALibraryGivesItsOwnTableAndNeverOneOfALibraryItUses) {
  // The user library links the probe library, whose table a symbol search
  // through the user library's handle would find.
  void* user = dlopen(HALCYRA_STRING_TABLE_PROBE_USER, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(user, nullptr) << dlerror();
  void* probe = dlopen(HALCYRA_STRING_TABLE_PROBE, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  ASSERT_NE(probe, nullptr) << dlerror();
  const void* count = dlsym(probe, kStringTableCountSymbol);
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(*static_cast<const uint32_t*>(count), 6u);
  const void* probeBase = BaseOf(count);
  EXPECT_NE(probeBase, BaseOf(reinterpret_cast<const void*>(&BaseOf)));
  EXPECT_EQ(ModuleStringTable(probeBase).Count, 6u);
  EXPECT_EQ(LoadStringW(probeBase, 950), u"Second file");
  EXPECT_EQ(LoadStringW(count, 0), u"Id zero");
  EXPECT_EQ(LoadStringW(probeBase, 951), u"");

  const void* userBase = BaseOf(dlsym(user, "string_table_user_count"));
  ASSERT_NE(userBase, nullptr);
  EXPECT_EQ(ModuleStringTable(userBase).Count, 0u);
  EXPECT_EQ(LoadStringW(userBase, 900), u"");
  // A system library has none either.
  EXPECT_EQ(LoadStringW(reinterpret_cast<const void*>(&strlen), 900), u"");
  dlclose(probe);
  dlclose(user);
}

}  // namespace
