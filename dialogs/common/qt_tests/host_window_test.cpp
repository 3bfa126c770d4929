#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "dialogs/common/host/form_host.h"
#include "dialogs/common/qt_test_main/widget_checks.h"
#include "sample_form.h"

namespace {

TEST(HostWindow, TheSampleFormBecomesADialogWithTheControlNamesAndCaptions) {
  TSampleForm form;
  THostWindow& window = HostWindowOf(form);
  EXPECT_EQ(window.objectName(), "TSampleForm");
  EXPECT_EQ(window.windowTitle(), "Sample dialog");
  auto* label = window.findChild<QLabel*>("Label1");
  auto* edit = window.findChild<QLineEdit*>("E_Name");
  auto* box = window.findChild<QCheckBox*>("CB_Active");
  auto* list = window.findChild<QTreeWidget*>("LV_Items");
  auto* ok = window.findChild<QPushButton*>("BT_Ok");
  auto* cancel = window.findChild<QPushButton*>("BT_Cancel");
  ASSERT_TRUE(label && edit && box && list && ok && cancel);
  EXPECT_EQ(label->text(), "&Name:");
  EXPECT_EQ(label->buddy(), edit);
  EXPECT_EQ(edit->text(), "Cam 1");
  EXPECT_EQ(box->text(), "Active");
  EXPECT_TRUE(box->isTristate());
  EXPECT_EQ(box->checkState(), Qt::PartiallyChecked);
  ASSERT_EQ(list->columnCount(), 2);
  EXPECT_EQ(list->headerItem()->text(0), "Name");
  EXPECT_EQ(list->headerItem()->text(1), "Status");
  EXPECT_NEAR(list->columnWidth(0), DesignScaled(window, 150), 1);  // column edges are scaled
  ASSERT_EQ(list->topLevelItemCount(), 2);
  EXPECT_EQ(list->topLevelItem(1)->text(0), "Camera 2");
  EXPECT_EQ(list->topLevelItem(1)->text(1), "configured");
  EXPECT_EQ(list->topLevelItem(1)->checkState(0), Qt::Checked);
  EXPECT_FALSE(list->topLevelItem(1)->icon(0).isNull());  // the state picture
  EXPECT_EQ(ok->text(), "OK");
  EXPECT_TRUE(ok->isDefault());
  EXPECT_FALSE(cancel->isDefault());
  EXPECT_EQ(&HostWindowOf(form), &window);  // one window per form
  // The client width is the window's least.
  EXPECT_GE(window.minimumSizeHint().width(), DesignScaled(window, 420));
  EXPECT_GE(window.width(), DesignScaled(window, 420));
}

TEST(HostWindow, EnterEndsTheModalShowingWithOkAndEscapeWithCancel) {
  struct Case {
    Qt::Key key;
    int result;
  };
  for (const Case c : {Case{Qt::Key_Return, ModalResult::Ok}, Case{Qt::Key_Escape, ModalResult::Cancel}}) {
    TSampleForm form;
    THostWindow& window = HostWindowOf(form);
    TModalDeadline deadline(window);
    form.Form().ActiveControl = "E_Name";
    QTimer::singleShot(0, &window, [&window, c] {
      window.activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
      QTest::keyClick(QApplication::focusWidget(), c.key);
    });
    EXPECT_EQ(ShowFormModal(form), c.result);
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(form.IsShowing());
    // A second showing of the same form uses the same window again.
    EXPECT_EQ(&HostWindowOf(form), &window);
  }
}

// A grey box clicked three times: back to grey where the model allows the
// grey state (Qt's tristate), never grey again where it does not.
TEST(HostWindow, AGreyCheckBoxCyclesThroughGreyOnlyWhileGreyIsAllowed) {
  const struct {
    bool allowGrayed;
    Qt::CheckState shown[3];
  } cases[] = {{true, {Qt::Checked, Qt::Unchecked, Qt::PartiallyChecked}},
               {false, {Qt::Checked, Qt::Unchecked, Qt::Checked}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.allowGrayed);
    TSampleForm form;
    auto& state = form.Form().Get<TCheckBoxState>("CB_Active");
    state.AllowGrayed = c.allowGrayed;
    THostWindow& window = HostWindowOf(form);
    ShowActive(window);
    auto* box = window.findChild<QCheckBox*>("CB_Active");
    EXPECT_EQ(box->checkState(), Qt::PartiallyChecked);
    const QPoint indicator(6, box->height() / 2);  // the box is as wide as its row
    for (Qt::CheckState shown : c.shown) {
      QTest::mouseClick(box, Qt::LeftButton, {}, indicator);
      EXPECT_EQ(box->checkState(), shown);
      EXPECT_EQ(state.State, shown == Qt::Checked     ? TCheckState::Checked
                             : shown == Qt::Unchecked ? TCheckState::Unchecked
                                                      : TCheckState::Grayed);
      EXPECT_EQ(box->isTristate(), c.allowGrayed);
    }
    EXPECT_EQ(std::count(form.Events.begin(), form.Events.end(), "CB_Active Click"), 3);
    window.done(0);
  }
}

TEST(HostWindow, TheSelectionOfAnEditGoesBothWays) {
  TSampleForm form;
  auto& state = form.Form().Get<TEditState>("E_Name");
  state.Text = "Gate \xc3\xa4 7";
  state.SelStart = 5;
  state.SelLength = 2;  // the two bytes of one character
  THostWindow& window = HostWindowOf(form);
  ShowActive(window);
  auto* edit = window.findChild<QLineEdit*>("E_Name");
  edit->setFocus();
  EXPECT_EQ(edit->selectionStart(), 5);
  EXPECT_EQ(edit->selectedText().toStdString(), "\xc3\xa4");
  // The user's selection comes back in bytes; typing replaces it.
  edit->setSelection(0, 4);
  QTest::keyClick(edit, Qt::Key_X);
  EXPECT_EQ(state.Text, "x \xc3\xa4 7");
  EXPECT_EQ(state.SelLength, 0);
  edit->setSelection(2, 1);
  window.Input([] {});
  EXPECT_EQ(state.SelStart, 2);
  EXPECT_EQ(state.SelLength, 2);
  // A presenter that clears the selection leaves only the caret.
  window.Input([&] { state.SelLength = 0; });
  EXPECT_FALSE(edit->hasSelectedText());
  EXPECT_EQ(edit->cursorPosition(), 2);
  window.done(0);
}

TEST(HostWindow, TypedTextReachesTheFormStateThroughTheKeyHandlers) {
  TSampleForm form;
  form.On("E_Name", TEventKind::KeyPress, [](TFormEvent& e) {
    if (e.Key == 'x') e.Key = 0;  // dropped before the field sees it
  });
  form.Form().Get<TEditState>("E_Name").Text.clear();
  THostWindow& window = HostWindowOf(form);
  ShowActive(window);
  auto* edit = window.findChild<QLineEdit*>("E_Name");
  edit->setFocus();
  QTest::keyClicks(edit, "1x2");
  auto& state = form.Form().Get<TEditState>("E_Name");
  EXPECT_EQ(edit->text(), "12");
  EXPECT_EQ(state.Text, "12");
  EXPECT_EQ(state.SelStart, 2);
  EXPECT_TRUE(state.CanUndo());
  EXPECT_EQ(form.Form().ActiveControl, "E_Name");
  EXPECT_EQ(std::count(form.Events.begin(), form.Events.end(), "E_Name Change"), 2);
  EXPECT_EQ(std::count(form.Events.begin(), form.Events.end(), "E_Name KeyUp"), 3);
  // A change of the presenter shows at once after its event.
  form.On("E_Name", TEventKind::Change, [&](TFormEvent&) { state.Text = "replaced"; });
  QTest::keyClick(edit, Qt::Key_3);
  EXPECT_EQ(edit->text(), "replaced");
  window.done(0);
}

TEST(HostWindow, ListViewsReportSelectionColumnClicksAndDoubleClicks) {
  TSampleForm form;
  THostWindow& window = HostWindowOf(form);
  ShowActive(window);
  auto* tree = window.findChild<QTreeWidget*>("LV_Items");
  auto& list = form.Form().Get<TListViewState>("LV_Items");
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(tree->topLevelItem(1)).center());
  EXPECT_TRUE(list.Item(1).Selected);
  EXPECT_FALSE(list.Item(0).Selected);
  EXPECT_NE(std::find(form.Events.begin(), form.Events.end(), "LV_Items SelectItem 1"), form.Events.end());
  const QHeaderView* header = tree->header();
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                    QPoint(header->sectionViewportPosition(1) + 10, header->height() / 2));
  EXPECT_EQ(form.Events.back(), "LV_Items ColumnClick 1");
  QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, QPoint(20, tree->viewport()->height() - 5));
  EXPECT_EQ(form.Events.back(), "LV_Items DoubleClick");  // empty space: index -1
  // The presenter's changes of the list show after its event, on the same widget.
  form.On("LV_Items", TEventKind::ColumnClick, [&](TFormEvent&) {
    list.Item(0).Caption = "Renamed";
    list.Delete(list.Item(1));
    list.Columns[1].Caption = "State";
  });
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(10, header->height() / 2));
  EXPECT_EQ(window.findChild<QTreeWidget*>("LV_Items"), tree);
  EXPECT_EQ(tree->topLevelItemCount(), 1);
  EXPECT_EQ(tree->topLevelItem(0)->text(0), "Renamed");
  EXPECT_EQ(tree->headerItem()->text(1), "State");
  window.done(0);
}

