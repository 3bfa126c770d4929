#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "setup/logic/delimited_text.h"

namespace {

using Fields = std::vector<std::string>;

TEST(DelimitedText, Split) {
  const TDelimitedFormat semicolon{';', '"'};
  const std::vector<std::pair<std::string, Fields>> cases = {
      {"", {}},
      {"a", {"a"}},
      {"InstanceName;A;B", {"InstanceName", "A", "B"}},
      {"a;", {"a", ""}},
      {";", {"", ""}},
      {"a b;c", {"a b", "c"}},
      {"\"x;y\";z", {"x;y", "z"}},
      {"\"say \"\"hi\"\"\";2", {"say \"hi\"", "2"}},
      {"\"\"", {""}},
      {"\"open", {"open"}},
      {"\"q\"tail;n", {"qtail", "n"}},
      {"mid\"dle;n", {"mid\"dle", "n"}},
      {"a,b;c", {"a,b", "c"}},
  };
  for (const auto& [line, expected] : cases) EXPECT_EQ(SplitDelimited(line, semicolon), expected) << line;
  EXPECT_EQ(SplitDelimited("a\tb c\t", {'\t', '"'}), (Fields{"a", "b c", ""}));
}

TEST(DelimitedText, JoinQuotesWhereNeededAndReadsBack) {
  const TDelimitedFormat comma{',', '"'};
  EXPECT_EQ(JoinDelimited({"InstanceName", "Cam", "Zone"}, comma), "InstanceName,Cam,Zone");
  EXPECT_EQ(JoinDelimited({"a,b", "say \"hi\"", "two words", "line\nbreak", ""}, comma),
            "\"a,b\",\"say \"\"hi\"\"\",\"two words\",\"line\nbreak\",");
  EXPECT_EQ(JoinDelimited({""}, comma), "\"\"");
  EXPECT_EQ(JoinDelimited({"a\tb"}, {'\t', '"'}), "\"a\tb\"");
  const Fields tricky = {"", "x;y", "\"", " lead", "plain", ""};
  for (const char delimiter : {',', '\t', ';'}) {
    const TDelimitedFormat format{delimiter, '"'};
    EXPECT_EQ(SplitDelimited(JoinDelimited(tricky, format), format), tricky) << delimiter;
    EXPECT_EQ(SplitDelimited(JoinDelimited({""}, format), format), Fields{""});
  }
}

TEST(DelimitedText, Lines) {
  EXPECT_EQ(SplitTextLines(""), Fields{});
  EXPECT_EQ(SplitTextLines("a\r\nb\nc\rd"), (Fields{"a", "b", "c", "d"}));
  EXPECT_EQ(SplitTextLines("a\r\n"), Fields{"a"});
  EXPECT_EQ(SplitTextLines("a\n\nb"), (Fields{"a", "", "b"}));
  EXPECT_EQ(SplitTextLines("\n"), Fields{""});
}

}  // namespace
