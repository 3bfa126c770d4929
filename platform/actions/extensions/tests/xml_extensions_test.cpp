// Extension files: what a document adds to a catalogue, and which files of a
// folder are read.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/actions/extensions/xml_extensions.h"

using namespace PlxPLC;

namespace {

// A catalogue with one built-in class and action, as the library has them.
class XmlExtension : public ::testing::Test {
 protected:
  // The class goes in first because the action looks it up by code 3. ZoomIn takes the first
  // internal index, so an action added by a file starts at 1.
  void SetUp() override {
    catalogue_.AddActionClass(TPlxActionClassRef(new TPlxActionClassInternalInfo(u"CameraControl", 3, 5, 0)));
    TPlxActionRef zoom(new TPlxActionInternalInfo(u"ZoomIn", 1107, 5, 0));
    zoom->SetActionClass(catalogue_.FindActionClass(3).Get());
    catalogue_.AddAction(zoom);
  }

  // The reference stays valid after `entry` is gone because the catalogue holds the action too.
  // EXPECT is used since a gtest ASSERT cannot stand in a function that returns a value; at() then
  // throws on a bad index instead of reading past the end.
  const TPlxParameterInternalInfo& Parameter(std::u16string_view action, size_t index) {
    const TPlxActionRef entry = catalogue_.FindAction(action);
    EXPECT_TRUE(entry);
    EXPECT_LT(index, entry->Parameters().size());
    return entry->Parameters().at(index);
  }

  TPlxActionCatalogue catalogue_;
};

// Covers the links between entries: a parameter typed by the file's own enumeration, an action
// naming its class by name or by code, and two actions that collide with the built-in ZoomIn, one
// by name and one by code 1107.
constexpr char kTestFile[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<PLC>
  <enums>
    <enum name="TestEnum" code="5">
      <values><value name="A" value="0"/><value name="B" value="1" text="Bee"/></values>
    </enum>
  </enums>
  <actionclasses>
    <actionclass name="TestClass" code="30"><plain>Test class</plain></actionclass>
  </actionclasses>
  <actions>
    <action name="TestAction" code="5001" class="TestClass">
      <plain>Test action</plain><description>Does the test</description>
      <parameters>
        <parameter name="Level" type="testenum"/>
        <parameter name="Temp" type="double" view="VideoInput" dbfield="Int32_A|String_B" priority="7"/>
        <parameter name="Flag" dbfield="Int32_A|Bogus" type="Int32"/>
      </parameters>
    </action>
    <action name="ZoomIn" code="4444" class="3"/>
    <action name="TakeOver" code="1107" class="3"/>
  </actions>
</PLC>)";

TEST_F(XmlExtension, TheDeclaredEntriesJoinTheCatalogue) {
  ReadXMLExtension(kTestFile, catalogue_);

  const TPlxActionRef action = catalogue_.FindAction(u"testaction");
  ASSERT_TRUE(action);
  EXPECT_EQ(action->Code(), 5001);
  ASSERT_TRUE(action->ActionClass());
  EXPECT_EQ(action->ActionClass()->Code(), 30);
  // The file gives no priority for this action, so 5 is the default.
  EXPECT_EQ(action->Priority(), 5);
  EXPECT_EQ(action->InternalIndex(), 1);
  ASSERT_EQ(action->Parameters().size(), 3u);

  const TPlxParameterInternalInfo& level = Parameter(u"TestAction", 0);
  EXPECT_EQ(level.NameW(), u"Level");
  // A parameter typed by an enumeration is stored as Int32 (2) plus the enumeration's type, 0x1000
  // + code 5 = 0x1005. The type name is found although its case differs from the declaration.
  EXPECT_EQ(level.ValueType(), 2);
  EXPECT_EQ(level.EnumType(), 0x1005);
  const TPlxParameterInternalInfo& temp = Parameter(u"TestAction", 1);
  EXPECT_EQ(temp.ValueType(), 4);
  EXPECT_EQ(temp.Domain(), 4);
  // The named fields are combined bit by bit: 0x1 for Int32_A and 0x200 for String_B.
  EXPECT_EQ(temp.EventFields(), 0x201);
  EXPECT_EQ(temp.PriorityLevel(), 7);
  // A single unknown part drops the whole mask; the valid Int32_A does not survive as 1.
  EXPECT_EQ(Parameter(u"TestAction", 2).EventFields(), 0) << "one of the two parts is no field";

  EXPECT_EQ(catalogue_.FindEnumType(u"testenum"), 0x1005);
  const TPlxEnumRef b = catalogue_.FindEnumValue(0x1005, 1);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->NameW(), u"B");
  // Zero is a valid enumeration value, whereas an action or class with code 0 is refused.
  EXPECT_TRUE(catalogue_.FindEnumValue(0x1005, 0));

