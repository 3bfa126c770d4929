/*
 * Checks the XML and text forms of a registry tree, mostly as strings built in memory. Small trees
 * are compared with the complete expected output, while awkward names and values are checked by
 * searching for fragments. xmllint serves as an independent judge of whether the XML is well
 * formed, so it has to be installed where these tests run.
 */
#include "setup/toolkit/registry/registry_export.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "setupmodel/registry.h"

namespace {

// Whether xmllint takes the document as well formed.
bool WellFormed(const std::string& xml, const std::string& tag) {
  // The tag and the process id keep documents of different tests and processes apart.
  const std::string path = testing::TempDir() + "export_" + tag + "_" + std::to_string(getpid()) + ".xml";
  {
    // The block closes the stream, so xmllint reads the complete document.
    std::ofstream out(path, std::ios::binary);
    out << xml;
  }
  // A missing xmllint also gives a nonzero status, so it looks the same as a malformed document.
  const int status = std::system(("xmllint --noout '" + path + "' 2>/dev/null").c_str());
  std::remove(path.c_str());
  return status == 0;
}

}  // namespace

TEST(RegistryExport, XmlOfAKeyWithACaption) {
  TQsmRegistry tree("Halcyra Parameters");
  tree.Root().OpenKey("Alarm 1", true)->WriteString("@", "Door");
  const std::string xml = XmlExportOf(tree.Root());
  // Blanks drop out of the element names, the value "@" is written as Caption, and lines end in CR
  // LF with three blanks of indent for each level.
  EXPECT_EQ(xml,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
            "<HalcyraParameters>\r\n"
            "   <Alarm1>\r\n"
            "      <Caption>Door</Caption>\r\n"
            "   </Alarm1>\r\n"
            "</HalcyraParameters>\r\n");
  EXPECT_TRUE(WellFormed(xml, "caption"));

  const std::string path = testing::TempDir() + "export_file_" + std::to_string(getpid()) + ".xml";
  ExportXml(tree, path);
  std::ifstream in(path, std::ios::binary);
  std::stringstream written;
  written << in.rdbuf();
  // The file must hold the same bytes as the string form, hence the binary read.
  EXPECT_EQ(written.str(), xml);
  std::remove(path.c_str());
}

// Names that begin with a nonzero number get "E-" in front, so "007" becomes "E-007", while "0"
// becomes "_0". Blanks and slashes are dropped; "<", "&" and ":" turn into underscores.
TEST(RegistryExport, ElementNamesOfKeys) {
  const std::pair<const char*, const char*> cases[] = {
      {"Halcyra Parameters", "HalcyraParameters"}, {"12", "E-12"}, {"007", "E-007"}, {"-5", "E--5"},
      {"0", "_0"}, {"", "root"}, {"a/b c", "abc"}, {"3 x", "E-3x"}, {"a<b&c", "a_b_c"}, {"x:y", "x_y"},
      {"@", "_"}, {".net", "_.net"},
  };
  for (const auto& [name, element] : cases) EXPECT_EQ(XmlKeyElementName(name), element) << name;
}

// Values follow other rules than keys: "12" becomes "_12" and not "E-12", and four names made of
// "@" signs have fixed words. "@x" is not one of them and only has its sign replaced.
TEST(RegistryExport, ElementNamesOfValues) {
  const std::pair<const char*, const char*> cases[] = {
      {"@", "Caption"}, {"@!", "TimeOut"}, {"@@", "ActionCode"}, {"@@@", "ActionName"}, {"@x", "_x"},
      {".net path", "_netpath"}, {"Video Inputs", "VideoInputs"}, {"a/b", "ab"}, {"12", "_12"}, {"-5", "_-5"},
      {"", "_"}, {"a<b", "a_b"},
  };
  for (const auto& [name, element] : cases) EXPECT_EQ(XmlValueElementName(name), element) << name;
}

