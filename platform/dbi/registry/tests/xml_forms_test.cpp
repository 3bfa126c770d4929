// The MrvXML and compact XML forms: value texts, layout, readers.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "framework/base/guid.h"
#include "framework/base/xml_parser.h"
#include "platform/dbi/registry/reg_xml.h"
#include "platform/dbi/registry/registry.h"
#include "platform/dbi/registry/tests/memory_streams.h"
#include "platform/dbi/registry/tests/random_tree.h"
#include "platform/dbi/registry/tests/tree_test_util.h"

namespace Zantor {
namespace {

std::string Text(TPlxRegNode* node, const char* name) {
  return ValueToMrvXMLText(*node, node->FindValue(name, false));
}

std::string Save(TPlxRegistry& tree) {
  Buffer::PtrType buffer = BufferPool::Instance()->Allocate(0);
  MemoryOutStream out(buffer);
  tree.SaveToStream(out, "", kRegSaveKeepMarks);
  return BytesOf(buffer);
}

TEST(XmlFormsTest, ValueTexts) {
  TPlxRegistry tree;
  TPlxRegNode* n = tree.Root();
  n->WriteInt16("i16", -2);
  n->WriteInt64("i64", 1);
  n->WriteInt8("i8", -1);
  n->WriteInt32("zero", 0);
  n->WriteGenerator("gen", -1);
  n->WriteBytes("bytes", "\x0A\xFF", 2);
  n->WriteWords("words", std::vector<uint16_t>{0x1234, 0x00AB}.data(), 2);
  n->WriteWords("nowords", nullptr, 0);
  n->WriteVariant("bool", [] {
    TPlxRegVariant v{};
    v.type = ntBool;
    v.bool_value = 7;
    return v;
  }());
  n->WriteBool("false", false);
  n->WriteWideString("wide", u"\u00FC");
  n->WriteString("str", "a<\"b'&>");
  n->WriteString("empty", "");
  n->WriteDouble("d01", 0.1);
  n->WriteFloat("f1", 1.0f);
  n->WriteDouble("third", 1.0 / 3);
  n->WriteDouble("inf", -1.0 / 0.0);
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"i16", "0xFFFE"}, {"i64", "0x1"},        {"i8", "0xFF"},      {"zero", "0x0"},
      {"gen", "0xFFFFFFFFFFFFFFFF"},              {"bytes", "0A FF"},  {"words", "1234 00AB"},
      {"nowords", ""},   {"bool", "7"},          {"false", "0"},      {"wide", "\xC3\xBC"},
      {"str", "a<\"b'&>"}, {"empty", ""},        {"d01", "0.1"},      {"f1", "1"},
      {"third", "0.333333333333333"},             {"inf", "-inf"}};
  for (const auto& [name, text] : cases) EXPECT_EQ(Text(n, name), text) << name;
  // The escaping is the writer's.
  std::string out;
  n->WriteValueListMrvXML(nullptr, "str", out);
  EXPECT_NE(out.find("Value=\"a&lt;&quot;b&apos;&amp;&gt;\""), std::string::npos) << out;
}

TEST(XmlFormsTest, NanAndInfinitiesReadBack) {
  TPlxRegistry tree;
  tree.Root()->WriteFloat("f", -1.0f / 0.0f);
  tree.Root()->WriteFloat("fn", 0.0f / 0.0f);
  tree.Root()->WriteDouble("d", 1.0 / 0.0);
  tree.Root()->WriteDouble("dn", 0.0 / 0.0);
  TPlxRegistry copy;
  copy.CreateFromMrvXML(tree.Root()->AsMrvXML());
  EXPECT_EQ(copy.Root()->ReadFloat("f"), -1.0f / 0.0f);
  EXPECT_TRUE(std::isnan(copy.Root()->ReadFloat("fn")));
  EXPECT_EQ(copy.Root()->ReadDouble("d"), 1.0 / 0.0);
  EXPECT_TRUE(std::isnan(copy.Root()->ReadDouble("dn")));
  EXPECT_EQ(Text(tree.Root(), "f"), "-inf");
  EXPECT_EQ(Text(tree.Root(), "d"), "inf");
}

