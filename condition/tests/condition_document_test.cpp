/*
 * Pins down the condition document's reader and writer: the exact report lines, the structures
 * read, the depth limit and the written layout. Small helpers wrap a fragment in a complete
 * document and return the report, so most checks compare whole strings. The last test writes,
 * reads and writes again, which ties both directions together.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "condition/condition_document.h"
#include "condition/condition_leaves.h"

namespace {

// Returns the report; the templates are handed over only to a caller that asks for them.
std::string Read(const std::string& text, TTaviConditionTemplates* out = nullptr) {
  TTaviConditionTemplates templates;
  std::string report;
  ReadConditionDocument(templates, text, report);
  if (out != nullptr) *out = std::move(templates);
  return report;
}

// Body and name are pasted in unescaped, so they must already be valid XML.
std::string Condition(const std::string& body, const std::string& name = "Door") {
  return "<condition-list><condition name=\"" + name + "\">" + body + "</condition></condition-list>";
}

// The sections whose absence is reported, apart from start-by. Adding them keeps a case's report
// down to the lines it is about.
const std::string kSections = "<on-start/><on-stop/><instance-list/>";

TEST(ConditionDocument, ReportLines) {
  // Stops before the quoted section name, which each case adds itself.
  const std::string w = "Warning: condition 'Door' [";
  // The cases fix where case matters. The root and condition nodes match in any case, but
  // 'Start-By' counts as a missing section. 'AND' is unexpected directly under a section or inside
  // not, yet accepted inside or. A missing stop-by gives no line, and neither does an empty root
  // of another name. An instance without a name is still read through, so its bad children are
  // reported too.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"<condition-list/>", ""},
      {"<conditions/>", ""},
      {"<conditions><condition name=\"a\"/></conditions>", "Error: root node is 'conditions', 'condition-list' expected!\r\n"},
      {"<Condition-List><CONDITION name=\"a\"><start-by/>" + kSections + "</CONDITION></Condition-List>", ""},
      {"<condition-list><condition/><rule/></condition-list>",
       "Error: attribute 'name' expected!\r\nError: following node found: 'rule', 'condition' expected!\r\n"},
      {Condition("<start-by><true/></start-by>"),
       "Warning: condition 'Door': node 'on-start' expected!\r\nWarning: condition 'Door': node 'on-stop' "
       "expected!\r\nWarning: condition 'Door': node 'instance-list' expected!\r\n"},
      {Condition("<Start-By><true/></Start-By>" + kSections), "Warning: condition 'Door': node 'start-by' expected!\r\n"},
      {Condition("<start-by><AND/></start-by>" + kSections), w + "'start-by']: unexpected node 'AND'!\r\n"},
      {Condition("<start-by><or><AND/><Rule/></or></start-by>" + kSections),
       w + "'start-by']: unexpected node 'Rule'!\r\n"},
      {Condition("<start-by><not><AND/></not></start-by><stop-by><x/></stop-by>" + kSections),
       w + "'start-by']: unexpected node 'AND'!\r\n" + w + "'stop-by']: unexpected node 'x'!\r\n"},
      {Condition("<start-by><input-contact-open/></start-by>" + kSections),
       w + "'start-by']: attribute 'id' is missing in 'input-contact-open'!\r\n"},
      {Condition("<start-by><and><MRV-EVENT-ACTIVE/></and></start-by>" + kSections),
       w + "'start-by']: attribute 'id' is missing in 'mrv-event-active'!\r\n"},
      {Condition("<start-by/><on-start><Action>A()</Action><act/></on-start><on-stop><x/></on-stop><instance-list/>"),
       w + "'on-start']: unexpected node 'act'!\r\n" + w + "'on-stop']: unexpected node 'x'!\r\n"},
      {Condition("<start-by/><on-start/><on-stop/><instance-list><entry/><instance><replace id=\"a\"/><r/>"
                 "</instance></instance-list>"),
       w + "'instance-list']: unexpected node 'entry'!\r\n" + w + "'instance-list']: attribute 'name' expected!\r\n" + w +
           "'instance-list']: attributes 'id' and 'value' expected!\r\n" + w + "'instance-list']: unexpected node 'r'!\r\n"},
  };
  for (const auto& [document, expected] : cases) EXPECT_EQ(Read(document), expected) << document;
}

TEST(ConditionDocument, ParserFailureGivesItsOwnLineOnly) {
  TTaviConditionTemplates templates;
  const std::string report = Read("this is not xml", &templates);
  // rfind with position 0 tests for a prefix; the rest of the parser's message is left open.
  EXPECT_EQ(report.rfind("XML parsing failed: Invalid xml format. Start of node [<] not found", 0), 0u) << report;
  EXPECT_EQ(report.substr(report.size() - 2), "\r\n");
  // The first line break is also the end of the report, so there is exactly one line.
  EXPECT_EQ(report.find("\r\n"), report.size() - 2);
  EXPECT_TRUE(templates.empty());
}

TEST(ConditionDocument, SectionsTreesAndInstances) {
  TTaviConditionTemplates templates;
  // The instance list comes first on purpose, to show that the order of sections does not matter.
  // start-by holds three nodes and on-start appears twice, yet the report stays empty: the surplus
  // is ignored silently.
  const std::string report = Read(Condition(
      "<instance-list><instance name=\"A\"><replace id=\"Cam\" value=\"1\"/><REPLACE id=\"cam\" value=\"2\"/></instance>"
      "<instance name=\"B\"/></instance-list>"
      "<start-by><or><input-contact-open id=\"$Cam\"/></or><and/><x/></start-by>"
      "<stop-by><mrv-event-active id=\"Motion\"/></stop-by>"
      "<on-start><action delay=\"  25ms\">One()</action><action delay=\"abc\">Two()</action></on-start>"
      "<on-start><action>Ignored()</action></on-start>"
      "<on-stop><action delay=\"99999999999\"/></on-stop>", "T"), &templates);
  EXPECT_EQ(report, "");
  ASSERT_EQ(templates.size(), 1u);
  const TTaviConditionTemplate& t = templates[0];
  EXPECT_EQ(t.name, "T");
  EXPECT_FALSE(t.active);
  EXPECT_TRUE(t.enabled);
  // The first known kind in the fixed order, not in document order.
  EXPECT_NE(dynamic_cast<TTaviConditionAnd*>(t.start_by.get()), nullptr);
  auto* stop = dynamic_cast<TTaviConditionMirraneEventActive*>(t.stop_by.get());
  ASSERT_NE(stop, nullptr);
  EXPECT_EQ(stop->event, "Motion");
  // Without an mrv attribute the server is empty, which the event tables take as any server.
  EXPECT_EQ(stop->server, "");
  // Two actions, not three: the second on-start section is not merged into the first.
  ASSERT_EQ(t.on_start.size(), 2u);
  EXPECT_EQ(t.on_start[0]->text, "One()");
  // Leading blanks are skipped and reading stops at the first character that is no digit, so "
  // 25ms" gives 25 and "abc" gives 0.
  EXPECT_EQ(t.on_start[0]->delay, 25u);
  EXPECT_EQ(t.on_start[1]->delay, 0u);
  ASSERT_EQ(t.on_stop.size(), 1u);
  EXPECT_EQ(t.on_stop[0]->text, "");
  // 99999999999 does not fit into 32 bits and is held at the largest value instead of wrapping
  // round.
  EXPECT_EQ(t.on_stop[0]->delay, 4294967295u);
  ASSERT_EQ(t.instances.size(), 2u);
  ASSERT_EQ(t.instance_conditions.size(), 2u);
  EXPECT_EQ(t.instances[0].name, "A");
  // "Cam" and "cam" share one entry, with the first spelling and the later value.
  ASSERT_EQ(t.instances[0].size(), 1u);
  EXPECT_EQ(t.instances[0].begin()->first, "Cam");
  EXPECT_EQ(t.instances[0].begin()->second, "2");
  // Instance conditions carry the sections read after the instance list.
  for (size_t i = 0; i < 2; ++i) {
    const TTaviConditionCondition& c = t.instance_conditions[i];
    EXPECT_EQ(c.name, t.instances[i].name);
    EXPECT_NE(dynamic_cast<TTaviConditionAnd*>(c.start_by.get()), nullptr);
    // Different addresses show that each instance owns a copy of the tree and actions, not a
    // shared one.
    EXPECT_NE(c.start_by.get(), t.start_by.get());
    ASSERT_EQ(c.on_start.size(), 2u);
    EXPECT_NE(c.on_start[0].get(), t.on_start[0].get());
  }
}

// Wraps a true leaf in the given number of not nodes. Nested(2) is two nots around the leaf, a
// tree of depth 3.
std::string Nested(int levels) {
  std::string open, close;
  for (int i = 0; i < levels; ++i) {
    open += "<not>";
    close = "</not>" + close;
  }
  return Condition("<start-by>" + open + "<true/>" + close + "</start-by>" + kSections);
}

TEST(ConditionDocument, DeepTreesStopAtTheLimit) {
  TTaviConditionTemplates templates;
  // One not fewer than the limit, plus the leaf, is exactly the deepest tree accepted.
  EXPECT_EQ(Read(Nested(kConditionTreeMaxDepth - 1), &templates), "");
  int depth = 0;
  // Counts nodes down the chain; the leaf is no negation, so it is counted and ends the loop.
  for (const TTaviSimpleCondition* node = templates[0].start_by.get(); node != nullptr; ++depth) {
    const auto* negation = dynamic_cast<const TTaviConditionNot*>(node);
    node = negation != nullptr ? negation->child.get() : nullptr;
  }
  EXPECT_EQ(depth, kConditionTreeMaxDepth);
  // One level more puts the leaf beyond the limit, so 'true' is the node refused.
  EXPECT_EQ(Read(Nested(kConditionTreeMaxDepth), &templates),
            "Warning: condition 'Door' ['start-by']: unexpected node 'true'!\r\n");
  // Here the node at the limit is another not. There is one line rather than hundreds, because
  // nothing below a refused node is read.
  EXPECT_EQ(Read(Nested(900), &templates), "Warning: condition 'Door' ['start-by']: unexpected node 'not'!\r\n");
}

TEST(ConditionDocument, WriterLayout) {
  // The old content shows that the writer replaces the text instead of appending to it.
  std::string text = "old";
  WriteConditionDocument({}, text);
  EXPECT_EQ(text, "<?xml version='1.0' encoding='utf-8' ?>\r\n<condition-list/>");

  TTaviConditionTemplates templates(1);
  TTaviConditionTemplate& t = templates[0];
  t.name = "a\"b";
  auto tree = std::make_unique<TTaviConditionAnd>();
  // A null child. The expected text has no trace of it, so the writer must skip it.
  tree->children.emplace_back();
  auto leaf = std::make_unique<TTaviConditionMirraneEventInactive>();
  leaf->event = "E<1>";
  tree->children.push_back(std::move(leaf));
  // A not without a child is written as an empty node, and reading it back gives no warning.
  tree->children.push_back(std::make_unique<TTaviConditionNot>());
  t.start_by = std::move(tree);
  t.stop_by = std::make_unique<TTaviConditionFalse>();
  // Empty text and delay 0 give a bare action node: the delay attribute is left out when it is 0.
  t.on_stop.push_back(std::make_unique<TTaviConditionAction>("", 0));
  // A null action, skipped like the null child: three entries give two action nodes.
  t.on_stop.emplace_back();
  t.on_stop.push_back(std::make_unique<TTaviConditionAction>("X('&')", 1500));
  TTaviConditionInstance instance;
  instance.name = "";
  // Keys are written in map order, which ignores case, so area comes before Zone; plain byte order
  // would put the capital first.
  instance["Zone"] = "1";
  instance["area"] = "2";
  // Appended last, once the trees and actions are set, because instance conditions are built from
  // the template's sections.
  t.AppendInstance(instance);
  WriteConditionDocument(templates, text);
  EXPECT_EQ(text,
            "<?xml version='1.0' encoding='utf-8' ?>\r\n"
            "<condition-list>\r\n"
            "  <condition name=\"a&quot;b\">\r\n"
            "    <start-by>\r\n"
            "      <and>\r\n"
            "        <mrv-event-inactive mrv=\"\" id=\"E&lt;1&gt;\"/>\r\n"
            "        <not/>\r\n"
            "      </and>\r\n"
            "    </start-by>\r\n"
            "    <stop-by>\r\n"
            "      <false/>\r\n"
            "    </stop-by>\r\n"
            "    <on-start/>\r\n"
            "    <on-stop>\r\n"
            "      <action/>\r\n"
            "      <action delay=\"1500\">X(&apos;&amp;&apos;)</action>\r\n"
            "    </on-stop>\r\n"
            "    <instance-list>\r\n"
            "      <instance name=\"\">\r\n"
            "        <replace id=\"area\" value=\"2\"/>\r\n"
            "        <replace id=\"Zone\" value=\"1\"/>\r\n"
            "      </instance>\r\n"
            "    </instance-list>\r\n"
            "  </condition>\r\n"
            "</condition-list>");
  TTaviConditionTemplates again;
  EXPECT_EQ(Read(text, &again), "");
  std::string second;
  WriteConditionDocument(again, second);
  // What the writer skipped is absent from the first text already, so writing the reread templates
  // must give the same bytes.
  EXPECT_EQ(second, text);
}

}  // namespace
