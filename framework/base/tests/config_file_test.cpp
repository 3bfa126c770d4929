#include <cstdio>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "framework/base/config_file.h"
#include "framework/base/text_convert.h"

namespace Zantor {
namespace {

class ConfigFileTest : public ::testing::Test {
 protected:
  ConfigurationFile::Ptr Read(const std::string& text) {
    std::ofstream(path_, std::ios::binary) << text;
    return ConfigurationFile::Ptr(new ConfigurationFile(Utf8ToWide(path_)));
  }
  void TearDown() override { std::remove(path_.c_str()); }

  std::string path_ = ::testing::TempDir() + "config_file_test_" + std::to_string(::getpid()) + ".settings";
};

TEST_F(ConfigFileTest, SettingsValuesAndComments) {
  ConfigurationFile::Ptr file = Read(
      "Lost = 1\n"
      "S\n"
      "Key = a/b\r\n"
      "Quoted = \"x\" // note\n"
      "P = \"a/b\"\n"
      "Single = 'it''s'\n"
      "Open = \"rest / of it\n"
      "Empty =\n"
      "X = 1\n"
      "X = 2\n"
      "na/me = v\n"
      "Wide = \xC3\xA9t\xC3\xA9\n"
      "Last = end");
  struct Case {
    const char16_t* path;
    int found;
    const char16_t* value;
  };
  const Case cases[] = {
      {u"S\\Key", 1, u"a"},       {u"S\\Quoted", 1, u"x"},   {u"S\\P", 1, u"a/b"},
      {u"S\\Single", 1, u"it"},   {u"S\\Open", 1, u"rest / of it"},
      {u"S\\Empty", 1, u""},      {u"S\\X", 1, u"1"},        {u"S\\na/me", 1, u"v"},
      {u"S\\Wide", 1, u"\u00e9t\u00e9"},  {u"S\\Last", 1, u"end"}, {u"S\\Lost", 0, u""},
      {u"Lost", 0, u""},          {u"S\\key", 0, u""},
  };
  for (const Case& c : cases) {
    const ConfigValue value = file->GetValue(c.path);
    EXPECT_EQ(value.found, c.found) << WideToUtf8(c.path);
    EXPECT_EQ(value.value, c.value) << WideToUtf8(c.path);
  }
  EXPECT_EQ(file->GetValue(u"S\\Key").name, u"Key");
}

TEST_F(ConfigFileTest, SectionNesting) {
  ConfigurationFile::Ptr file = Read(
      "A\n"
      " B\n"
      " C\n"
      "v = c\n"
      "D\n"
      "v = d\n"
      "..Sub\n"
      "w = s\n"
      "  // only a comment\n"
      "   \t\n"
      "Internals\n"
      "  System\n"
      "    LowFragmentationHeap = 0 // off\n"
      "D\n"
      "v = second\n"
      "u = u\n");
  EXPECT_EQ(file->GetValue(u"A\\C\\v").value, u"c");
  EXPECT_EQ(file->GetValue(u"A\\B\\v").found, 0);
  EXPECT_EQ(file->GetValue(u"D\\v").value, u"d");
  EXPECT_EQ(file->GetValue(u"D\\..Sub\\w").value, u"s");
  EXPECT_EQ(file->GetValue(u"D\\u").value, u"u");  // both places of D collect in one holder
  EXPECT_EQ(file->GetValue(u"Internals\\System\\LowFragmentationHeap").value, u"0");
  EXPECT_TRUE(file->FindSection(u"A\\B"));
  EXPECT_FALSE(file->FindSection(u"B"));
}

TEST_F(ConfigFileTest, MissingFileAndDefaultName) {
  ConfigurationFile::Ptr empty = Read("Other\nx = 1\n");
  const ConfigValue value = empty->GetValue(u"Internals\\System\\LowFragmentationHeap");
  EXPECT_EQ(value.found, 0);
  EXPECT_TRUE(value.value.empty());
  ConfigurationFile::Ptr missing(new ConfigurationFile(u"/nonexistent/none.settings"));
  EXPECT_EQ(missing->GetValue(u"Other\\x").found, 0);
  EXPECT_EQ(GetConfigValue(u"Internals\\System\\LowFragmentationHeap").found, 0);
  const std::u16string name = ConfigurationFile::DefaultPath();
  EXPECT_EQ(name.substr(name.size() - 24), u"framework_tests.settings");
  EXPECT_EQ(Text::TrimW(std::u16string(u"\x01 a b\x20\x1f", 7)), u"a b");
  EXPECT_EQ(Text::TrimW(std::u16string(u"\0a", 2)), std::u16string(u"\0a", 2));
}

}  // namespace
}  // namespace Zantor
