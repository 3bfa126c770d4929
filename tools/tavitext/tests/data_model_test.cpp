// The data model: the matrix character set, texts, groups and positions.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <string_view>

#include "tools/tavitext/io_group.h"
#include "tools/tavitext/rk4_types.h"
#include "tools/tavitext/rk_text.h"
#include "tools/tavitext/text_position.h"

using namespace tavitext;

namespace {

// The message SetText refuses the text with; empty when it stores it.
std::string Refusal(TRKText& object, const std::string& text) {
  try {
    object.SetText(text);
  } catch (const std::invalid_argument& error) {
    return error.what();
  }
  return {};
}

const std::string kInvalid = "The text contains at least one invalid character";
const std::string kTooLong = "The text exceeds the maximum length of 63 characters";

}  // namespace

TEST(MatrixCharSet, HoldsTheTableExactly) {
  const std::u32string& set = MatrixCharSet();
  EXPECT_EQ(set.size(), 120u);
  const std::u32string_view inside = U" !\"%'()*+,-./09:<=>?AZ\\azµ¿ÃÄÅÆÇÈÖØÜßàáïñöøü";
  const std::u32string_view outside = U"#$&;@[]^_`{|}~\t\x7F\x80\xA0\xC0\xD7\xF0\xF7\xFD€";
  for (const char32_t c : inside) EXPECT_TRUE(IsMatrixChar(c)) << int(c);
  for (const char32_t c : outside) EXPECT_FALSE(IsMatrixChar(c)) << int(c);
}

TEST(RKText, StartsEmptyAndStoresUpTo63Characters) {
  TInputText text;
  EXPECT_EQ(text.Number, 0);
  EXPECT_EQ(text.Text(), "");
  const std::string longest(63, 'A');
  EXPECT_EQ(Refusal(text, longest), "");
  EXPECT_EQ(text.Text(), longest);
  EXPECT_EQ(Refusal(text, std::string(64, 'B')), kTooLong);
  EXPECT_EQ(text.Text(), longest);
  // The limit counts characters: 63 two-byte characters are stored.
  std::string umlauts;
  for (int i = 0; i < 63; ++i) umlauts += "Ä";
  EXPECT_EQ(Refusal(text, umlauts), "");
  EXPECT_EQ(Refusal(text, umlauts + "Ä"), kTooLong);
  EXPECT_EQ(Refusal(text, ""), "");
  EXPECT_EQ(text.Text(), "");
}

TEST(RKText, RefusesCharactersOutsideTheSetAndReplaceMarksThem) {
  struct TCase {
    std::string Text;
    std::string Replaced;
  };
  const TCase cases[] = {
      {"Cam#1", "Cam#1"},   {"a;b", "a#b"},   {"x@y", "x#y"},     {"[Gate]", "#Gate#"},
      {"door_2", "door#2"}, {"a\tb", "a#b"},  {"Ä€z", "Ä#z"},     {"bad\xC3", "bad#"},
  };
  for (const TCase& c : cases) {
    TAlarmText text;
    text.SetText("old");
    EXPECT_EQ(Refusal(text, c.Text), kInvalid) << c.Text;
    EXPECT_EQ(text.Text(), "old");
    std::string cleaned = c.Text;
    EXPECT_TRUE(ReplaceInvalidChars(cleaned)) << c.Text;
    EXPECT_EQ(cleaned, c.Replaced);
    // "#" is outside the set itself.
    EXPECT_EQ(Refusal(text, cleaned), kInvalid) << cleaned;
  }
}

TEST(RKText, PercentAndBackslashPassAndTheCharacterCheckComesFirst) {
  TMacroText text;
  EXPECT_EQ(Refusal(text, "100% \\ Ök"), "");
  EXPECT_EQ(text.Text(), "100% \\ Ök");
  EXPECT_EQ(Refusal(text, std::string(69, 'x') + "#"), kInvalid);
}