TEST(XmlFormsTest, DateTimeTextHasLocalTimeAndBias) {
  TPlxRegistry tree;
  TZantorDateTime value;
  value.SetFromString("2024/03/05 12:00:00,000 GMT+01:00");
  tree.Root()->WriteDateTime("dt", value);
  EXPECT_EQ(Text(tree.Root(), "dt"), "2024/03/05 12:00:00,000 GMT+01:00");
  EXPECT_EQ(value.Bias(), -60);
}

TEST(XmlFormsTest, DocumentLayout) {
  TPlxRegistry tree;
  TPlxRegNode* a = tree.Root()->CreateSubNode("A");
  a->WriteInt32("Count", 10);
  TPlxRegNode* b = a->CreateSubNode("B");
  const std::string a_id = GuidToString(a->NodeGuid());
  const std::string b_id = GuidToString(b->NodeGuid());
  EXPECT_EQ(a->AsMrvXML(), "<?xml version='1.0' encoding='utf-8' ?>\r\n"
                           "<Node Name=\"A\" NodeID=\"" + a_id + "\">\r\n"
                           "  <Value Name=\"Count\" ValueType=\"ntInt32\" Value=\"0xA\"/>\r\n"
                           "  <Node Name=\"B\" NodeID=\"" + b_id + "\">\r\n"
                           "  </Node>\r\n"
                           "</Node>\r\n");
  EXPECT_EQ(a->AsCompactXML(false),
            "<Node Name=\"A\"><Value Name=\"Count\" ValueType=\"ntInt32\" Value=\"0xA\"/><Node Name=\"B\"></Node></Node>");
  EXPECT_EQ(a->AsCompactXML(true), "<Node Name=\"A\" NodeID=\"" + a_id +
                                       "\"><Value Name=\"Count\" ValueType=\"ntInt32\" Value=\"0xA\"/><Node Name=\"B\" "
                                       "NodeID=\"" + b_id + "\"></Node></Node>");
}

TEST(XmlFormsTest, ValueListSelection) {
  TPlxRegistry tree;
  TPlxRegNode* root = tree.Root();
  root->WriteInt32("A", 1);
  root->WriteInt32("Other", 2);
  TPlxRegNode* sub = root->CreateSubNode("Sub");
  sub->WriteBool("V", true);
  const std::string root_id = GuidToString(root->NodeGuid());
  EXPECT_EQ(root->ValuesAsMrvXML("A;/Sub;Missing;/Missing"),
            "<?xml version='1.0' encoding='utf-8' ?>\r\n"
            "<ValueList Name=\"\" NodeID=\"" + root_id + "\">\r\n"
            "  <Value Name=\"A\" ValueType=\"ntInt32\" Value=\"0x1\"/>\r\n"
            "  <Node Name=\"Sub\" NodeID=\"" + GuidToString(sub->NodeGuid()) + "\">\r\n"
            "    <Value Name=\"V\" ValueType=\"ntBool\" Value=\"1\"/>\r\n"
            "  </Node>\r\n"
            "</ValueList>\r\n");
}

TEST(XmlFormsTest, DuplicateNamesBecomeUnique) {
  TPlxRegistry tree;
  tree.Root()->CreateFromMrvXML(
      "<Node Name=\"r\"><Value Name=\"X\" ValueType=\"ntInt32\" Value=\"1\"/>"
      "<Value Name=\"X\" ValueType=\"ntString\" Value=\"two\"/><Value Name=\"x\" ValueType=\"ntInt32\" Value=\"0x3\"/>"
      "<Node Name=\"S\"/><node Name=\"S\"><Value Name=\"In\" ValueType=\"ntInt8\" Value=\"ff\"/></node>"
      "<Group><Value Name=\"G\" ValueType=\"ntBool\" Value=\"1\"/></Group>"
      "<Value ValueType=\"ntInt32\" Value=\"1\"/></Node>",
      false);
  TPlxRegNode* root = tree.Root();
  EXPECT_EQ(root->ReadInt32("X"), 1);
  std::string text;
  root->ReadString("X (1)", text);
  EXPECT_EQ(text, "two");
  EXPECT_EQ(root->ReadInt32("X (2)"), 3);
  ASSERT_NE(root->FindSubNode("S (1)"), nullptr);
  EXPECT_EQ(root->FindSubNode("S (1)")->ReadInt8("In"), -1);
  EXPECT_TRUE(root->ReadBool("G"));
  EXPECT_EQ(root->ValueCount(), 4);
  EXPECT_EQ(root->SubNodeCount(), 2);
}

