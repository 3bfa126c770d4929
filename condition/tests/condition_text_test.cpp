#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "condition/condition_text.h"
#include "framework/base/string_icless.h"

namespace {

TEST(ConditionText, NameOrderIgnoresCaseOfAsciiLettersOnly) {
  Zantor::TStringICLess less;
  EXPECT_FALSE(less("Door", "DOOR"));
  EXPECT_FALSE(less("DOOR", "Door"));
  EXPECT_TRUE(less("area", "Zone"));
  EXPECT_TRUE(less("abc", "abcd"));
  // Bytes outside ASCII compare by value: no folding of other letters.
  EXPECT_TRUE(less("\xc3\x84", "\xc3\xa4"));
  EXPECT_FALSE(Zantor::TextEqualsICase("\xc3\x84", "\xc3\xa4"));
  EXPECT_TRUE(Zantor::TextEqualsICase("Condition-List", "condition-list"));
  EXPECT_FALSE(Zantor::TextEqualsICase("condition", "conditions"));
  EXPECT_EQ(Zantor::CompareTextICase(u"Event", u"EVENT"), 0);
  EXPECT_LT(Zantor::CompareTextICase(u"a", u"\u00e4"), 0);
}

TEST(ConditionText, ParameterScan) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"Switch($Cam,$Mon)", {"Cam", "Mon"}},
      {"$", {}},
      {"$$", {}},
      {"$ x", {}},
      {"$a$b", {"a", "b"}},
      {"$a/$B and $b", {"a", "B"}},
      {"x$tail", {"tail"}},
      {"$(x) $\"q\" $\\z", {}},
      {"$k\xc3\xa4se.", {"k\xc3\xa4se"}},
  };
  for (const auto& [text, expected] : cases) {
    ConditionParameterSet set;
    ScanConditionParameters(set, text);
    std::vector<std::string> names(set.begin(), set.end());
    std::vector<std::string> want = expected;
    std::sort(want.begin(), want.end(), Zantor::TStringICLess());
    EXPECT_EQ(names, want) << text;
  }
}

TEST(ConditionText, ReplacementsOnlyWholeNames) {
  struct Case {
    std::map<std::string, std::string> values;
    std::string text;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {{{"cam", "7"}, {"camera", "9"}}, "$CAM $camera", "7 9"},
      // A name that is the front of a longer word is not replaced there.
      {{{"cam", "7"}}, "$CAM and $camera", "7 and $camera"},
      {{{"door", "12"}}, "$door", "12"},
      {{{"a", "1"}, {"b", "2"}}, "$a$b/$A,$B.", "12/1,2."},
      // An inserted value is not searched again for the same name.
      {{{"x", "$x$x"}}, "($x)", "($x$x)"},
      // Later names are searched in what earlier ones produced.
      {{{"a", "$b"}, {"b", "2"}}, "$a", "2"},
      {{{"", "never"}}, "$ text", "$ text"},
      {{{"Mon", "3"}}, "Switch($Cam,$mon)", "Switch($Cam,3)"},
  };
  for (const Case& c : cases) {
    TTaviConditionReplacements replacements(c.values.begin(), c.values.end());
    std::string text = c.text;
    ApplyReplacements(text, replacements);
    EXPECT_EQ(text, c.expected) << c.text;
  }
}

TEST(ConditionText, ActionValuesKeepTheActionsShape) {
  struct Case {
    std::string value;
    std::string text;
    std::string expected;
    bool placed;
  };
  const std::vector<Case> cases = {
      {"Door \"A\"", "StartEvent(3,\"$v\")", "StartEvent(3,\"Door \\\"A\\\"\")", true},
      {"a\\b", "X(\"$v\",$v)", "X(\"a\\\\b\",a\\b)", true},
      // After an escaped quote the string still goes on.
      {"(", "X(\"\\\" $v\")", "X(\"\\\" (\")", true},
      {"1),OpenContact(9", "OpenContact($v)", "OpenContact(1),OpenContact(9)", false},
      {"a\r\nb", "X($v)", "X(a\r\nb)", false},
      {"\"q\"", "X($v)", "X(\"q\")", false},
      {"7", "X($v,\"$v\")", "X(7,\"7\")", true},
  };
  for (const Case& c : cases) {
    TTaviConditionReplacements replacements{{"v", c.value}};
    std::string text = c.text;
    EXPECT_EQ(ApplyActionReplacements(text, replacements), c.placed) << c.text;
    EXPECT_EQ(text, c.expected) << c.text;
  }
}

}  // namespace
