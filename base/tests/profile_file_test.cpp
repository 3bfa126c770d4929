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

TEST(ProfileFile, LookupsFollowWritesAndErases) {
  TProfileFile file;
  file.Parse("[A]\nk=1\n\n\n[B]\n[a]\nk=repeat\n");
  file.WriteString("a", "second", "2");
  EXPECT_EQ(file.Text(), "[A]\r\nk=1\r\nsecond=2\r\n\r\n\r\n[B]\r\n[a]\r\nk=repeat\r\n");
  file.WriteString("b", "x", "y");  // an empty section takes its first key at its start
  EXPECT_EQ(file.ReadString("B", "X", "?"), "y");
  file.EraseSection("A");
  EXPECT_EQ(file.ReadString("a", "k", "?"), "?") << "every section of the name went";
  file.WriteString("A", "k", "new");
  EXPECT_EQ(file.Text(), "[B]\r\nx=y\r\n[A]\r\nk=new\r\n");
  EXPECT_EQ(file.SectionNames(), (Names{"B", "A"}));
  // Rewriting a whole file the way a save does: every section erased, then written anew.
  for (int round = 0; round < 2; ++round) {
    for (const std::string& name : file.SectionNames()) file.EraseSection(name);
    for (int s = 0; s < 300; ++s)
      for (int k = 1; k <= 3; ++k) file.WriteString("S" + std::to_string(s), "Key" + std::to_string(k), std::to_string(s * k));
  }
  EXPECT_EQ(file.SectionNames().size(), 300u);
  EXPECT_EQ(file.ReadString("s299", "KEY3", "?"), "897");
  TProfileFile again;
  again.Parse(file.Text());
  EXPECT_EQ(again.Text(), file.Text());
}

TEST(ProfileFile, ALargeSectionIsLookedUpByTheSameRules) {
  std::string text = "[Big]\n; comment=not a key\n";
  for (int k = 1; k <= 50; ++k) text += "Key" + std::to_string(k) + " = " + std::to_string(k) + "\n";
  text += "KEY7=repeat\n\n\n[Next]\nx=1\n";
  TProfileFile file;
  file.Parse(text);
  EXPECT_EQ(file.ReadString("big", "key7", "?"), "7") << "the first occurrence wins";
  EXPECT_EQ(file.ReadString("Big", "; comment", "?"), "?");
  file.WriteString("BIG", "key50", "fifty");
  file.WriteString("Big", "Key51", "51");
  EXPECT_EQ(file.ReadString("Big", "KEY51", "?"), "51");
  EXPECT_EQ(file.ReadString("Big", "Key50", "?"), "fifty");
  const std::string written = file.Text();
  EXPECT_NE(written.find("Key50=fifty\r\nKEY7=repeat\r\nKey51=51\r\n\r\n\r\n[Next]"), std::string::npos) << written;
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