TEST(XmlFormsTest, RegistryReadNeedsARootNodeId) {
  TPlxRegistry tree;
  tree.Root()->WriteInt32("Keep", 1);
  const Guid before = tree.Root()->NodeGuid();
  tree.CreateFromMrvXML("<Node Name=\"\"><Value Name=\"X\" ValueType=\"ntInt32\" Value=\"0x1\"/></Node>");
  EXPECT_EQ(tree.Root()->ReadInt32("Keep"), 1);
  EXPECT_EQ(tree.Root()->FindValue("X"), nullptr);
  EXPECT_EQ(tree.Root()->NodeGuid(), before);
  try {
    tree.CreateFromMrvXML("<Node Name=\"\" NodeID=\"xyz\"/>");
    ADD_FAILURE() << "no error";
  } catch (const GuidConversionException& e) {
    EXPECT_EQ(e.Message(), "Conversion of guid 'xyz' failed.");
  }
  try {
    tree.Root()->CreateFromMrvXML("<Node Name=\"\"><Node Name=\"N\" NodeID=\"xyz\"/></Node>", false);
    ADD_FAILURE() << "no error";
  } catch (const GuidConversionException& e) {
    EXPECT_EQ(e.Message(), "Conversion of guid 'xyz' failed.");
  }
  EXPECT_EQ(tree.Root()->ReadInt32("Keep"), 1);
}

TEST(XmlFormsTest, LinksWithoutValueAreSkippedAndOutsideTargetsKeepTheirGuid) {
  for (const char* kind : {"ntLinkPliStrictIntegrity", "ntLinkPliSetLinkNull", "ntLinkPliDeleteLink",
                           "ntLinkPliDeleteNode"}) {
    TPlxRegistry tree;
    tree.Root()->CreateFromMrvXML(std::string("<Node><Value Name=\"L\" ValueType=\"") + kind + "\"/></Node>", false);
    EXPECT_EQ(tree.Root()->ValueCount(), 0) << kind;
  }
  // A target outside the tree is written by its GUID, as the binary form
  // keeps it; only a link without target is written "NULL".
  TPlxRegistry tree;
  const Guid gone = TestGuid(9);
  tree.Root()->CreateLink("L", &gone, pliSetLinkNull);
  tree.Root()->CreateLink("N", static_cast<const Guid*>(nullptr), pliDeleteLink);
  EXPECT_EQ(Text(tree.Root(), "L"), GuidToString(gone));
  EXPECT_EQ(Text(tree.Root(), "N"), "NULL");
  TPlxRegistry copy;
  copy.CreateFromMrvXML(tree.Root()->AsMrvXML());
  const TPlxRegBase* link = copy.Root()->FindValue("L", false);
  ASSERT_EQ(link->Type(), ntLinkPliSetLinkNull);
  EXPECT_EQ(static_cast<const TPlxRegLink*>(link)->Target(), gone);
  EXPECT_EQ(copy.Root()->ReadLink("L"), nullptr);
  EXPECT_EQ(static_cast<const TPlxRegLink*>(copy.Root()->FindValue("N", false))->Target(), NullLinkGuid);
  EXPECT_EQ(Save(copy), Save(tree));
}