TEST(ReplaceInvalidChars, LeavesTextsOfTheSetAlone) {
  std::string text = "Eingang Süd 12%";
  EXPECT_FALSE(ReplaceInvalidChars(text));
  EXPECT_EQ(text, "Eingang Süd 12%");
  std::string empty;
  EXPECT_FALSE(ReplaceInvalidChars(empty));
  EXPECT_EQ(empty, "");
}

TEST(CreateObjects, MakeTheClassOfTheTableKindOnly) {
  EXPECT_NE(dynamic_cast<TInputText*>(CreateTextObject(0).get()), nullptr);
  EXPECT_NE(dynamic_cast<TAlarmText*>(CreateTextObject(1).get()), nullptr);
  EXPECT_NE(dynamic_cast<TOutputText*>(CreateTextObject(2).get()), nullptr);
  EXPECT_NE(dynamic_cast<TMacroText*>(CreateTextObject(3).get()), nullptr);
  EXPECT_EQ(CreateTextObject(4), nullptr);
  EXPECT_EQ(CreateTextObject(-1), nullptr);
  EXPECT_EQ(CreateGroupObject(0), nullptr);
  EXPECT_EQ(CreateGroupObject(6), nullptr);
  auto input = CreateGroupObject(4);
  auto output = CreateGroupObject(5);
  ASSERT_NE(dynamic_cast<TInputGroup*>(input.get()), nullptr);
  ASSERT_NE(dynamic_cast<TOutputGroup*>(output.get()), nullptr);
  EXPECT_FALSE(input->SecondGroup);
}

TEST(IOGroup, NamesItsGroupsFromTheStringTable) {
  TIOGroup base;
  TInputGroup input;
  TOutputGroup output;
  EXPECT_EQ(base.GetName(), "First group");
  EXPECT_EQ(input.GetName(), "Group 1");
  EXPECT_EQ(output.GetName(), "Group A");
  base.SecondGroup = true;
  input.SetSecondGroup(-7);
  output.SetSecondGroup(2);
  EXPECT_EQ(base.GetName(), "Second Group");
  EXPECT_EQ(input.GetName(), "Group 2");
  EXPECT_EQ(output.GetName(), "Group B");
  EXPECT_TRUE(input.GetSecondGroup());
  output.SetSecondGroup(0);
  EXPECT_FALSE(output.GetSecondGroup());
}

TEST(TextPosition, ComparesEveryField) {
  TTextPosition a;
  EXPECT_FALSE(a.Active);
  EXPECT_EQ(a.LineNo, 1);
  EXPECT_EQ(a.VerticalAlign, 0);
  EXPECT_EQ(a.HorizontalAlign, 0);
  TTextPosition b;
  EXPECT_TRUE(a.Equals(b));
  b.HorizontalAlign = 2;
  EXPECT_FALSE(a.Equals(b));
  TTextPosition c;
  c.SetLineNo(3);  // both inactive, lines differ
  EXPECT_FALSE(a.Equals(c));
  TTextPosition d;
  d.VerticalAlign = 1;
  EXPECT_FALSE(a.Equals(d));
  TTextPosition e;
  e.Active = true;
  EXPECT_FALSE(a.Equals(e));
  c.SetLineNo(-5);
  EXPECT_EQ(c.LineNo, -5);
  a.Assign(b);
  EXPECT_TRUE(a.Equals(b));
}

TEST(PositionEntry, GivesItsOwnPositionsAndRefusesOtherIndexes) {
  TPositionEntry entry;
  entry.Position(3).LineNo = 4;
  EXPECT_EQ(entry.Position(3).LineNo, 4);
  EXPECT_EQ(&entry.Position(2), &entry.Position(2));
  for (const int index : {4, -1}) {
    try {
      entry.Position(index);
      ADD_FAILURE() << index;
    } catch (const std::out_of_range& error) {
      EXPECT_EQ(std::string(error.what()), "Index out of range (" + std::to_string(index) + ")");
    }
  }
  TPositionEntry copy;
  entry.Kind = 5;
  entry.Position(1).Active = true;
  copy.Assign(entry);
  EXPECT_EQ(copy.Kind, 5);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(copy.Position(i).Equals(entry.Position(i))) << i;
  EXPECT_NE(&copy.Position(1), &entry.Position(1));
}
