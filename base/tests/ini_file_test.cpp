#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/ini_file.h"

namespace {

TEST(IniFile, NamesIgnoreCaseAndBlanksAreTrimmed) {
  TIniFile file;
  file.Parse("; comment\n[ First ]\n  Name =  One  \nKEY=a=b\n[second]\nx=1\n[FIRST]\nkey = again\n");
  EXPECT_EQ(file.Sections(), (std::vector<std::string>{"First", "second"}));
  EXPECT_EQ(file.Value("first", "name").value_or("?"), "One");
  EXPECT_EQ(file.Value("First", "Key").value_or("?"), "again") << "a later value of the same key wins";
  EXPECT_FALSE(file.Value("second", "y").has_value());
  EXPECT_FALSE(file.Value("third", "x").has_value());
}

}  // namespace