TEST(RegistryExport, EveryExportIsWellFormed) {
  TQsmRegistry tree("Halcyra Parameters");
  TQsmRegNode& root = tree.Root();
  // The names cover leading digits, markup characters, a two-byte UTF-8 letter and bytes that are
  // not valid UTF-8.
  for (const char* name : {"12", "007", "-5", "0", "", "a<b", "x&y", "\xC3\xA4nderung", "\xFF\xFE"})
    root.OpenKey(name, true)->WriteString("v", "1 < 2 & 3 > 2");
  TQsmRegNode* values = root.OpenKey("Values", true);
  values->WriteString("<tag>", "line\r\nbreak\x01\xFF");
  values->WriteString("1st", "first");
  values->WriteChar("byte", static_cast<int8_t>(0xC8));
  values->WriteInt64("qword", -1);
  values->WriteBool("flag", false);
  // The length is passed because the block starts with a zero byte; both bytes appear as hex
  // digits, "00AB".
  values->WriteBytes("block", "\x00\xAB", 2);
  TQsmSystemTime moment;
  moment.Year = 2023;
  moment.Month = 12;
  moment.Day = 31;
  moment.Hour = 23;
  moment.Minute = 59;
  moment.Second = 58;
  moment.Millisecond = 7;
  TQsmNativeDateTime stamp;
  ASSERT_TRUE(BrokenDownToTimeStamp(moment, stamp));
  values->WriteDateTime("when", stamp);
  const std::string xml = XmlExportOf(root);
  EXPECT_TRUE(WellFormed(xml, "names")) << xml;
  EXPECT_NE(xml.find("<_1st>first</_1st>"), std::string::npos);
  EXPECT_NE(xml.find("<E-12>"), std::string::npos);
  EXPECT_NE(xml.find("<v>1 &lt; 2 &amp; 3 &gt; 2</v>"), std::string::npos);
  EXPECT_NE(xml.find("<byte>-56</byte>"), std::string::npos);
  EXPECT_NE(xml.find("<qword>-1</qword>"), std::string::npos);
  EXPECT_NE(xml.find("<block>00AB</block>"), std::string::npos);
  EXPECT_NE(xml.find("<when>2023-12-31 23:59:58.007</when>"), std::string::npos);
  EXPECT_NE(xml.find("<_tag_>line&#13;&#10;break?\?</_tag_>"), std::string::npos);
}

TEST(RegistryExport, TextFormKeepsNamesAndEndsValuesWithTwoBlanks) {
  TQsmRegistry tree("Halcyra Parameters");
  TQsmRegNode* inputs = tree.Root().OpenKey("Video Inputs", true);
  inputs->WriteString("@", "Door");
  inputs->WriteInt("Count", 3);
  inputs->OpenKey("", true);
  tree.Root().WriteBool("Flag", true);
  tree.Root().WriteString("Two\nlines", "a\nb");
  // Subkeys come before values, even the one created last. A bare line feed turns into CR LF in
  // names as well as in texts.
  EXPECT_EQ(TextExportOf(tree.Root()),
            "Halcyra Parameters\r\n"
            "   Video Inputs\r\n"
            "      root\r\n"
            "      @: Door  \r\n"
            "      Count: 3  \r\n"
            "   Flag: True  \r\n"
            "   Two\r\nlines: a\r\nb  \r\n");
}

TEST(RegistryExport, LongTextsAndBlocksAreCut) {
  TQsmRegistry tree("r");
  tree.Root().WriteString("s", std::string(1500, 'a'));
  const std::string block(600, '\x11');
  tree.Root().WriteBytes("b", block.data(), block.size());
  const std::string text = TextExportOf(tree.Root());
  // The closing blanks and line end are part of the search, so a text cut later than 1023
  // characters would not match.
  EXPECT_NE(text.find("   s: " + std::string(1023, 'a') + "  \r\n"), std::string::npos);
  // The block of 600 is cut to 511 bytes, each written as the two digits "11", which gives 1022
  // ones.
  EXPECT_NE(text.find("   b: " + std::string(511 * 2, '1') + "  \r\n"), std::string::npos);
}
