#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/base/buffer_pool.h"
#include "framework/base/element_text.h"
#include "framework/base/text_convert.h"
#include "framework/base/xml_node.h"
#include "framework/base/xml_search.h"

namespace Zantor {
namespace {

using Ptr = XMLNode::Ptr;

// The parse failure's message and position.
std::pair<std::string, int32_t> ParseFailure(const std::string& text) {
  XMLTree::Ptr tree(new XMLTree);
  try {
    tree->Parse(text);
  } catch (const XMLNodeParsingException& e) {
    return {e.Message(), e.Position()};
  }
  return {"parsed", -1};
}

XMLTree::Ptr Parsed(const std::string& text) {
  XMLTree::Ptr tree(new XMLTree);
  tree->Parse(text);
  return tree;
}

TEST(XmlWriter, CompactFormHasTheExactBytes) {
  XMLTree::Ptr tree(new XMLTree);
  Ptr root = tree->GetRootNode();
  root->SetName("config");
  root->AddAttribute("ver", "1");
  root->AddChild("item", "a&b");
  EXPECT_EQ(root->ToString(),
            "<?xml version='1.0' encoding='utf-8' ?>\r\n<config ver=\"1\"><item>a&amp;b</item></config>");
}

TEST(XmlWriter, IndentedFormPutsEveryElementOnItsOwnLine) {
  Ptr root(new XMLNode("r"));
  XMLNode* a = root->AddChild("a", "x<");
  a->AddChild("b");
  root->AddChild("c", "", "k", "'\"");
  std::string out;
  XMLNode::WriteXML(root.Get(), out, false, 1, 0);
  EXPECT_EQ(out, "<r>\r\n  <a>x&lt;\r\n    <b/>\r\n  </a>\r\n  <c k=\"&apos;&quot;\"/>\r\n</r>");
  root->ReleaseLinks(true);
}

TEST(XmlParser, FailuresGiveMessageExcerptAndPosition) {
  struct Case {
    std::string text;
    std::string message;
    int32_t position;
  };
  const std::vector<Case> cases = {
      {"<a></b>", "Name of start tag [a] does not match name of end tag [b]\n>", 6},
      {"<a><!-- x-y --></a>", "Syntax error reading comment end\n-y --></a>", 9},
      {"<a b=\"1\" b=\"2\"/>", "Double attribute - attribute has been already set\n/>", 14},
      {"  x", "Invalid xml format. Start of node [<] not found\nx", 2},
      {"<a><\xC3\xA9/></a>", "Illegal character after tag start\n\xC3\xA9/></a>", 4},
      {"<a x=\"1\" b\xC3\xA9=\"2\"/>", "Invalid character during attribute name parsing\n\xC3\xA9=\"2\"/>", 10},
      {"<a>", "Unexpected end of file while parsing for values\n", 3},
      {"<a>x > y</a>", "Invalid character '<' in value\n> y</a>", 5},
      {"<a/><b/>", "Multiple root elements\n/>", 6},
      {"<a><![CDATA[x</a>", "Syntax error reading comment\n[CDATA[x</a>", 5},
      {"<?xml version='1.0'?><a><b></a>", "Name of start tag [b] does not match name of end tag [a]\n>", 30},
      {"<?xml v=1?><a/>", "Attribute value begin: no ' or \" char found\n1?><a/>", 8},
      {"<?xm?><a/>", "Illegal version beginning - xml expected\nxm?><a/>", 2},
      {"<a><b/>", "End of root node expected\n", 7},
      {"<a><!-- x", "End of comment not found\n-- x", 5},
      {"<a b=\"1></a>", "Attribute value: unexpected end\n\"1></a>", 5},
      {"<a b=\"1\" c></a>", "Unexpected end of attribute\n></a>", 10},
      {"<a b=\"1\" c d/>", "Invalid char at start of attribute value\nd/>", 11},
      {"<r><e//>x</e></r>", "Invalid character in read node name\n//>x</e></r>", 5},
      {"<a/b/>", "Invalid character in read node name\n/b/>", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto [message, position] = ParseFailure(c.text);
    EXPECT_EQ(message, "XML parsing failed: " + c.message);
    EXPECT_EQ(position, c.position);
  }
}

TEST(XmlParser, ExcerptBeforeALateFailureAndPositionsAfterTheBom) {
  auto late = ParseFailure(std::string(31, ' ') + "<a b=\"1\" \x01/>");
  EXPECT_EQ(late.second, 40);
  EXPECT_EQ(late.first, "XML parsing failed: Invalid character during attribute name parsing\n" +
                            std::string(23, ' ') + "<a b=\"1\" ");
  EXPECT_EQ(ParseFailure("\xEF\xBB\xBF<a></b>").second, 6);
}

TEST(XmlParser, ValuesNamesAndReferences) {
  XMLTree::Ptr tree = Parsed("<r><a>&#65;</a><b>&#x41;</b><c>&foo;</c><d>x  </d><e>x\r\n</e><f >1</f ><g /><h/>"
                             "<i>&#321;&lt;&gt;&quot;&apos;</i><j/ ></r> trailing text");
  Ptr root = tree->GetRootNode();
  auto text = [&](const char* name) {
    Ptr node;
    EXPECT_TRUE(root->FindNode(name, node)) << name;
    return node ? node->GetText() : std::string("-");
  };
  EXPECT_EQ(text("a"), "A");
  EXPECT_EQ(text("b"), "A");
  EXPECT_EQ(text("c"), "?");
  EXPECT_EQ(text("d"), "x  ");
  EXPECT_EQ(text("e"), "x\r\n");
  EXPECT_EQ(text("f"), "1");
  EXPECT_EQ(text("g"), "");
  EXPECT_EQ(text("i"), "\xC5\x81<>\"'");
  EXPECT_EQ(text("j"), "");
  EXPECT_EQ(root->GetChildCount(), 10u);
  EXPECT_EQ(tree->GetDeclaration()->GetName(), "no version information found");
  EXPECT_EQ(tree->GetDeclaration()->GetText(), "noversion");
}

// A reference that names no character fails at its "&", wherever it stands.
TEST(XmlParser, ReferencesToNoCharacterAreRefused) {
  const struct {
    std::string text;
    int32_t position;
  } cases[] = {
      {"<a>&#0;</a>", 3},
      {"<a>x&#x0;</a>", 4},
      {"<a>&#x110000;</a>", 3},
      {"<a>&#xDC00;</a>", 3},
      {"<a k=\"&lt;&#;\"/>", 10},
      {"<a&#0;/>", 2},
      {"<r><b>&#65;&#1114112;</b></r>", 11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto [message, position] = ParseFailure(c.text);
    EXPECT_EQ(message.substr(0, message.find('\n')), "XML parsing failed: Invalid character reference");
    EXPECT_EQ(position, c.position);
  }
  // A name that a reference gives a "/" would be a path of nodes.
  EXPECT_EQ(ParseFailure("<a&#47;b/>").first, "XML parsing failed: Invalid character in read node name\na&#47;b/>");
}

// Values keep their blanks, at either end, through the writer and back: the
// reader drops white space before a value, so the writer gives a value's first
// white-space character as a reference; a "!" that would start a section the
// reader passes over, and a blank ending a name, are written as references too.
TEST(XmlParser, ValuesAndNamesKeepTheirBlanksThroughTheWriter) {
  const struct {
    std::string name;
    std::string value;
    std::string written;
  } cases[] = {
      {"v", "a ", "<v>a </v>"},
      {"v", "a\t\r\n ", "<v>a\t\r\n </v>"},
      {"v", " a", "<v>&#32;a</v>"},
      {"v", "  ", "<v>&#32; </v>"},
      {"v", "\r\nx", "<v>&#13;\nx</v>"},
      {"v", "\tx", "<v>&#9;x</v>"},
      {"v", "x![CDATA[y]]", "<v>x&#33;[CDATA[y]]</v>"},
      {"v", "![CDATA[![CDATA[", "<v>&#33;[CDATA[&#33;[CDATA[</v>"},
      {"v", "!x!", "<v>!x!</v>"},
      {"a b ", "1", "<a b&#32;>1</a b&#32;>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    Ptr node(new XMLNode(c.name, c.value));
    std::string out;
    XMLNode::WriteXML(node.Get(), out, false, 0, 0);
    EXPECT_EQ(out, c.written);
    XMLTree::Ptr tree = Parsed(out);
    EXPECT_EQ(tree->GetRootNode()->GetName(), c.name);
    EXPECT_EQ(tree->GetRootNode()->GetText(), c.value);
  }
  // The text between a value and the first child is part of the value.
  XMLTree::Ptr tree = Parsed("<r>x  <c/>y</r>");
  EXPECT_EQ(tree->GetRootNode()->GetText(), "x  ");
  // White space alone before a child or the end tag is no value.
  EXPECT_EQ(Parsed("<r>\r\n  <c/>\r\n</r>")->GetRootNode()->GetText(), "");
  EXPECT_EQ(Parsed("<r> \t </r>")->GetRootNode()->GetText(), "");
}

TEST(XmlParser, DeclarationCommentsDoctypeAndCdata) {
  XMLTree::Ptr tree = Parsed(
      "\xEF\xBB\xBF<?xml version=\"1.0\" encoding='utf-8'?>\r\n<!DOCTYPE x>\n<!-- note -->"
      "<r k=\"v\"><a>![CDATA[<x>]]</a><b:c.d-e_f>\xC3\xA9</b:c.d-e_f></r>");
  Ptr root = tree->GetRootNode();
  EXPECT_EQ(root->GetName(), "r");
  EXPECT_EQ(root->FindAttribute("k"), "v");
  EXPECT_EQ(tree->GetDeclaration()->GetName(), "xmlversionattributes");
  EXPECT_EQ(tree->GetDeclaration()->FindAttribute("encoding"), "utf-8");
  EXPECT_EQ(root->FirstChild()->GetText(), "");
  EXPECT_EQ(root->LastChild()->GetName(), "b:c.d-e_f");
  EXPECT_EQ(root->LastChild()->GetText(), "\xC3\xA9");
}

TEST(XmlParser, WrittenTextParsesBackToTheSameText) {
  Ptr root(new XMLNode("root"));
  root->AddAttribute("q", "a\"b'<>&");
  XMLNode* child = root->AddChild("child");
  child->AddChild("leaf", "", "x", "1", "y", "2");
  child->AddChild("leaf", "v&<>");
  root->AddChild("child", "second");
  const std::string text = root->ToString();
  XMLTree::Ptr tree = Parsed(text);
  EXPECT_EQ(tree->GetRootNode()->ToString(), text);
  std::string indented;
  XMLNode::WriteXML(root.Get(), indented, true, 1, 0);
  EXPECT_EQ(Parsed(indented)->GetRootNode()->ToString(), text);
  root->ReleaseLinks(true);
}

// Names are decoded when read: one that holds a special character is written
// escaped in its start tag as in its end tag, and reads back the same.
TEST(XmlParser, NamesWithReferencesReadBack) {
  for (const char* text : {"<con&gt;fiit/>", "<a&amp;b>v</a&amp;b>", "<r><x&lt;y k=\"1\"/></r>"}) {
    XMLTree::Ptr tree = Parsed(text);
    const std::string written = tree->GetRootNode()->ToString();
    EXPECT_EQ(Parsed(written)->GetRootNode()->ToString(), written) << text;
  }
  EXPECT_EQ(Parsed("<a&amp;b>v</a&amp;b>")->GetRootNode()->ToString(),
            "<?xml version='1.0' encoding='utf-8' ?>\r\n<a&amp;b>v</a&amp;b>");
}

TEST(XmlParser, NestingLimitAndLongSiblingChains) {
  std::string deep;
  for (int i = 0; i < kXmlMaxNesting; ++i) deep += "<a>";
  for (int i = 0; i < kXmlMaxNesting; ++i) deep += "</a>";
  EXPECT_EQ(Parsed(deep)->GetRootNode()->GetName(), "a");
  const std::string message = ParseFailure("<a>" + deep + "</a>").first;
  EXPECT_EQ(message.rfind("XML parsing failed: Nesting too deep\n", 0), 0u);

  std::string wide = "<r>";
  for (int i = 0; i < 100000; ++i) wide += "<c/>";
  wide += "</r>";
  XMLTree::Ptr tree = Parsed(wide);
  Ptr root = tree->GetRootNode();
  EXPECT_EQ(root->GetChildCount(), 100000u);
  EXPECT_EQ(root->ToString().size(), wide.size() + 41);
}

TEST(XmlNode, AddChildPathsAndFindOrCreatePath) {
  Ptr parent(new XMLNode("p"));
  XMLNode* b = parent->AddChild("a/b");
  EXPECT_EQ(b->GetName(), "b");
  EXPECT_EQ(parent->FirstChild()->GetName(), "a");
  EXPECT_EQ(b->GetParent(), parent->FirstChild());
  XMLNode* c = parent->AddChild("a/c");  // parent has children: a is found
  EXPECT_EQ(c->GetParent(), parent->FirstChild());
  EXPECT_EQ(parent->GetChildCount(), 1u);
  XMLNode* deep = parent->AddChild("x/y/z");
  EXPECT_EQ(deep->GetParent()->GetName(), "y");
  Ptr fresh(new XMLNode("q"));
  XMLNode* z = fresh->AddChild("x/y/z");  // childless parent: every step too
  EXPECT_EQ(z->GetParent()->GetName(), "y");
  EXPECT_EQ(z->GetParent()->GetParent()->GetName(), "x");

  Ptr first = parent->FindOrCreatePath("x\\y//z/");
  Ptr second = parent->FindOrCreatePath("x\\y//z/");
  EXPECT_EQ(first.Get(), deep);
  EXPECT_EQ(second.Get(), deep);
  EXPECT_EQ(parent->FindOrCreatePath("").Get(), parent.Get());
  Ptr made = parent->FindOrCreatePath("n/m");
  EXPECT_EQ(made->GetParent()->GetParent(), parent.Get());
  EXPECT_THROW(fresh->InsertAfter(fresh.Get(), Ptr(new XMLNode("s"))), XMLTreeException);
  parent->ReleaseLinks(true);
  fresh->ReleaseLinks(true);
}

TEST(XmlNode, AttributesAndTypedAccessors) {
  Ptr node(new XMLNode("n"));
  node->AddAttribute("id", "1FF");
  EXPECT_THROW(node->AddAttribute("id", "2"), XMLNodeException);
  node->AddAttribute("ID", "2");
  node->AddAttribute("f", "x");
  node->AddAttribute("b", "1");
  node->AddAttribute("w", "0x1234");
  EXPECT_EQ(node->FindAttributeVariant<uint8_t>("id"), 0xFF);
  EXPECT_EQ(node->FindAttributeVariant<uint16_t>("w"), 0x1234);
  EXPECT_EQ(node->FindAttributeVariant<uint32_t>("id"), 0x1FFu);
  EXPECT_EQ(node->FindAttributeVariant<uint64_t>("id"), 0x1FFu);
  EXPECT_EQ(node->FindAttributeAs<double>("f"), 0.0);
  EXPECT_THROW(node->FindAttributeAs<float>("f"), StringConversionException);
  EXPECT_TRUE(node->FindAttributeAs<bool>("b"));
  try {
    node->FindAttribute("none");
    FAIL();
  } catch (const XMLNodeException& e) {
    EXPECT_EQ(e.Message(), "XMLNode::FindAttribute(string) - attribute not found");
  }
  try {
    node->FindAttributeVariant<uint32_t>("none");
    FAIL();
  } catch (const XMLNodeException& e) {
    EXPECT_EQ(e.Message(), "XMLNode::FindAttributeVariant(string) - attribute not found");
  }
  EXPECT_FALSE(node->SetAttributeValue("none", "v"));
  EXPECT_EQ(node->GetAttributes().size(), 5u);
  EXPECT_TRUE(node->SetAttributeValue("ID", "v"));
  EXPECT_EQ(node->FindAttribute("ID"), "v");
  EXPECT_EQ(node->GetAttributeText(u"missing"), u"");
  node->AddAttribute("t", "\xC3\xA9");
  EXPECT_EQ(node->GetAttributeText(u"t"), u"\u00e9");
  std::string text;
  EXPECT_TRUE(node->MatchAttribute("I?", &text));
  EXPECT_EQ(text, "v");
}

TEST(XmlNode, CopiesAndBufferForm) {
  Ptr source(new XMLNode("s", "v"));
  source->AddAttribute("k", "1");
  source->AddChild("c")->AddChild("d");
  Ptr target(new XMLNode("t"));
  XMLNode* copy = target->AddCopy(*source);
  copy->AddChild("e");
  EXPECT_EQ(copy->GetChildCount(), 2u);
  EXPECT_EQ(copy->FirstChild()->GetParent(), copy);
  EXPECT_EQ(target->ToString(),
            "<?xml version='1.0' encoding='utf-8' ?>\r\n<t><s k=\"1\">v<c><d/></c><e/></s></t>");

  // name, value, attributes, children; then the sibling marks.
  Buffer::PtrType buffer = BufferPool::Instance()->Allocate(0);
  buffer->WriteString("r");
  Variant(std::string("x")).WriteToBuffer(*buffer);
  buffer->AppendUInt32(1);
  buffer->WriteString("a");
  Variant(std::string("1")).WriteToBuffer(*buffer);
  buffer->AppendUInt32(1);
  buffer->WriteString("c");
  Variant(std::string()).WriteToBuffer(*buffer);
  buffer->AppendUInt32(0);
  buffer->AppendUInt32(0);
  buffer->AppendUInt8(0);
  Ptr read = XMLNode::FromBuffer(buffer.Get());
  EXPECT_EQ(read->ToString(), "<?xml version='1.0' encoding='utf-8' ?>\r\n<r a=\"1\">x<c/></r>");
  read->ReleaseLinks(true);

  Buffer::PtrType deep = BufferPool::Instance()->Allocate(0);
  deep->WriteString("r");
  for (int i = 0; i <= kXmlMaxNesting; ++i) {
    Variant(std::string()).WriteToBuffer(*deep);
    deep->AppendUInt32(0);
    deep->AppendUInt32(1);
    deep->WriteString("c");
  }
  Ptr node(new XMLNode());
  EXPECT_THROW(node->ReadFromBuffer(deep.Get()), XMLNodeException);
  node->ReleaseLinks(true);

  Buffer::PtrType huge = BufferPool::Instance()->Allocate(0);
  huge->WriteString("r");
  Variant(std::string()).WriteToBuffer(*huge);
  huge->AppendUInt32(0xFFFFFFFF);
  EXPECT_THROW(XMLNode::FromBuffer(huge.Get()), BufferException);
  target->ReleaseLinks(true);
  source->ReleaseLinks(true);
}

TEST(XmlSearch, WildcardTable) {
  struct Case {
    const char* text;
    const char* pattern;
    bool match;
  };
  const Case cases[] = {
      {"abc", "a*c", true},  {"ac", "a*c", true},  {"abcc", "a*c", false}, {"cbc", "*c", false},
      {"bab", "*a", false},  {"xa", "*a*b", false}, {"xa", "*a*", true},   {"xa", "*a?", true},
      {"a", "a?", true},     {"", "?", true},       {"", "", true},        {"x", "", true},
      {"", "a", false},      {"ab", "a", false},    {"Ab", "a*", false},   {"abc", "*?c", true},
      {"item7", "it*", true}, {"x", "??", true},    {"xy", "x?z", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchWildcard(c.text, c.pattern), c.match) << c.text << " ~ " << c.pattern;
  }
}

// The text form is strict where the XML search is loose: a "?" needs a
// character and an empty text needs a pattern of wildcards only.
TEST(XmlSearch, TextWildcardTable) {
  struct Case {
    const char16_t* text;
    const char16_t* pattern;
    bool match;
  };
  const Case cases[] = {
      {u"ABC", u"", true},          {u"", u"", true},           {u"", u"*", true},
      {u"", u"*?", true},           {u"", u"?", true},          {u"", u"A*", false},
      {u"ABC", u"ABC*", true},      {u"ABCDEF", u"ABC*", true}, {u"AB", u"ABC*", false},
      {u"ABC", u"A?C", true},       {u"AC", u"A?C", false},     {u"A", u"A??", false},
      {u"X.EXE", u"*.EXE", true},   {u"X.EXE.EXE", u"*.EXE", false}, {u"ABAB", u"*AB", false},
      {u"XA", u"*A*B", false},      {u"XA", u"*A*", true},      {u"A", u"A*?", true},
      {u"ABC", u"abc", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Text::WildcardMatch(c.text, c.pattern), c.match)
        << WideToUtf8(c.text) << " ~ " << WideToUtf8(c.pattern);
  }
  EXPECT_TRUE(Text::WildcardMatch(u"\u00e9t\u00e9", u"\u00e9*"));
}

TEST(XmlSearch, PathsCriteriaAndCollectors) {
  XMLTree::Ptr tree = Parsed(
      "<r><x k=\"1\"/><item n=\"1\">abc</item><item2 n=\"2\">Abc</item2><a><b>first</b></a>"
      "<m><a><q/><a><b>nested</b></a></a><x k=\"2\">deep</x></m><it>3</it></r>");
  Ptr root = tree->GetRootNode();
  XMLNode* found = nullptr;
  EXPECT_TRUE(root->FindChild("item", found));
  EXPECT_EQ(found->GetText(), "abc");
  EXPECT_TRUE(root->FindChild("a/b", found));
  EXPECT_EQ(found->GetText(), "first");
  EXPECT_TRUE(root->FindChild("//x", found, CreateXMLSearchForAttributeValue("k", "2").get()));
  EXPECT_EQ(found->GetText(), "deep");
  EXPECT_TRUE(root->FindChild("m//a/b", found));
  EXPECT_EQ(found->GetText(), "nested");
  EXPECT_FALSE(root->FindChild("//r", found));
  EXPECT_EQ(found, nullptr);

  Ptr collector(new XMLNode("c"));
  EXPECT_FALSE(root->FindChild("it*", found, nullptr, collector.Get()));
  EXPECT_EQ(found, nullptr);
  EXPECT_EQ(collector->GetChildCount(), 3u);
  Ptr all(new XMLNode("all"));
  EXPECT_FALSE(root->FindChild("//x", found, nullptr, all.Get()));
  EXPECT_EQ(all->GetChildCount(), 2u);
  EXPECT_EQ(all->LastChild()->GetText(), "deep");

  EXPECT_TRUE(root->FindChild("*", found, CreateXMLSearchForValueICase("ABC").get()));
  EXPECT_EQ(found->GetName(), "item");
  EXPECT_FALSE(root->FindChild("*", found, CreateXMLSearchForValueICase("abc").get()));
  EXPECT_TRUE(root->FindChild("item*", found, CreateXMLSearchForValue("A*").get()));
  EXPECT_EQ(found->GetName(), "item2");
  EXPECT_TRUE(root->FindChild("*", found, CreateXMLSearchForAttribute("k").get()));
  EXPECT_TRUE(root->FindChild("item2", found, CreateXMLSearchForAttributeValue("n", "2").get()));
  EXPECT_FALSE(root->FindChild("item", found, CreateXMLSearchForAttributeValue("n", "2").get()));
  EXPECT_TRUE(root->FindChild("*", found, CreateXMLSearchForMultipleAttributeValue("n", "2", "*", "2").get()));
  EXPECT_FALSE(root->FindChild("*", found, CreateXMLSearchForMultipleAttributeValue("n", "2", "k", "*").get()));
  Ptr leaf(new XMLNode("leaf"));
  EXPECT_FALSE(leaf->FindChild("", found));
  collector->ReleaseLinks(true);
  all->ReleaseLinks(true);
}

TEST(XmlSearch, PathSplitting) {
  auto steps = SplitXmlPath("//a///b/c//");
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_TRUE(steps[0].descendant);
  EXPECT_EQ(steps[1].name, "b");
  EXPECT_TRUE(steps[1].descendant);
  EXPECT_FALSE(steps[2].descendant);
  EXPECT_EQ(SplitXmlPath("")[0].name, "*");
}

TEST(ElementText, MembersAndBufferText) {
  std::string out;
  AppendElementText::ValueElement(out, "n", "7", "v");
  EXPECT_EQ(out, "<Value Name=\"n\" ValueType=\"7\" Value=\"v\"/>");
  out.clear();
  AppendElementText::TwoAttributes(out, "t", "a", "<\"", "b", "2");
  AppendElementText::NameElement(out, "Node", "x");
  AppendElementText::OneNumber(out, "o", "n", 4294967295u);
  AppendElementText::LineEnd(out);
  AppendElementText::Number(out, 12);
  EXPECT_EQ(out, "<t a=\"<\"\" b=\"2\"><Node Name=\"x\"><o n=\"4294967295\">\r\n12");
  Buffer::PtrType buffer = BufferPool::Instance()->Allocate(4096);
  buffer->Clear();
  EXPECT_EQ(buffer->ToString(),
            "<buffer datasize=\"0\" buffersize=\"" + std::to_string(buffer->Capacity()) +
                "\" readoffset=\"0\" writeoffset=\"0\"/>");
  out.clear();
  XMLTextWriter writer(out);
  writer.StartTag("Node", "a&b");
  writer.ValueElement("n", "11", "<v>");
  writer.EndTag("Node");
  XMLAppendElement(out, "e", "&");
  EXPECT_EQ(out, "<Node Name=\"a&amp;b\"><Value Name=\"n\" ValueType=\"11\" Value=\"&lt;v&gt;\"/></Node><e>&amp;</e>");
}

}  // namespace
}  // namespace Zantor
