// The mouse on a list view as the forms hear it: the click after the
// selection, on rows and on empty space, one double click per double click
// (also when it opens a form for the first time); and the up-down arrows.
#include <QLineEdit>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>

#include "dialogs/common/host/form_host.h"
#include "dialogs/common/host/host_up_down.h"
#include "sample_form.h"

namespace {

// The events of the sample form's list from the index on.
std::vector<std::string> ListEventsFrom(const TSampleForm& form, size_t first) {
  std::vector<std::string> events;
  for (size_t i = first; i < form.Events.size(); ++i)
    if (form.Events[i].rfind("LV_Items ", 0) == 0) events.push_back(form.Events[i]);
  return events;
}

QPoint RowCentre(QTreeWidget* tree, int row) { return tree->visualItemRect(tree->topLevelItem(row)).center(); }

TEST(HostListMouse, TheLeftButtonGoingUpClicksTheListAfterThePressSelected) {
  TSampleForm form;
  THostWindow& window = HostWindowOf(form);
  ShowActive(window);
  auto* tree = window.findChild<QTreeWidget*>("LV_Items");
  const QPoint empty(20, tree->viewport()->height() - 5);

  size_t first = form.Events.size();
  QTest::mousePress(tree->viewport(), Qt::LeftButton, {}, RowCentre(tree, 1));
  EXPECT_EQ(ListEventsFrom(form, first), (std::vector<std::string>{"LV_Items SelectItem 1"}));
  QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, RowCentre(tree, 1));
  EXPECT_EQ(ListEventsFrom(form, first), (std::vector<std::string>{"LV_Items SelectItem 1", "LV_Items Click"}));

  // Empty space is clicked too; the right button clicks nothing.
  first = form.Events.size();
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, empty);
  EXPECT_EQ(ListEventsFrom(form, first).back(), "LV_Items Click");
  first = form.Events.size();
  QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, RowCentre(tree, 0));
  for (const std::string& event : ListEventsFrom(form, first)) EXPECT_NE(event, "LV_Items Click");

  // A double click: the first click, the double click, and no click at its release.
  first = form.Events.size();
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, RowCentre(tree, 0));
  QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, RowCentre(tree, 0));
  QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, RowCentre(tree, 0));
  std::vector<std::string> events = ListEventsFrom(form, first);
  events.erase(std::remove(events.begin(), events.end(), "LV_Items SelectItem 0"), events.end());
  events.erase(std::remove(events.begin(), events.end(), "LV_Items SelectItem 1"), events.end());
  EXPECT_EQ(events, (std::vector<std::string>{"LV_Items Click", "LV_Items DoubleClick 0"}));
  // The next click after the double click is a click again.
  first = form.Events.size();
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, RowCentre(tree, 1));
  EXPECT_EQ(ListEventsFrom(form, first).back(), "LV_Items Click");
  window.done(0);
}

// A form that closes itself as soon as it shows, counting its showings.
class TClosingForm : public TSampleForm {
 public:
  int Showings = 0;

 protected:
  void FormShow() override {
    ++Showings;
    QTimer::singleShot(0, [this] {
      Close(ModalResult::Cancel);
      Refresh();
    });
  }
};

// The double click's handler shows a form whose window is made then: the
// double click still reaches the handler once.
TEST(HostListMouse, ADoubleClickThatOpensAFormTheFirstTimeOpensItOnce) {
  TSampleForm form;
  TClosingForm opened;
  int doubleClicks = 0;
  form.On("LV_Items", TEventKind::DoubleClick, [&](TFormEvent&) {
    ++doubleClicks;
    ShowFormModal(opened);
  });
  THostWindow& window = HostWindowOf(form);
  ShowActive(window);
  auto* tree = window.findChild<QTreeWidget*>("LV_Items");
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, RowCentre(tree, 0));
  QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, RowCentre(tree, 0));
  EXPECT_EQ(doubleClicks, 1);
  EXPECT_EQ(opened.Showings, 1);
  // And once again with the window made.
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, RowCentre(tree, 0));
  EXPECT_EQ(doubleClicks, 2);
  EXPECT_EQ(opened.Showings, 2);
  window.done(0);
}

// A number edit with its up-down control: 1 to 3.
class TUpDownForm : public TFormPresenter {
 public:
  TUpDownForm() : TFormPresenter("TUpDownForm") {
    TFormState& f = Form();
    f.Caption = "Up-down";
    f.Add<TPanelState>("P_Row").Layout = TLayout::Columns;
    f.Add<TEditState>("E_Count", "P_Row").Text = "2";
    auto& upDown = f.Add<TUpDownState>("UD_Count", "P_Row");
    upDown.Associate = "E_Count";
    upDown.Min = 1;
    upDown.Max = 3;
    f.ActiveControl = "E_Count";
    On("UD_Count", TEventKind::Click, [this](TFormEvent& e) { Clicks.push_back(e.Index); });
  }
  std::vector<int> Clicks;
};

TEST(HostUpDown, TheArrowsStepTheEditWithinTheRangeAndLeaveItTheFocus) {
  TUpDownForm form;
  THostWindow& window = HostWindowOf(form);
  ShowActive(window);
  auto* edit = window.findChild<QLineEdit*>("E_Count");
  auto* upDown = window.findChild<THostUpDown*>("UD_Count");
  ASSERT_TRUE(edit && upDown);
  EXPECT_EQ(upDown->height(), edit->height());
  EXPECT_LT(upDown->geometry().left() - edit->geometry().right(), 10);  // right beside the edit
  edit->setFocus();
  QTest::mouseClick(upDown->UpArrow(), Qt::LeftButton);
  EXPECT_EQ(edit->text(), "3");
  QTest::mouseClick(upDown->UpArrow(), Qt::LeftButton);  // the maximum: nothing
  EXPECT_EQ(edit->text(), "3");
  QTest::mouseClick(upDown->DownArrow(), Qt::LeftButton);
  EXPECT_EQ(edit->text(), "2");
  EXPECT_EQ(form.Clicks, (std::vector<int>{1, 0}));
  EXPECT_EQ(QApplication::focusWidget(), edit);
  // A typed number is where the next step starts.
  edit->selectAll();
  QTest::keyClicks(edit, "1");
  QTest::mouseClick(upDown->UpArrow(), Qt::LeftButton);
  EXPECT_EQ(edit->text(), "2");
  window.done(0);
}

}  // namespace