  // A known name is ignored; a new name with a known code takes the code over.
  EXPECT_EQ(catalogue_.FindAction(u"ZoomIn")->Code(), 1107);
  EXPECT_EQ(catalogue_.FindActionByCode(1107)->NameW(), u"TakeOver");
  // The second ZoomIn was ignored as a whole, so its code was not registered either.
  EXPECT_FALSE(catalogue_.FindActionByCode(4444));
  EXPECT_EQ(catalogue_.FindActionClassByName(u"testclass")->Code(), 30);
}

TEST_F(XmlExtension, TextsGoIntoBothSlotsAndDefaultToTheName) {
  ReadXMLExtension(kTestFile, catalogue_);
  const TPlxActionRef action = catalogue_.FindAction(u"TestAction");
  const TPlxActionClassRef action_class = catalogue_.FindActionClass(30);
  const TPlxEnumRef bee = catalogue_.FindEnumValue(0x1005, 1);
  const TPlxEnumRef a = catalogue_.FindEnumValue(0x1005, 0);
  // The switch is shared by the whole process and picks the text slot that is read; the same text
  // must appear both ways.
  for (bool native : {true, false}) {
    SetNativeTranslation(native);
    EXPECT_EQ(action->DisplayNameW(), u"Test action");
    EXPECT_EQ(action_class->DisplayNameW(), u"Test class");
    EXPECT_EQ(bee->DisplayNameW(), u"Bee");
    EXPECT_EQ(a->DisplayNameW(), u"A");
    EXPECT_EQ(Parameter(u"TestAction", 0).DisplayNameW(), u"Level");
  }
  // Leaves the switch on for what runs afterwards.
  SetNativeTranslation(true);
  EXPECT_EQ(action->DescriptionW(), u"Does the test");
  // A missing description falls back to the name "TestClass", not to the display text "Test
  // class".
  EXPECT_EQ(action_class->DescriptionW(), u"TestClass");
  EXPECT_EQ(Parameter(u"TestAction", 1).DescriptionW(), u"Temp");
}