TEST(HostWindow, VisibilityAndEnablingChangeWithoutNewWidgets) {
  TSampleForm form;
  auto& f = form.Form();
  form.On("BT_Cancel", TEventKind::Click, [&](TFormEvent&) {
    f.Get<TEditState>("E_Name").Visible = false;
    f.Get<TButtonState>("BT_Ok").Enabled = false;
    f.Get<TEditState>("E_Name").Hint = "hidden now";
    form.KeepOpen();
  });
  THostWindow& window = HostWindowOf(form);
  ShowActive(window);
  QWidget* edit = window.ControlWidget("E_Name");
  QTest::mouseClick(window.findChild<QPushButton*>("BT_Cancel"), Qt::LeftButton);
  EXPECT_TRUE(form.IsShowing());
  EXPECT_EQ(window.ControlWidget("E_Name"), edit);
  EXPECT_FALSE(edit->isVisible());
  EXPECT_EQ(edit->toolTip(), "hidden now");
  EXPECT_FALSE(window.findChild<QPushButton*>("BT_Ok")->isEnabled());
  // A disabled default button: Enter does nothing.
  window.findChild<QTreeWidget*>("LV_Items")->setFocus();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_TRUE(window.isVisible());
  window.done(0);
}

class TPanelForm : public TFormPresenter {
 public:
  TPanelForm() : TFormPresenter("TPanelForm") {
    auto& panel = Form().Add<TPanelState>("Panel1");
    panel.Layout = TLayout::Absolute;
    auto& label = Form().Add<TLabelState>("Lab_1", "Panel1");
    label.Caption = "17";
    label.Bounds = {77, 18, 28, 13};
    label.Alignment = TAlignment::Center;
    label.Colour = TColour::Silver;
    auto& spin = Form().Add<TSpinEditState>("Spin_Start", "Panel1");
    spin.Bounds = {109, 34, 60, 21};
    spin.MinValue = 1;
    spin.MaxValue = 999999;
    spin.SetValue(17);
    auto& shape = Form().Add<TShapeState>("Shape_Connected", "Panel1");
    shape.Shape = TShapeKind::Circle;
    shape.Brush = TColour::Red;
    shape.Bounds = {200, 18, 13, 13};
    Form().Add<TTimerState>("Timer_Refresh").Interval = 5;
    Form().Add<TPopupMenuState>("PM_Label");
    Form().Add<TMenuItemState>("MI_Copy", "PM_Label").Caption = "&Copy";
    label.PopupMenu = "PM_Label";
    On("Timer_Refresh", TEventKind::Timer, [this](TFormEvent&) {
      if (++Ticks == 3) Form().Get<TTimerState>("Timer_Refresh").Enabled = false;
      Form().Get<TShapeState>("Shape_Connected").Brush = TColour::Lime;
    });
    On("Lab_1", TEventKind::ContextPopup, [this](TFormEvent& e) { Context = {e.X, e.Y}; });
    On("PM_Label", TEventKind::Popup, [this](TFormEvent&) { ++Popups; });
  }
  int Ticks = 0;
  int Popups = 0;
  std::pair<int, int> Context{0, 0};
};

