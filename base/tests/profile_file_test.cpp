#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/profile_file.h"
#include "compat/tests/temp_dir.h"

namespace {

using Names = std::vector<std::string>;

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

TEST(ProfileFile, ReadsByTheProfileRules) {
  TProfileFile file;
  file.Parse(
      "top=before any section\r\n"
      "[ Door ]\r\n"
      "  Name  =  front door  \r\n"
      "; Name=comment\r\n"
      "quoted = \"  kept blanks  \"\r\n"
      "half=\"open\n"
      "NAME=second\n"
      "no equals sign\n"
      "\n"
      "[gate]\n"
      "x=1=2\n"
      "[DOOR]\n"
      "late=only in the repeated section\n");
  EXPECT_EQ(file.SectionNames(), (Names{"Door", "gate"}));
  EXPECT_EQ(file.ReadString("door", "name", "?"), "front door") << "the first occurrence wins";
  EXPECT_EQ(file.ReadString("Door", "quoted", "?"), "  kept blanks  ");
  EXPECT_EQ(file.ReadString("Door", "half", "?"), "\"open");
  EXPECT_EQ(file.ReadString("GATE", "X", "?"), "1=2");
  EXPECT_EQ(file.ReadString("Door", "late", "?"), "?") << "keys of a repeated section are not seen";
  EXPECT_EQ(file.ReadString("Door", "no equals sign", "?"), "?");
  EXPECT_EQ(file.ReadString("Door", "top", "?"), "?");
  EXPECT_EQ(file.ReadString("none", "x", "fallback"), "fallback");
  EXPECT_FALSE(file.Value("Door", "; Name").has_value());
}

TEST(ProfileFile, WritingKeepsTheOtherLines) {
  compat::testing::TempDir dir;
  const std::string path = dir / "traces.ini";
  WriteFile(path,
            "; the traces\n"
            "[A]\n"
            "one=1\n"
            "Two = 2\n"
            "\n"
            "[B]\n"
            "x=y\n");
  TProfileFile file(path);
  file.WriteString("a", "TWO", "zwei");   // in place, the key's own spelling kept
  file.WriteString("A", "three", "3");    // at the end of its section, before the blank line
  file.WriteString("C", "new", "value");  // a new section at the end
  file.Flush();
  EXPECT_EQ(FileText(path),
            "; the traces\r\n"
            "[A]\r\n"
            "one=1\r\n"
            "Two=zwei\r\n"
            "three=3\r\n"
            "\r\n"
            "[B]\r\n"
            "x=y\r\n"
            "[C]\r\n"
            "new=value\r\n");
}

TEST(ProfileFile, ErasingASectionTakesItsKeysAndEveryRepeat) {
  TProfileFile file;
  file.Parse("; head\n[A]\na=1\n[B]\nb=2\n[a]\nc=3\n");
  file.EraseSection("A");
  EXPECT_EQ(file.Text(), "; head\r\n[B]\r\nb=2\r\n");
  EXPECT_EQ(file.SectionNames(), (Names{"B"}));
  file.EraseSection("missing");
  EXPECT_EQ(file.Text(), "; head\r\n[B]\r\nb=2\r\n");
}

TEST(ProfileFile, MissingFileIsEmptyAndAnUnreadableOneThrows) {
  compat::testing::TempDir dir;
  TProfileFile missing(dir / "none.ini");
  EXPECT_TRUE(missing.SectionNames().empty());
  missing.WriteString("S", "k", "v");
  missing.Flush();
  EXPECT_EQ(FileText(dir / "none.ini"), "[S]\r\nk=v\r\n");
  EXPECT_THROW(TProfileFile{dir.path()}, std::runtime_error) << "a folder is no file";
  TProfileFile nowhere(dir / "no folder/x.ini");
  EXPECT_THROW(nowhere.Flush(), std::runtime_error);
}

}  // namespace