TEST_F(XmlExtension, TypeViewAndFieldNames) {
  struct Case {
    const char* attributes;
    int32_t type, domain, mask;
  };
  // Type names have several spellings, and an unknown one, here also "DataSet", falls back to 2
  // like Int32. An unknown or empty view gives domain 0. Field names are joined by '|': three
  // known ones set three bits, 0x80000 + 0x10000 + 0x8000 = 0x98000, while the empty part in
  // "Int32_A|" voids the mask.
  const Case cases[] = {
      {R"(type="Boolean")", 1, 0, 0},
      {R"(type="NUMERIC64BIT")", 3, 0, 0},
      {R"(type="__int64")", 3, 0, 0},
      {R"(type="NumericFloat")", 4, 0, 0},
      {R"(type="string")", 5, 0, 0},
      {R"(type="TZantorDateTime")", 6, 0, 0},
      {R"(type="guid")", 7, 0, 0},
      {R"(type="TEventTypeID")", 8, 0, 0},
      {R"(type="TMediaChannelID")", 9, 0, 0},
      {R"(type="TResourceID")", 10, 0, 0},
      {R"(type="TPlcRect")", 11, 0, 0},
      {R"(type="DataSet")", 2, 0, 0},
      {R"(type="nonsense" view="zarivedparameterset")", 2, 19, 0},
      {R"(type="Int32" view="NoSuchView" dbfield="Int32_A")", 2, 0, 1},
      {R"(type="Int32" view="" dbfield="windowsuser|FirstUser|Time_B")", 2, 0, 0x98000},
      {R"(type="Int32" dbfield="Int32_A|")", 2, 0, 0},
      {R"(type="Int32" dbfield="None")", 2, 0, 0},
      {R"(type="Int32" dbfield="Bogus")", 2, 0, 0},
  };
  // The class is given by code, and the list is called "params", which is read like "parameters".
  std::string file = "<PLC><actions><action name=\"Probe\" code=\"7000\" class=\"3\"><params>";
  int n = 0;
  // One parameter per case, in order, so the index of a case is also the index of its parameter
  // below.
  for (const Case& c : cases) file += "<parameter name=\"P" + std::to_string(n++) + "\" " + c.attributes + "/>";
  file += "</params></action></actions></PLC>";
  ReadXMLExtension(file, catalogue_);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const TPlxParameterInternalInfo& parameter = Parameter(u"Probe", i);
    EXPECT_EQ(parameter.ValueType(), cases[i].type) << cases[i].attributes;
    EXPECT_EQ(parameter.Domain(), cases[i].domain) << cases[i].attributes;
    EXPECT_EQ(parameter.EventFields(), cases[i].mask) << cases[i].attributes;
    EXPECT_EQ(parameter.EnumType(), 0) << cases[i].attributes;
  }
}

TEST_F(XmlExtension, OnlyQualifyingEntriesAreAdded) {
  // Each entry lacks or bends one thing: the name, the code, the class or the type. The lower-case
  // root and the mixed case of the elements show that element names are matched without regard to
  // case.
  ReadXMLExtension(R"(<plc>
    <enums>
      <enum name="NoValues" code="6"/>
      <enum name="EmptyValues" code="7"><values><value name="" value="1"/><value name="X"/></values></enum>
      <enum code="8"><values><value name="Y" value="1"/></values></enum>
      <ENUM><name>ChildName</name><values/></ENUM>
    </enums>
    <actionclasses>
      <actionclass name="ZeroCode" code="0"/>
      <actionclass name="NoCode"/>
      <ActionClass code="31" priority="9x" flags="abc"><name>Named</name></ActionClass>
    </actionclasses>
    <actions>
      <action name="NoClass" code="6001"/>
      <action name="ZeroCode" code="0" class="3"/>
      <action name="UnknownClass" code=" +6002" class="nosuchclass"/>
      <Action code="6003" class="named" priority="-2"><name>ByChild</name>
        <params><parameter name="Kept" type="Bool"/></params>
        <parameters><parameter name="Used" type="Bool"/><parameter name="NoType"/><parameter name="" type="Bool"/></parameters>
      </Action>
    </actions>
  </plc>)",
                   catalogue_);
  EXPECT_EQ(catalogue_.FindEnumType(u"novalues"), 0) << "no values child";
  EXPECT_EQ(catalogue_.FindEnumType(u"emptyvalues"), 0x1007) << "registered without a qualifying value";
  // One value has an empty name, one has no value, and Y belongs to an enumeration without a name,
  // so none is left.
  EXPECT_EQ(catalogue_.EnumValues().size(), 0u);
  EXPECT_EQ(catalogue_.FindEnumType(u"childname"), 0) << "no code";

  EXPECT_FALSE(catalogue_.FindActionClassByName(u"ZeroCode"));
  EXPECT_FALSE(catalogue_.FindActionClassByName(u"NoCode"));
  const TPlxActionClassRef named = catalogue_.FindActionClassByName(u"Named");
  ASSERT_TRUE(named);
  // Numbers are read up to the first character that does not fit: "9x" gives 9, and "abc" gives 0.
  EXPECT_EQ(named->Priority(), 9);
  EXPECT_EQ(named->Flags(), 0);

  // An action without a class attribute is dropped, but one whose class is unknown is kept without
  // a class, as UnknownClass shows.
  EXPECT_FALSE(catalogue_.FindAction(u"NoClass"));
  EXPECT_FALSE(catalogue_.FindAction(u"ZeroCode"));
  const TPlxActionRef unknown = catalogue_.FindAction(u"UnknownClass");
  ASSERT_TRUE(unknown);
  // Leading blanks and a plus sign are accepted in a code.
  EXPECT_EQ(unknown->Code(), 6002);
  EXPECT_FALSE(unknown->ActionClass());
  const TPlxActionRef by_child = catalogue_.FindAction(u"ByChild");
  ASSERT_TRUE(by_child);
  // The class comes from the same file and is found by name, which works because classes are
  // entered before the actions.
  EXPECT_EQ(by_child->ActionClass()->Code(), 31);
  EXPECT_EQ(by_child->Priority(), -2);
  // Of the three entries under "parameters" only Used has both a name and a type.
  ASSERT_EQ(by_child->Parameters().size(), 1u) << "\"parameters\" wins over \"params\"";
  EXPECT_EQ(by_child->Parameters()[0].NameW(), u"Used");
}

