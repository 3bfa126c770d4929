// The position editor: where a point of the monitor picture lands, the
// descriptions of positions, and editing the positions of the page through
// the editor by dragging markers and switching group combinations.
#include <gtest/gtest.h>

#include "tools/tavitext/edit_position_form.h"
#include "tools/tavitext/groups_frame.h"
#include "tools/tavitext/tests/text_page_fixture.h"

using namespace tavitext;
using namespace tavitext::testing;

namespace {


class PositionEditor : public TextPageTest {
 protected:
  TEditPositionForm& Editor() { return *m_program.Context.PositionEditor; }
  const TTextPosition& PagePosition(int kind, int combination) {
    return Document().Positions()[static_cast<size_t>(kind)].Entry.Position(combination);
  }
  // The page's Edit runs the script in the editor.
  void EditPositions(std::function<void(TEditPositionForm&)> script) {
    m_dialogs.ExpectModal("TEditPositionForm",
                          [script](TFormPresenter& form) { script(static_cast<TEditPositionForm&>(form)); });
    ASSERT_TRUE(Main().Click(TMainForm::kViewItems[kPagePositions]));
    ASSERT_TRUE(Main().Click("PositionEditButton"));
    EXPECT_EQ(Main().Form().ActiveControl, "PositionList");
  }
  static TBounds Marker(TEditPositionForm& editor, int kind) {
    return editor.Form().Get<TImageState>(TEditPositionForm::kMarkers[static_cast<size_t>(kind)]).Bounds;
  }
  // The user takes the marker with the mouse and moves it over the monitor.
  static bool DragMarker(TEditPositionForm& editor, int kind, int x, int y) {
    const char* marker = TEditPositionForm::kMarkers[static_cast<size_t>(kind)];
    editor.MouseDown(marker);
    EXPECT_EQ(editor.Form().DragSource, marker);
    const bool accepted = editor.DragOver("MonImage", x, y);
    editor.EndDragging();
    return accepted;
  }
};

TEST(PositionAt, MapsPointsOfThePictureToLinesAndAlignments) {
  const struct {
    int X, Y;
    int Line, Vertical, Horizontal;
  } kCases[] = {
      {30, 95, 4, 0, 0},    // the upper half of the middle band: top line 4
      {30, 96, 4, 1, 0},    // its lower half: bottom line 4
      {10, 20, 1, 0, 0},    // x below 24 counts as 25
      {300, 20, 1, 0, 2},   // x of 220 or more as 218
      {100, 50, 3, 0, 1},   // top line 3, centred
      {200, 170, 1, 1, 2},  // bottom line 1, right
      {30, 190, 1, 1, 0},   // below the picture: bottom line 1
      {30, 0, 1, 0, 0},     // above it: top line 1
      {30, 84, 4, 0, 0},    // the last rows of the halves stay on lines 4 and 1
      {30, 176, 1, 1, 0},
      {30, 108, 4, 1, 0},
      {30, 16, 1, 0, 0},
  };
  for (const auto& c : kCases) {
    const TTextPosition position = TEditPositionForm::PositionAt(c.X, c.Y);
    EXPECT_TRUE(position.Active);
    EXPECT_EQ(position.LineNo, c.Line) << c.X << "," << c.Y;
    EXPECT_EQ(position.VerticalAlign, c.Vertical) << c.X << "," << c.Y;
    EXPECT_EQ(position.HorizontalAlign, c.Horizontal) << c.X << "," << c.Y;
  }
}

TEST(PositionDescription, OffWhenInactiveElseSideLineAndAlignment) {
  const struct {
    TTextPosition Position;
    const char* Text;
  } kCases[] = {
      {MakePosition(false, 7, 1, 9), "OFF"},
      {MakePosition(false, 1, 0, 0), "OFF"},
      {MakePosition(true, 7, 0, 0), "Topinvalid; Left"},
      {MakePosition(true, 1, 0, 0), "Top1st; Left"},
      {MakePosition(true, 2, 1, 1), "Bottom2nd; Centered"},
      {MakePosition(true, 3, 5, 2), "Bottom3rd; Right"},
      {MakePosition(true, 4, 0, 3), "Top4th; "},
  };
  for (const auto& c : kCases) EXPECT_EQ(TEditPositionForm::Describe(c.Position), c.Text);
}

TEST_F(PositionEditor, AFifthTextOnOnePlaceIsRefusedAndTheFourthSitsFiftySevenPixelsRight) {
  EditPositions([](TEditPositionForm& editor) {
    // New settings at I1/OA: input top line 1, alarm top line 2, macro bottom
    // line 2, date bottom line 1, time bottom line 1 right.
    const TBounds input = Marker(editor, 0);
    EXPECT_EQ(input.Left, TEditPositionForm::kMonitor.Left + 24);
    EXPECT_EQ(input.Top, TEditPositionForm::kMonitor.Top + 17);
    EXPECT_TRUE(editor.Form().Get<TSpeedButtonState>("InputButton").Down);
    EXPECT_FALSE(editor.Form().Get<TSpeedButtonState>("OutputButton").Down);
    EXPECT_EQ(Marker(editor, 2).Left, editor.Form().ClientWidth);
    EXPECT_FALSE(editor.Form().Get<TImageState>("OutputImg").Visible);
    for (int kind : {1, 3, 4}) EXPECT_TRUE(DragMarker(editor, kind, 30, 20)) << kind;
    EXPECT_EQ(editor.Form().Get<TLabelState>("PositionLabel").Caption, "Top1st; Left");
    EXPECT_EQ(Marker(editor, 1).Left, input.Left + 19);
    EXPECT_EQ(Marker(editor, 3).Left, input.Left + 38);
    EXPECT_EQ(Marker(editor, 4).Left, input.Left + 57);
    EXPECT_EQ(Marker(editor, 4).Top, input.Top);
    // The fifth stays where it was.
    const TBounds time = Marker(editor, 5);
    EXPECT_FALSE(DragMarker(editor, 5, 40, 30));
    EXPECT_EQ(Marker(editor, 5).Left, time.Left);
    EXPECT_EQ(editor.MarkerPosition(5).HorizontalAlign, 2);
    // A marker is no place to drop another one; only the dragged one takes itself.
    editor.MouseDown("TimeImg");
    EXPECT_FALSE(editor.DragOver("InputImg", 1, 1));
    EXPECT_TRUE(editor.DragOver("TimeImg", 1, 1));
    editor.EndDragging();
    editor.Click("OkButton");
  });
  EXPECT_TRUE(PagePosition(4, 0).Equals(MakePosition(true, 1, 0, 0)));
  EXPECT_TRUE(PagePosition(5, 0).Equals(MakePosition(true, 1, 1, 2)));
  EXPECT_EQ(Main().Form().Get<TListViewState>("PositionList").Item(4).SubItems.at(0), "Top1st; Left");
  EXPECT_TRUE(Document().Modified);
  EXPECT_EQ(m_dialogs.Problems(), "");
}

TEST_F(PositionEditor, EachCombinationKeepsItsPositionsAcrossSwitches) {
  EditPositions([](TEditPositionForm& editor) {
    const TBounds alarm = Marker(editor, 1);
    // I2/OB starts empty; the input button places the input text, the next
    // click on the monitor puts it at the bottom right.
    editor.Click("InputGroup2");
    editor.Click("OutputGroupB");
    EXPECT_FALSE(editor.Form().Get<TSpeedButtonState>("InputButton").Down);
    EXPECT_EQ(Marker(editor, 1).Left, editor.Form().ClientWidth);
    editor.Click("InputButton");
    EXPECT_EQ(editor.Form().DragSource, "InputButton");
    EXPECT_TRUE(editor.DragOver("MonImage", 200, 170));
    editor.EndDragging();
    const TBounds input = Marker(editor, 0);
    EXPECT_EQ(input.Left, TEditPositionForm::kMonitor.Left + 154);
    EXPECT_EQ(input.Top, TEditPositionForm::kMonitor.Top + 177 - 17);
    // The alarm text gets a place here too, then goes off again.
    editor.Click("AlarmButton");
    editor.EndDragging();
    editor.Click("AlarmButton");
    EXPECT_FALSE(editor.MarkerPosition(1).Active);

    editor.Click("InputGroup1");
    editor.Click("OutputGroupA");
    EXPECT_EQ(Marker(editor, 1).Left, alarm.Left);
    EXPECT_EQ(Marker(editor, 1).Top, alarm.Top);
    EXPECT_EQ(Marker(editor, 0).Top, TEditPositionForm::kMonitor.Top + 17);
    editor.Click("InputGroup2");
    editor.Click("OutputGroupB");
    EXPECT_EQ(Marker(editor, 0).Left, input.Left);
    EXPECT_EQ(Marker(editor, 0).Top, input.Top);
    EXPECT_FALSE(editor.Form().Get<TSpeedButtonState>("AlarmButton").Down);
    editor.Click("OkButton");
  });
  EXPECT_TRUE(PagePosition(0, 3).Equals(MakePosition(true, 1, 1, 2)));
  EXPECT_FALSE(PagePosition(1, 3).Active);
  EXPECT_TRUE(PagePosition(1, 0).Equals(MakePosition(true, 2, 0, 0)));
  EXPECT_EQ(Main().Form().Get<TListViewState>("PositionList").Item(0).SubItems.at(3), "Bottom1st; Right");
  EXPECT_EQ(m_dialogs.Problems(), "");
}

TEST_F(PositionEditor, CancelLeavesThePositionsAndTheModifiedMark) {
  ASSERT_FALSE(Document().Modified);
  EditPositions([](TEditPositionForm& editor) {
    EXPECT_TRUE(DragMarker(editor, 0, 200, 170));
    editor.Click("OutputButton");
    editor.EndDragging();
    editor.Click("CancelButton");
  });
  EXPECT_TRUE(PagePosition(0, 0).Equals(MakePosition(true, 1, 0, 0)));
  EXPECT_FALSE(PagePosition(2, 0).Active);
  EXPECT_FALSE(Document().Modified);
  // The next edit starts again from the page's positions, at I1/OA.
  EditPositions([](TEditPositionForm& editor) {
    EXPECT_TRUE(editor.Form().Get<TRadioButtonState>("InputGroup1").Checked);
    EXPECT_TRUE(editor.Form().Get<TRadioButtonState>("OutputGroupA").Checked);
    EXPECT_TRUE(editor.MarkerPosition(0).Equals(MakePosition(true, 1, 0, 0)));
    EXPECT_FALSE(editor.MarkerPosition(2).Active);
    editor.Click("CancelButton");
  });
  EXPECT_EQ(m_dialogs.Problems(), "");
}

TEST_F(PositionEditor, EnterAndF2EditAndEveryKeyLeavesTheFocusOnTheList) {
  ASSERT_TRUE(Main().Click(TMainForm::kViewItems[kPagePositions]));
  for (int key : {VirtualKey::Return, VirtualKey::F1 + 1}) {
    m_dialogs.ExpectModal("TEditPositionForm", ModalResult::Cancel);
    Main().Form().ActiveControl = "GroupSendButton";
    PressKey("PositionList", key, key == VirtualKey::Return ? KeyChar::Return : 0);
    EXPECT_EQ(Main().Form().ActiveControl, "PositionList");
  }
  Main().Form().ActiveControl = "PositionEditButton";
  PressKey("PositionList", VirtualKey::Down, 0);
  EXPECT_EQ(Main().Form().ActiveControl, "PositionList");
  EXPECT_EQ(m_dialogs.ModalForms().size(), 2u);
  EXPECT_EQ(m_dialogs.Problems(), "");
}

}  // namespace
