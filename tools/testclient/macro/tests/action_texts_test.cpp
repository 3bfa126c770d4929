/*
 * Checks the way from an action's text to a match template and back, then the "<delay>;<text>"
 * lines built on it. The expected texts come from TextOf, which asks the message model directly
 * instead of going through ActionToText. The line cases tell three results of ParseActionLine
 * apart: a refused line, a delay alone, and a delay with a template.
 */
#include <gtest/gtest.h>

#include <string>

#include "tools/testclient/macro/action_texts.h"
#include "tools/testclient/macro/macro_player.h"
#include "messages/actions/act_alarms.h"
#include "tools/testclient/macro/tests/macro_test_support.h"

namespace {

using namespace testclient;
using namespace testclient_test;

TEST(ActionTexts, AnActionTextGivesItsTemplateAndComesBack) {
  const auto close = CloseContact(7);
  const auto custom = CustomAction(1, "go");
  for (TaviAPI_Namespace::CAction* action : {close.get(), custom.get()}) {
    const std::string text = TextOf(*action);
    const TMatchRef match = TextToMatchAction(text);
    ASSERT_NE(match.Get(), nullptr) << text;
    EXPECT_TRUE(match.Get()->Match(action)) << text;
    // The one reference is match itself; a higher count would mean that the parse kept one.
    EXPECT_EQ(match.Get()->RefCount(), 1) << "the message and its reference went";
    EXPECT_EQ(ActionToText(match), text);
  }
  // The parameter is part of the template: the one for contact 7 does not match contact 8.
  EXPECT_FALSE(Matches(TextToMatchAction(TextOf(*close)), *CloseContact(8)));
}

TEST(ActionTexts, OtherTextsGiveNoTemplate) {
  for (const char* text : {"?GetVideoInput(1)", "", "CloseKontact(7)", "CloseContact(", "just words"}) {
    EXPECT_EQ(TextToMatchAction(text).Get(), nullptr) << text;
  }
  EXPECT_EQ(ActionToText(TMatchRef()), "");
}

TEST(ActionLines, DelayAndActionAsTheFileHoldsThem) {
  const std::string closeText = TextOf(*CloseContact(7));
  struct Case {
    std::string line;
    bool accepted;
    uint32_t delay;
    bool action;
  };
  const Case cases[] = {
      {"1500;" + closeText, true, 1500, true},
      {"  -5;" + closeText, true, 4294967291u, true},
      {"+12;" + closeText, true, 12, true},
      {"abc;" + closeText, true, 0, true},
      {"7x9;" + closeText, true, 7, true},
      {"99999999999;" + closeText, true, 2147483647u, true},
      {"-99999999999;" + closeText, true, 2147483648u, true},
      {"250;", true, 250, false},
      {"250;no action", true, 250, false},
      {"250;" + closeText + ";more", true, 250, true},
      {closeText, false, 0, false},
      {"", false, 0, false},
  };
  for (const Case& c : cases) {
    QMakroPlayerAction action;
    // Both fields start with leftovers, so a line without an action must be seen to clear the old
    // template.
    action.Delay = 1;
    action.Action = TextToMatchAction(closeText);
    EXPECT_EQ(ParseActionLine(c.line, action), c.accepted) << c.line;
    EXPECT_EQ(action.Action.Get() != nullptr, c.action) << c.line << ": the old template is released first";
    // A refused line leaves Delay alone, so it is compared only on success.
    if (c.accepted) {
      EXPECT_EQ(action.Delay, c.delay) << c.line;
    }
  }
}

// The text form of an alarm acknowledge with two texts of those lengths.
std::string AckByMG(size_t first, size_t second) {
  TMessagePtr<TaviAPI_Namespace::CAction> action(
      new TaviAPI_Namespace::CActAckAlarmByMG(1, 2, std::string(first, 'a').c_str(), std::string(second, 'b').c_str()));
  return TextOf(*action);
}

TEST(ActionLines, TheActionTextIsCutTo1000BytesFirst) {
  std::string text = AckByMG(500, 500);
  ASSERT_GT(text.size(), 1000u);
  ASSERT_LE(text.size(), 1200u);
  // At most 1,200 bytes long, the text is only padded with blanks here, never cut.
  text.resize(1200, ' ');
  ASSERT_NE(TextToMatchAction(text).Get(), nullptr) << "whole, the text is an action";
  QMakroPlayerAction action;
  EXPECT_TRUE(ParseActionLine("5;" + text, action));
  EXPECT_EQ(action.Action.Get(), nullptr) << "cut to 1,000 bytes it is none";

  // Each letter less in the second text saves one byte: were the text 1,040 bytes long, 500 - 40 =
  // 460 letters would give exactly 1,000.
  const std::string fits = AckByMG(500, 500 - (AckByMG(500, 500).size() - 1000));
  ASSERT_EQ(fits.size(), 1000u);
  EXPECT_TRUE(ParseActionLine("5;" + fits, action));
  EXPECT_NE(action.Action.Get(), nullptr) << "exactly 1,000 bytes are kept";
}

}  // namespace
