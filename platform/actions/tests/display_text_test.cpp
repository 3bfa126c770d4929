/*
 * Checks the text an action shows to people: its display name, then its parameters with formatted
 * values, each part closed by a semicolon. The priority level decides which catalogued parameters
 * appear, and the translation switch which side of the display names is used. Both settings
 * outlive a test, so the fixture puts them back after each one.
 */
#include "platform/actions/model/display_text.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/actions/model/catalogue_entries.h"
#include "platform/actions/model/match_action.h"
#include "platform/actions/tests/seeded_catalogue.h"

namespace PlxPLC {
namespace {

// The seeded display names are the translated ones; the level goes back to 5.
class DisplayTextTest : public SeededCatalogueTest {
 protected:
  void SetUp() override {
    SeededCatalogueTest::SetUp();
    SetNativeTranslation(false);
  }
  void TearDown() override {
    SetNativeTranslation(true);
    SetPriorityLevel(5);
    SeededCatalogueTest::TearDown();
  }
  static std::u16string Display(TPlxAction& action) {
    TPlxDisplayWriter writer;
    action.StoreToDisplayText(writer);
    return writer.text;
  }
  static TPlxAction* ZoomIn(TPlxAction* action) {
    const TMediaChannelID gate{12, u"Gate camera", 3};
    action->SetMediaChannelParameter(u"Camera", &gate);
    action->SetInt32Parameter(u"Speed", 5);
    return action;
  }
};

TEST_F(DisplayTextTest, ActionsShowDisplayNamesUpToThePriorityLevel) {
  EXPECT_EQ(PriorityLevel(), 5u);
  TOwned action(ZoomIn(new TPlxAction(u"ZoomIn", true)));
  // The channel shows its third member, then its name in brackets; the 12 appears nowhere.
  EXPECT_EQ(Display(*action.p), u"Zoom in; PTZ head: 3 (Gate camera); speed: 5;");

  // No "@ "; the description is a generic parameter of level 8.
  TOwned match_action(static_cast<TPlxMatchAction*>(ZoomIn(new TPlxMatchAction(u"ZoomIn", true))));
  match_action->SetDescription(u"Gate");
  EXPECT_EQ(Display(*match_action.p), u"Zoom in; PTZ head: 3 (Gate camera); speed: 5;");
  // A parameter appears when its own level is not above the one set, so the description at 8 is
  // hidden at 5 and shown from here on.
  SetPriorityLevel(8);
  EXPECT_EQ(Display(*match_action.p), u"Zoom in; Comment: \"Gate\"; PTZ head: 3 (Gate camera); speed: 5;");

  // Compared unsigned: the largest level shows everything, 0 nothing listed.
  SetPriorityLevel(0xffffffffu);
  EXPECT_EQ(Display(*action.p), u"Zoom in; PTZ head: 3 (Gate camera); speed: 5;");
  SetPriorityLevel(0);
  EXPECT_EQ(Display(*action.p), u"Zoom in;");
  // A parameter the catalogue does not know is always shown, under its own name.
  action->SetInt32Parameter(u"Extra", 1);
  EXPECT_EQ(Display(*action.p), u"Zoom in; Extra: 1;");

  // The published slot.
  SetPriorityLevel(5);
  BSTR text = nullptr;
  action->StoreToDisplayTextBuffer(&text);
  // Catalogued parameters come first and unknown ones after them. In key order, Extra would stand
  // between Camera and Speed.
  EXPECT_EQ(std::u16string(text), u"Zoom in; PTZ head: 3 (Gate camera); speed: 5; Extra: 1;");
  // The caller owns the string and has to free it.
  SysFreeString(text);
}

TEST_F(DisplayTextTest, ShownValues) {
  TOwned action(new TPlxAction(u"X", true));
  // With 0 as the third member, the first one is shown after "#:", so A gives 7. B has 4 there and
  // shows just that.
  const TMediaChannelID numbered{7, u"", 0};
  action->SetMediaChannelParameter(u"A", &numbered);
  const TMediaChannelID plain{7, u"", 4};
  action->SetMediaChannelParameter(u"B", &plain);
  // Printed in pairs with the members swapped, so 1, 2, 3, 4 becomes (2,1)-(4,3).
  const TPlcRect rect{1, 2, 3, 4};
  action->SetRectParameter(u"C", &rect);
  action->SetEnumParameter(u"D", 1, kDirectionEnum);
  // 9 is shown as a bare number because it finds no display name, while 1 does.
  action->SetEnumParameter(u"E", 9, kDirectionEnum);
  const TResourceID rest{{0xbaa41e7c, 0x9328, 0x427e, {0x94, 0x3d, 0xa6, 0x6b, 0x44, 0xef, 0x2f, 0xdb}}, u"r"};
  action->SetResourceParameter(u"F", &rest);
  const TResourceID unnamed{{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}}, u""};
  action->SetResourceParameter(u"G", &unnamed);
  const TEventTypeID event_type{5, u""};
  action->SetEventTypeParameter(u"H", &event_type);
  action->SetBoolParameter(u"I", true);
  action->SetStringParameter(u"J", u"text");
  const double half = 0.5;
  action->SetDoubleParameter(u"K", &half);
  char16_t record_name[] = u"a";
  const TPlcDataSetRecord record{1, 2, 3, 4, 5, record_name};
  action->SetDataSetParameter(u"L", &record, 1);
  EXPECT_EQ(Display(*action.p),
            u"X; A: #: 7; B: 4; C: (2,1)-(4,3); D: to the right; E: 9; F: 0; "
            u"G: \"00000001-0002-0003-0405-060708090a0b\"; H: 5; I: 1; J: \"text\"; K: 0.5; L: 1 2 3 4 5 'a';");
}

}  // namespace
}  // namespace PlxPLC