TEST(HostWindow, AbsolutePositionsTimersShapesAndPopupMenus) {
  TPanelForm form;
  THostWindow& window = HostWindowOf(form);
  ShowActive(window);
  QWidget* label = window.ControlWidget("Lab_1");
  EXPECT_EQ(label->geometry(), DesignScaled(window, QRect(77, 18, 28, 13)));
  EXPECT_EQ(window.ControlWidget("Spin_Start")->geometry(), DesignScaled(window, QRect(109, 34, 60, 21)));
  EXPECT_EQ(static_cast<QSpinBox*>(window.ControlWidget("Spin_Start"))->value(), 17);
  EXPECT_EQ(label->palette().color(QPalette::Window), QColor(0xC0, 0xC0, 0xC0));
  EXPECT_TRUE(label->autoFillBackground());
  // The timer runs until its handler disables it; the shape follows the state.
  EXPECT_TRUE(QTest::qWaitFor([&] { return form.Ticks == 3; }, 20000));
  EXPECT_FALSE(window.ControlTimer("Timer_Refresh")->isActive());
  const QImage lamp = window.ControlWidget("Shape_Connected")->grab().toImage();
  EXPECT_EQ(lamp.pixelColor(6, 6), QColor(0x00, 0xFF, 0x00));
  // A context request from the keyboard: position (-1, -1), then the popup menu.
  QTimer::singleShot(0, &window, [] {
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  });
  QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(0, 0), label->mapToGlobal(QPoint(0, 0)));
  QApplication::sendEvent(label, &request);
  EXPECT_EQ(form.Context, std::make_pair(-1, -1));
  EXPECT_EQ(form.Popups, 1);
  window.done(0);
}

