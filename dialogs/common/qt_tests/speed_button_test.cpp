// The host's speed buttons, clickable labels, font heights and a form that
// takes the keys while none of its controls has the focus.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "dialogs/common/host/host_window.h"
#include "sample_form.h"

namespace {

class TPadForm : public TFormPresenter {
 public:
  TPadForm() : TFormPresenter("TPadForm") {
    TFormState& f = Form();
    f.Caption = "Pad";
    f.KeyPreview = true;
    f.BorderIcons = BorderIconSystemMenu | BorderIconMinimize;
    auto& field = f.Add<TLabelState>("Lab_Field");
    field.Caption = "12";
    field.Bold = true;
    field.FontHeight = 24;
    field.Colour = TColour::Gray;
    auto& edit = f.Add<TEditState>("E_Text");
    edit.TabStop = false;
    f.Add<TSpeedButtonState>("SB_Hold").Caption = "&Hold";
    f.Add<TActionState>("Act_Run").Caption = "Run";
    f.Add<TSpeedButtonState>("SB_Run").Action = "Act_Run";
    f.Get<TSpeedButtonState>("SB_Run").Icon = TStandardIcon::Left;
    for (TEventKind kind : {TEventKind::MouseDown, TEventKind::MouseUp, TEventKind::Click})
      On("SB_Hold", kind, [this](TFormEvent& e) {
        Log += e.Control + " " + EventKindName(e.Kind) + ";";
        Form().ActiveControl.clear();  // the focus leaves the edit
      });
    On("Act_Run", TEventKind::Execute, [this](TFormEvent&) { Log += "run;"; });
    On("Lab_Field", TEventKind::Click, [this](TFormEvent&) { Log += "field;"; });
    On("", TEventKind::KeyPress, [this](TFormEvent& e) {
      if (!Form().ActiveControl.empty()) return;
      Log += "press " + std::to_string(e.Key) + ";";
      e.Key = 0;
    });
    On("", TEventKind::KeyUp, [this](TFormEvent& e) {
      if (e.Key == VirtualKey::Tab) Log += "tab up " + Form().ActiveControl + ";";
    });
  }
  std::string Log;
};

TEST(HostSpeedButton, NeverTakesTheFocusAndReportsPressReleaseAndClick) {
  TPadForm form;
  THostWindow& window = HostWindowOf(form);
  ShowActive(window);
  auto* hold = window.findChild<QToolButton*>("SB_Hold");
  auto* run = window.findChild<QToolButton*>("SB_Run");
  ASSERT_TRUE(hold && run);
  EXPECT_EQ(hold->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(hold->text(), "&Hold");
  EXPECT_EQ(hold->toolButtonStyle(), Qt::ToolButtonTextOnly);
  EXPECT_EQ(run->text(), "Run");  // the action's caption
  EXPECT_EQ(run->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
  EXPECT_FALSE(run->icon().isNull());

  QTest::mousePress(hold, Qt::LeftButton);
  EXPECT_EQ(form.Log, "SB_Hold MouseDown;");
  QTest::mouseRelease(hold, Qt::LeftButton);
  EXPECT_EQ(form.Log, "SB_Hold MouseDown;SB_Hold MouseUp;SB_Hold Click;");
  EXPECT_EQ(QApplication::focusWidget(), nullptr);
  form.Log.clear();
  QTest::mouseClick(run, Qt::LeftButton);
  EXPECT_EQ(form.Log, "run;");
  form.Form().Get<TActionState>("Act_Run").Enabled = false;
  form.Refresh();
  EXPECT_FALSE(run->isEnabled());
}

TEST(HostSpeedButton, AToggleButtonShowsTheModelsStateAfterEachClick) {
  TPadForm form;
  auto& state = form.Form().Get<TSpeedButtonState>("SB_Hold");
  state.Toggle = true;
  state.Down = true;
  THostWindow& window = HostWindowOf(form);
  ShowActive(window);
  auto* hold = window.findChild<QToolButton*>("SB_Hold");
  ASSERT_NE(hold, nullptr);
  EXPECT_TRUE(hold->isCheckable());
  EXPECT_TRUE(hold->isChecked());
  QTest::mouseClick(hold, Qt::LeftButton);
  EXPECT_FALSE(state.Down);
  EXPECT_FALSE(hold->isChecked());
  QTest::mouseClick(hold, Qt::LeftButton);
  EXPECT_TRUE(state.Down);
  EXPECT_TRUE(hold->isChecked());
  state.Down = false;  // the program puts it up
  form.Refresh();
  EXPECT_FALSE(hold->isChecked());
  EXPECT_FALSE(window.findChild<QToolButton*>("SB_Run")->isCheckable());
}

TEST(HostSpeedButton, ALabelIsClickedWithTheLeftButton) {
  TPadForm form;
  THostWindow& window = HostWindowOf(form);
  ShowActive(window);
  auto* field = window.findChild<QLabel*>("Lab_Field");
  ASSERT_NE(field, nullptr);
  QTest::mouseClick(field, Qt::RightButton);
  EXPECT_EQ(form.Log, "");
  QTest::mouseClick(field, Qt::LeftButton);
  EXPECT_EQ(form.Log, "field;");
}

TEST(HostSpeedButton, TheFormTakesTheKeysWhileNoControlHasTheFocus) {
  TPadForm form;
  THostWindow& window = HostWindowOf(form);
  ShowActive(window);
  ASSERT_EQ(QApplication::focusWidget(), nullptr);
  QTest::keyClick(&window, Qt::Key_5);
  QTest::keyClick(&window, Qt::Key_Tab);
  EXPECT_EQ(form.Log, "press 53;tab up ;");

  // A control with the focus gets its keys; when the presenter takes the
  // focus away, the keys go to the form again.
  auto* edit = window.findChild<QLineEdit*>("E_Text");
  QTest::mouseClick(edit, Qt::LeftButton);
  ASSERT_EQ(QApplication::focusWidget(), edit);
  form.Log.clear();
  QTest::keyClick(edit, Qt::Key_7);
  QTest::keyClick(edit, Qt::Key_Tab);  // no tab stop to go to: the release finds the edit
  EXPECT_EQ(edit->text(), "7");
  EXPECT_EQ(form.Log, "tab up E_Text;");
  QTest::mouseClick(window.findChild<QToolButton*>("SB_Hold"), Qt::LeftButton);
  EXPECT_EQ(QApplication::focusWidget(), nullptr);
  form.Log.clear();
  QTest::keyClick(&window, Qt::Key_8);
  EXPECT_EQ(form.Log, "press 56;");
  EXPECT_EQ(edit->text(), "7");
}

TEST(HostSpeedButton, FontHeightsColoursAndTheMinimiseButtonReachTheWindow) {
  TPadForm form;
  THostWindow& window = HostWindowOf(form);
  EXPECT_TRUE(window.windowFlags() & Qt::WindowMinimizeButtonHint);
  auto* field = window.findChild<QLabel*>("Lab_Field");
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->font().pixelSize(), 24);
  EXPECT_TRUE(field->font().bold());
  EXPECT_EQ(field->palette().color(QPalette::Window), QColor(0x80, 0x80, 0x80));
  form.Form().Get<TLabelState>("Lab_Field").FontHeight = 0;
  form.Refresh();
  EXPECT_EQ(field->font().pixelSize(), window.font().pixelSize());  // the window's size again
  EXPECT_TRUE(field->font().bold());
  TSampleForm plain;
  EXPECT_FALSE(HostWindowOf(plain).windowFlags() & Qt::WindowMinimizeButtonHint);
}

}  // namespace