// The class word, the second word, odd bool bytes and outside links, exactly
// as written, and the same binary form after either XML form.
TEST(XmlFormsTest, WordsOddBoolsAndOutsideLinksSurviveBothForms) {
  TPlxRegistry tree;
  TPlxRegNode* root = tree.Root();
  root->SetClassWord(3);
  TPlxRegNode* a = root->CreateSubNode("A");
  a->SetClassWord(0x12);
  a->SetSecondWord(0xFFFFFFFF);
  TPlxRegVariant odd{};
  odd.type = ntBool;
  odd.bool_value = 0xFE;
  a->WriteVariant("B", odd);
  const Guid outside = TestGuid(77);
  a->CreateLink("L", &outside, pliDeleteNode);
  TPlxRegNode* b = a->CreateSubNode("C");
  b->SetSecondWord(5);
  const std::string a_id = GuidToString(a->NodeGuid());
  const std::string b_id = GuidToString(b->NodeGuid());
  EXPECT_EQ(a->AsMrvXML(), "<?xml version='1.0' encoding='utf-8' ?>\r\n"
                           "<Node Name=\"A\" NodeID=\"" + a_id + "\" ClassWord=\"0x12\" SecondWord=\"0xFFFFFFFF\">\r\n"
                           "  <Value Name=\"B\" ValueType=\"ntBool\" Value=\"254\"/>\r\n"
                           "  <Value Name=\"L\" ValueType=\"ntLinkPliDeleteNode\" Value=\"" + GuidToString(outside) +
                               "\"/>\r\n"
                           "  <Node Name=\"C\" NodeID=\"" + b_id + "\" SecondWord=\"0x5\">\r\n"
                           "  </Node>\r\n"
                           "</Node>\r\n");
  EXPECT_EQ(b->AsCompactXML(false), "<Node Name=\"C\" SecondWord=\"0x5\"></Node>");
  for (const std::string& text : {root->AsMrvXML(), root->AsCompactXML(true)}) {
    TPlxRegistry copy;
    copy.Root()->SetSecondWord(9);  // a word of the tree replaced goes with it
    copy.CreateFromMrvXML(text);
    EXPECT_EQ(Save(copy), Save(tree)) << text;
    EXPECT_EQ(copy.GetNode("/A")->ClassWord(), 0x12u);
    TPlxRegVariant read{};
    copy.GetNode("/A")->ReadVariant("B", read);
    EXPECT_EQ(read.bool_value, 0xFE);
  }
  // Below a node, and with new ids, sub-nodes take their words too.
  TPlxRegistry other;
  other.Root()->CreateFromMrvXML(a->AsCompactXML(false), true);
  EXPECT_EQ(other.GetNode("/A")->SecondWord(), 0xFFFFFFFFu);
  EXPECT_EQ(other.GetNode("/A/C")->SecondWord(), 5u);
  // Other bool texts read as before.
  other.Root()->CreateFromMrvXML("<Node><Value Name=\"T\" ValueType=\"ntBool\" Value=\" 1\"/></Node>", false);
  EXPECT_TRUE(other.Root()->ReadBool("T"));
  EXPECT_THROW(other.Root()->CreateFromMrvXML("<Node><Value Name=\"X\" ValueType=\"ntBool\" Value=\"256\"/></Node>",
                                              false),
               StringConversionException);
}

// XML carries no zero byte: a text that holds one is refused, never cut.
TEST(XmlFormsTest, ZeroBytesAreRefusedNotCut) {
  TPlxRegistry tree;
  tree.Root()->WriteString("S", "a\0b", 3);
  ExpectRegistryError([&] { tree.Root()->AsMrvXML(); }, 3,
                      "The value S holds a zero byte, which the XML form cannot carry.");
  TPlxRegistry wide;
  wide.Root()->WriteWideString("W", u"x\0", 2);
  ExpectRegistryError([&] { wide.Root()->AsCompactXML(false); }, 3,
                      "The value W holds a zero byte, which the XML form cannot carry.");
  // A name or value that a reference would give a zero byte does not parse.
  TPlxRegistry read;
  EXPECT_THROW(read.Root()->CreateFromMrvXML("<Node><Node Name=\"A&#0;B\"/></Node>", false), XMLNodeParsingException);
  EXPECT_THROW(read.Root()->CreateFromMrvXML(
                   "<Node><Value Name=\"S\" ValueType=\"ntString\" Value=\"a&#x0;b\"/></Node>", false),
               XMLNodeParsingException);
  EXPECT_EQ(read.Root()->SubNodeCount() + read.Root()->ValueCount(), 0);
}