TEST(HostWindow, AGrabOfTheSampleDialogShowsEveryControlWithTheButtonsBottomRight) {
  TSampleForm form;
  THostWindow& window = HostWindowOf(form);
  ShowActive(window);
  const QImage image = window.grab().toImage();
  ASSERT_FALSE(image.isNull());
  QDir().mkpath(HALCYRA_SCREENSHOT_DIR);
  EXPECT_TRUE(image.save(QStringLiteral(HALCYRA_SCREENSHOT_DIR "/sample_dialog.png")));
  auto at = [&](const char* name) {
    QWidget* w = window.ControlWidget(name);
    return QRect(w->mapTo(&window, QPoint(0, 0)), w->size());
  };
  const QRect ok = at("BT_Ok"), cancel = at("BT_Cancel"), list = at("LV_Items"), edit = at("E_Name");
  EXPECT_GT(ok.top(), list.bottom());
  EXPECT_GT(list.top(), edit.bottom());
  EXPECT_EQ(ok.top(), cancel.top());
  EXPECT_LT(ok.right(), cancel.left());
  EXPECT_GT(cancel.right(), window.width() - 30);
  EXPECT_GT(ok.bottom(), window.height() - 30);
  EXPECT_GT(ok.left(), window.width() / 2);
  window.done(0);
}

}  // namespace

namespace {

TEST(HostWindow, AnExitHandlerThatKeepsTheFocusTakesItBack) {
  TSampleForm form;
  auto& name = form.Form().Get<TEditState>("E_Name");
  name.Text.clear();
  form.On("E_Name", TEventKind::Exit, [&](TFormEvent&) {
    if (name.Text.empty()) form.Focus("E_Name");
  });
  form.Form().ActiveControl = "E_Name";
  THostWindow& window = HostWindowOf(form);
  ShowActive(window);
  QWidget* edit = window.ControlWidget("E_Name");
  ASSERT_EQ(QApplication::focusWidget(), edit);
  window.ControlWidget("LV_Items")->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(QApplication::focusWidget(), edit);
  EXPECT_EQ(form.Form().ActiveControl, "E_Name");
  QTest::keyClicks(edit, "Cam");
  window.ControlWidget("LV_Items")->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(QApplication::focusWidget(), window.ControlWidget("LV_Items"));
  EXPECT_EQ(form.Form().ActiveControl, "LV_Items");
  window.done(0);
}

}  // namespace