TEST_F(XmlExtension, OtherRootsAddNothingAndBrokenTextRaises) {
  const auto before = catalogue_.Counts();
  // Well-formed text with another root is no error: it is passed over, and the counts stay equal.
  ReadXMLExtension("<Actions><actionclasses><actionclass name=\"X\" code=\"40\"/></actionclasses></Actions>",
                   catalogue_);
  EXPECT_EQ(catalogue_.Counts(), before);
  // Broken XML and empty text raise instead, so a caller has to expect exceptions from the text
  // reader.
  EXPECT_ANY_THROW(ReadXMLExtension("<PLC><enums></PLC>", catalogue_));
  EXPECT_ANY_THROW(ReadXMLExtension("", catalogue_));
}

TEST(XmlExtensionFiles, AFileThatCannotBeOpenedAddsNothingSilently) {
  // LoadXMLExtension takes no catalogue, so the shared instance is watched instead of a local one.
  const auto before = TPlxActionCatalogue::Instance().Counts();
  testing::internal::CaptureStderr();
  LoadXMLExtension("/nonexistent/plcgone.xml");
  // The failed opening raises nothing; its only trace is this line with the path on stderr.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "++++: /nonexistent/plcgone.xml\n");
  EXPECT_EQ(TPlxActionCatalogue::Instance().Counts(), before);
}

TEST(XmlExtensionFiles, MatchingRegularFilesInByteOrder) {
  // A writable array, as mkdtemp puts the real name in place of the X characters.
  char pattern[] = "/tmp/plcfilesXXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string folder = std::string(pattern) + "/";
  for (const char* name : {"plcb.xml", "PLCbad.XML", "plc.xml", "plcnote.txt", "other.xml", "xplc1.xml"}) {
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the folder is listed.
    std::ofstream(folder + name) << "<PLC/>";
  }
  // A folder with a matching name, to show that only regular files count.
  ASSERT_EQ(mkdir((folder + "plcdir.xml").c_str(), 0700), 0);
  // The prefix must stand at the start, so xplc1.xml is out, and the case of prefix and extension
  // does not matter. Sorting goes by byte: 'P' (0x50) precedes 'p' (0x70), and '.' (0x2e) precedes
  // 'b' (0x62).
  EXPECT_EQ(ExtensionFiles(folder), (std::vector<std::string>{"PLCbad.XML", "plc.xml", "plcb.xml"}));
  // A missing folder gives an empty list, not an error.
  EXPECT_TRUE(ExtensionFiles(folder + "missing/").empty());

  // The variable is set without a trailing slash; ExtensionFolder has to add it, because file
  // names are appended directly.
  setenv("HALCYRA_DATA_DIR", pattern, 1);
  EXPECT_EQ(ExtensionFolder(), folder);
  // Unset again so that the fallback shows and later tests do not inherit the temporary folder.
  unsetenv("HALCYRA_DATA_DIR");
  EXPECT_NE(ExtensionFolder(), folder) << "the program's folder";
  std::filesystem::remove_all(folder);
}

}  // namespace