TEST(XmlFormsTest, NewIdsRemapLinksInsideTheText) {
  TPlxRegistry tree;
  TPlxRegNode* z = tree.Root()->CreateSubNode("Z");
  TPlxRegNode* holder = tree.Root()->CreateSubNode("H");
  TPlxRegNode* n1 = holder->CreateSubNode("N1");
  TPlxRegNode* n2 = holder->CreateSubNode("N2");
  n1->CreateLink("to2", n2, pliStrictIntegrity);
  n2->CreateLink("to1", n1, pliDeleteLink);
  n1->CreateLink("toZ", z, pliSetLinkNull);
  TPlxRegNode* target = tree.Root()->CreateSubNode("T");
  target->CreateFromMrvXML(holder->AsMrvXML(), true);
  ASSERT_NE(target->FindSubNode("H"), nullptr);
  EXPECT_FALSE(target->FindSubNode("H")->NodeGuid() == holder->NodeGuid());
  TPlxRegNode* m1 = target->FindSubNode("H")->FindSubNode("N1");
  TPlxRegNode* m2 = target->FindSubNode("H")->FindSubNode("N2");
  ASSERT_NE(m1, nullptr);
  ASSERT_NE(m2, nullptr);
  EXPECT_FALSE(m1->NodeGuid() == n1->NodeGuid());
  EXPECT_FALSE(m2->NodeGuid() == n2->NodeGuid());
  EXPECT_EQ(m1->ReadLink("to2"), m2);
  EXPECT_EQ(m2->ReadLink("to1"), m1);
  EXPECT_EQ(m1->ReadLink("toZ"), z);
  EXPECT_EQ(m2->FindValue("to1")->Type(), ntLinkPliDeleteLink);
}

TEST(XmlFormsTest, TextWithoutDeclarationAndBadNumbers) {
  TPlxRegistry tree;
  tree.Root()->CreateFromMrvXML("<Node><Value Name=\"B\" ValueType=\"ntBytes\" Value=\"1 a2 zz 3\"/>"
                                "<Value Name=\"W\" ValueType=\"ntWords\" Value=\"FFFF 0x10\"/></Node>",
                                false);
  uint8_t bytes[4] = {};
  EXPECT_EQ(tree.Root()->ReadBytes("B", bytes, 4), 2u);
  EXPECT_EQ(bytes[1], 0xA2);
  uint16_t words[4] = {};
  EXPECT_EQ(tree.Root()->ReadWords("W", words, 4), 2u);
  EXPECT_EQ(words[1], 0x10);
  EXPECT_THROW(tree.Root()->CreateFromMrvXML("<Node><Value Name=\"I\" ValueType=\"ntInt32\" Value=\"q\"/></Node>",
                                             false),
               StringConversionException);
  ExpectRegistryError(
      [&] {
        tree.Root()->CreateFromMrvXML("<Node><Node Name=\"S\"/><Value Name=\"S\" ValueType=\"ntInt32\" Value=\"1\"/></Node>",
                                      false);
      },
      4, "Invalid value name. Node of same name exists.");
}

TEST(XmlFormsTest, NestingBeyondTheTreeLimitIsRefused) {
  TPlxRegistry tree;
  TPlxRegNode* deep = tree.Root();
  for (uint32_t level = 1; level < kMaxNodeLevel - 2; ++level) deep = deep->NewSubNode("d");
  ExpectRegistryError(
      [&] {
        deep->CreateFromMrvXML(
            "<Node><Node Name=\"a\"><Node Name=\"b\"><Node Name=\"c\"><Node Name=\"d\"/></Node></Node></Node></Node>",
            false);
      },
      1, "Zantor::TPlxRegistry: Node nesting too deep.");
  TPlxRegNode* c = deep->FindSubNode("a")->FindSubNode("b")->FindSubNode("c");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Level(), kMaxNodeLevel);
  EXPECT_EQ(c->SubNodeCount(), 0);
}

// Random trees of every type: MrvXML and the compact form with ids, each into
// a new registry, save to the same bytes.
TEST(XmlFormsTest, RandomTreesSurviveTheXmlRoundTrip) {
  std::mt19937 random(1063);
  for (int round = 0; round < 30; ++round) {
    TPlxRegistry tree;
    BuildRandomTree(tree, random, 150, false);
    TPlxRegistry copy;
    copy.CreateFromMrvXML(tree.Root()->AsMrvXML());
    ASSERT_EQ(Save(copy), Save(tree)) << "round " << round << "\n" << tree.Root()->AsMrvXML();
    EXPECT_TRUE(copy.Root()->Modified() == false && !copy.Root()->SubNodeModified());
    TPlxRegistry compact;
    compact.CreateFromMrvXML(tree.Root()->AsCompactXML(true));
    ASSERT_EQ(Save(compact), Save(tree)) << "round " << round << "\n" << tree.Root()->AsCompactXML(true);
  }
}

}  // namespace
}  // namespace Zantor