namespace {

// A panel at fixed positions that folds: the presenter changes the panel's
// height, a picture's position and the form's client height.
class TFoldingForm : public TFormPresenter {
 public:
  TFoldingForm() : TFormPresenter("TFoldingForm") {
    TFormState& f = Form();
    f.Caption = "Folding";
    f.ClientWidth = 300;
    f.ClientHeight = 170;
    auto& top = f.Add<TPanelState>("Top");
    top.Layout = TLayout::Absolute;
    top.Bounds = {0, 0, 300, 120};
    auto& label = f.Add<TLabelState>("Info", "Top");
    label.Caption = "Above the fold";
    label.Bounds = {8, 8, 200, 20};
    auto& secret = f.Add<TEditState>("Secret", "Top");
    secret.PasswordChar = '*';
    secret.Bounds = {8, 40, 150, 22};
    auto& picture = f.Add<TImageState>("Picture", "Top");
    picture.Icon = TStandardIcon::Information;
    picture.Bounds = {220, 8, 0, 0};
    f.Add<TEditState>("Below", "Top").Bounds = {8, 90, 150, 22};
    auto& bottom = f.Add<TPanelState>("Bottom");
    bottom.Layout = TLayout::Absolute;
    bottom.Bounds = {0, 0, 300, 40};
    auto& fold = f.Add<TButtonState>("Fold", "Bottom");
    fold.Caption = "Fold";
    fold.Bounds = {8, 8, 90, 25};
    On("Fold", TEventKind::Click, [this](TFormEvent&) {
      Form().Get<TPanelState>("Top").Bounds.Height = 70;
      Form().Get<TEditState>("Below").Visible = false;
      Form().Get<TImageState>("Picture").Bounds.Left = 250;
      Form().ClientHeight = 110;
    });
  }
};

TEST(HostWindow, AbsolutePanelsTakeTheirHeightAndPositionsAndTheWindowFollowsTheClientSize) {
  TFoldingForm form;
  THostWindow& window = HostWindowOf(form);
  ShowActive(window);
  QWidget* top = window.ControlWidget("Top");
  auto* picture = qobject_cast<QLabel*>(window.ControlWidget("Picture"));
  ASSERT_TRUE(top && picture);
  EXPECT_EQ(top->height(), DesignScaled(window, 120));
  EXPECT_EQ(window.ControlWidget("Secret")->geometry(), DesignScaled(window, QRect(8, 40, 150, 22)));
  // A picture keeps its own size.
  EXPECT_EQ(picture->geometry(), QRect(DesignScaled(window, QPoint(220, 8)), QSize(32, 32)));
  EXPECT_FALSE(picture->pixmap().isNull());
  const int unfolded = window.height();
  EXPECT_GE(unfolded, DesignScaled(window, 170));
  QTest::mouseClick(window.ControlWidget("Fold"), Qt::LeftButton);
  EXPECT_EQ(top->height(), DesignScaled(window, 70));
  EXPECT_EQ(picture->geometry().left(), DesignScaled(window, 250));
  EXPECT_FALSE(window.ControlWidget("Below")->isVisible());
  EXPECT_LT(window.height(), unfolded);
  // The window takes the new client height, or what its layout needs if that is more.
  EXPECT_EQ(window.height(), std::max(DesignScaled(window, 110), window.minimumSizeHint().height()));
  EXPECT_LE(window.height(), unfolded - 50);
  window.done(0);
}

TEST(HostWindow, APasswordEditShowsTheFormsCharacterForEachTypedOne) {
  TFoldingForm form;
  THostWindow& window = HostWindowOf(form);
  ShowActive(window);
  auto* secret = qobject_cast<QLineEdit*>(window.ControlWidget("Secret"));
  ASSERT_NE(secret, nullptr);
  QTest::keyClicks(secret, "geheim");
  EXPECT_EQ(secret->displayText(), "******");
  EXPECT_EQ(form.Form().Get<TEditState>("Secret").Text, "geheim");
  window.done(0);
}

// A form whose tall box is hidden from the start, and a button that shows it.
class THiddenAtStartForm : public TFormPresenter {
 public:
  THiddenAtStartForm() : TFormPresenter("THiddenAtStartForm") {
    TFormState& f = Form();
    f.Caption = "Hidden at start";
    f.ClientWidth = 300;
    f.ClientHeight = 60;
    f.Add<TButtonState>("More").Caption = "More";
    auto& box = f.Add<TGroupBoxState>("Box");
    box.Caption = "Tall";
    box.Visible = false;
    auto& memo = f.Add<TMemoState>("Memo", "Box");
    memo.Bounds = {0, 0, 280, 400};
    memo.FixedHeight = true;
    On("More", TEventKind::Click, [this](TFormEvent&) {
      Form().Control("Box").Visible = true;
      Form().ClientHeight = 480;
    });
  }
};

TEST(HostWindow, AControlHiddenFromTheStartTakesNoRoomInTheFirstSize) {
  THiddenAtStartForm form;
  THostWindow& window = HostWindowOf(form);
  ShowActive(window);
  EXPECT_FALSE(window.ControlWidget("Box")->isVisible());
  EXPECT_LT(window.height(), 200);
  QTest::mouseClick(window.ControlWidget("More"), Qt::LeftButton);
  EXPECT_TRUE(window.ControlWidget("Box")->isVisible());
  EXPECT_GE(window.height(), 400);
  window.done(0);
}

}  // namespace
