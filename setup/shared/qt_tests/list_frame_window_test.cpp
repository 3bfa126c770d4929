/*
 * Runs the list frame in a real Qt window and checks that the widgets and the frame's own state
 * agree. The sample forms hold a TListFrameModel as a member; a test creates the form, attaches an
 * adapter with captions, opens the host window and waits until it is active before it reads
 * widgets or sends mouse events. The fixture installs the Qt dialog services for its lifetime and
 * shares the window and list pointers with its helpers, so Show must run before them.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dialogs/common/form_presenter.h"
#include "dialogs/common/host/host_window.h"
#include "dialogs/common/host/qt_dialog_services.h"
#include "dialogs/common/qt_test_main/widget_checks.h"
#include "setup/shared/list_frame.h"

namespace {

// Entries that are their captions.
class TCaptionAdapter : public TaviListView0_Interface {
 public:
  explicit TCaptionAdapter(std::vector<std::string> captions) : m_captions(std::move(captions)) {}
  void FillList(TListViewState& list) override {
    // Items get a caption and no data, so the inherited ReleaseItem, which does nothing, is
    // enough.
    for (const std::string& caption : m_captions) list.Add().Caption = caption;
  }
  // Pure virtual in the base, so it needs a body, though no test here stores the list.
  void StoreItem(TListItem*, bool) override {}
  std::string RemoveQuestion(const TListItem& item) override { return item.Caption; }

 private:
  std::vector<std::string> m_captions;
};

class TSampleForm : public TFormPresenter {
 public:
  TSampleForm() : TFormPresenter("TSampleForm") {
    Form().Caption = "Output actions";
    Form().Layout = TLayout::Absolute;
    Form().ClientWidth = 341;
    Form().ClientHeight = 150;
    // Gives the frame the whole client area set above. Frame is already built here, as members are
    // initialised before the constructor's body runs.
    Frame.Resize(341, 150);
  }
  // The base class is built before the members, so *this is already a complete TFormPresenter when
  // the frame takes it.
  TListFrameModel Frame{*this, "EffectActionsLV", ""};
};

TEST(ListFrameWindow, ShowsTheCaptionsInOrderAndTheFiveGlyphButtonsInOneRow) {
  TSampleForm form;
  form.Create();
  form.Frame.AttachInterface(
      std::make_unique<TCaptionAdapter>(std::vector<std::string>{"Open gate", "Light on", "Call guard"}));
  THostWindow& window = HostWindowOf(form);
  window.Open();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

  auto* list = window.findChild<QTreeWidget*>("EffectActionsLV.ListView");
  // ASSERT ends the test on a missing widget, where EXPECT would go on to use the null pointer.
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->topLevelItemCount(), 3);
  EXPECT_EQ(list->topLevelItem(0)->text(0), "Open gate");
  EXPECT_EQ(list->topLevelItem(1)->text(0), "Light on");
  EXPECT_EQ(list->topLevelItem(2)->text(0), "Call guard");
  EXPECT_TRUE(list->isHeaderHidden());

  const char* names[] = {"ButtonAdd", "ButtonEdit", "ButtonRemove", "BitBtnUp", "BitBtnDown"};
  const char* hints[] = {"Add", "Edit", "Remove", "Move up", "Move down"};
  // One less than the first column, so that a button starting at 0 still passes the test against
  // it.
  int lastRight = -1;
  for (int i = 0; i < 5; ++i) {
    auto* button = window.findChild<QAbstractButton*>(QString("EffectActionsLV.") + names[i]);
    ASSERT_NE(button, nullptr) << names[i];
    EXPECT_TRUE(button->isVisible()) << names[i];
    // The buttons carry no caption: the icon and the tool tip alone tell them apart.
    EXPECT_TRUE(button->text().isEmpty()) << names[i];
    EXPECT_FALSE(button->icon().isNull()) << names[i];
    EXPECT_EQ(button->toolTip(), hints[i]) << names[i];
    // Button and list positions are both mapped to the window, which gives them one coordinate
    // system to be compared in.
    const QPoint at = button->mapTo(&window, QPoint(0, 0));
    const QPoint listBottom = list->mapTo(&window, QPoint(0, list->height()));
    EXPECT_GE(at.y(), listBottom.y()) << names[i];
    EXPECT_GT(at.x(), lastRight) << names[i];
    // The last column the button covers: one at 10 that is 64 wide ends at 73, so the next may
    // start at 74 but not overlap.
    lastRight = at.x() + button->width() - 1;
    EXPECT_EQ(at.y(), window.findChild<QAbstractButton*>("EffectActionsLV.ButtonAdd")->mapTo(&window, QPoint(0, 0)).y());
  }
  // The logical-resource line stays hidden without a resource.
  EXPECT_FALSE(window.findChild<QWidget*>("EffectActionsLV.lrEditField")->isVisible());

  SaveScreenshot(window, "taviset_list_frame.png");
  form.Frame.ClearItems();
}

// A frame that fills its form's width, taller than its least height, with a
// logical-resource line when asked.
class TStretchedForm : public TFormPresenter {
 public:
  explicit TStretchedForm(CAbsLogicalRessource* resource = nullptr) : TFormPresenter("TStretchedForm") {
    Form().Caption = "Start actions";
    // The least width makes room for a test to widen the frame; the height of 220 lies above
    // kMinHeight, 150.
    Frame.Resize(TTaviListView0::kMinWidth, 220);
    // The frame does not own the resource, so the resource must outlive the form.
    if (resource) Frame.SetLogicalRessource(resource);
  }
  TListFrameModel Frame{*this, "StartByLV", ""};
};

class TNamedResource : public CAbsLogicalRessource {
 public:
  bool MayShowHint(const TFormPresenter*) override { return true; }
  // Changes the text at once without a dialog, so a click on the edit button needs no answer from
  // a user. The new text is long enough to overflow the field.
  void Edit() override {
    Text = "Camera 2 at the north gate of the loading yard, second floor, beside the barrier of the lorry lane";
  }
  void Clear() override { Text.clear(); }
  std::string GetText() override { return Text; }
  std::string Text = "Camera 1";
};

class ListFrameHost : public ::testing::Test {
 protected:
  // The services member is built before this body runs and destroyed after the destructor's body,
  // so the registered pointer is valid for as long as it is set.
  ListFrameHost() { SetDialogServices(&services); }
  ~ListFrameHost() override { SetDialogServices(nullptr); }
  // The ASSERT macros return without a value and so need a void function; the window and the list
  // are handed on through the fixture's members.
  void Show(TStretchedForm& form, std::vector<std::string> captions) {
    form.Create();
    form.Frame.AttachInterface(std::make_unique<TCaptionAdapter>(std::move(captions)));
    window = &HostWindowOf(form);
    window->Open();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    list = window->findChild<QTreeWidget*>("StartByLV.ListView");
    ASSERT_NE(list, nullptr);
  }
  QWidget* Widget(const char* control) const {
    return window->findChild<QWidget*>(QString::fromStdString(TTaviListView0::ControlName("StartByLV", control)));
  }
  // The rectangle is in the viewport's coordinates, so mouse events at this point must go to
  // list->viewport(), not to the list.
  QPoint ItemCentre(int index) const { return list->visualItemRect(list->topLevelItem(index)).center(); }
  std::vector<std::string> Shown() const {
    std::vector<std::string> captions;
    for (int i = 0; i < list->topLevelItemCount(); ++i) captions.push_back(list->topLevelItem(i)->text(0).toStdString());
    return captions;
  }
  // Presses the left button on the item, moves past the drag threshold and on
  // to the other item, and lets go there.
  void Drag(int from, int onto) {
    QWidget* viewport = list->viewport();
    const QPoint start = ItemCentre(from);
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, start);
    // The first move goes towards the target: upwards for a lower index, otherwise downwards. An
    // item dropped onto itself also moves down first, then back.
    const int step = onto < from ? -1 : 1;
    // One pixel more than the drag distance: at a distance of 10 the pointer moves 11. This move
    // starts the drag, the next carries it over the target.
    QTest::mouseMove(viewport, start + QPoint(0, step * (QApplication::startDragDistance() + 1)));
    QTest::mouseMove(viewport, ItemCentre(onto));
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, ItemCentre(onto));
  }

  TQtDialogServices services;
  THostWindow* window = nullptr;
  QTreeWidget* list = nullptr;
};

struct THostDrop {
  int From;
  int Onto;
  std::vector<std::string> Order;
};

TEST_F(ListFrameHost, DraggingWithTheMouseMovesTheItemWhereThePresenterPutsIt) {
  TStretchedForm form;
  const std::vector<std::string> start{"Open gate", "Light on", "Call guard", "Sound siren", "Lock doors"};
  Show(form, start);
  // Each row starts from the order the row before it left. "Lock doors" goes from 4 to 1 in the
  // second and back to 4 in the third, which restores the order after the first; the fourth drops
  // an item onto itself and changes nothing.
  const THostDrop drops[] = {
      {3, 0, {"Sound siren", "Open gate", "Light on", "Call guard", "Lock doors"}},
      {4, 1, {"Sound siren", "Lock doors", "Open gate", "Light on", "Call guard"}},
      {1, 4, {"Sound siren", "Open gate", "Light on", "Call guard", "Lock doors"}},
      {2, 2, {"Sound siren", "Open gate", "Light on", "Call guard", "Lock doors"}},
  };
  for (const THostDrop& drop : drops) {
    Drag(drop.From, drop.Onto);
    EXPECT_EQ(Shown(), drop.Order) << drop.From << " onto " << drop.Onto;
    const TListViewState& model = form.Frame.ListView();
    // Ends the test if an item was lost or doubled, before the items are read by index.
    ASSERT_EQ(model.Count(), 5);
    EXPECT_EQ(model.Item(drop.Onto).Caption, drop.Order[static_cast<size_t>(drop.Onto)]);
    EXPECT_EQ(model.SelCount(), 1);
    // The selection must follow the moved item to its new index, in the model here and in the
    // widget below.
    EXPECT_EQ(model.IndexOf(model.Selected()), drop.Onto) << drop.From << " onto " << drop.Onto;
    EXPECT_TRUE(list->topLevelItem(drop.Onto)->isSelected());
  }
  // The order after the last drop, which both attempts below must leave untouched.
  const std::vector<std::string> settled = Shown();

  // The press that a double click holds starts no drag.
  QWidget* viewport = list->viewport();
  QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, ItemCentre(0));
  EXPECT_FALSE(form.Frame.SuppressDrag());
  QTest::mouseMove(viewport, ItemCentre(0) + QPoint(0, QApplication::startDragDistance() + 1));
  QTest::mouseMove(viewport, ItemCentre(3));
  QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, ItemCentre(3));
  EXPECT_EQ(Shown(), settled);

  // Escape ends a drag without a drop and leaves the form open.
  form.Frame.ListView().SelectOnly(&form.Frame.ListView().Item(0));
  form.Refresh();
  QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, ItemCentre(0));
  QTest::mouseMove(viewport, ItemCentre(0) + QPoint(0, QApplication::startDragDistance() + 1));
  QTest::mouseMove(viewport, ItemCentre(3));
  QTest::keyClick(list, Qt::Key_Escape);
  // The button is let go over item 3 after Escape, so a drag that was still alive would drop there
  // and change the order.
  QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, ItemCentre(3));
  EXPECT_EQ(Shown(), settled);
  EXPECT_TRUE(window->isVisible());

  SaveScreenshot(*window, "taviset_list_frame_dragged.png");
  form.Frame.ClearItems();
}

TEST_F(ListFrameHost, WideningTheWindowLaysTheButtonsOutOverTheListsWidth) {
  // Declared before the form and so destroyed after it, as the frame keeps a pointer to it.
  TNamedResource resource;
  TStretchedForm form(&resource);
  Show(form, {"Open gate", "Light on", "Call guard"});
  QWidget* panel = window->findChild<QWidget*>("StartByLV");
  ASSERT_NE(panel, nullptr);
  // The window grows until the frame is 341 design pixels wide: the list 340,
  // the buttons 64 (the frame lays them out in design pixels, the window shows
  // them times its scale).
  const auto scaled = [&](const QRect& r) { return DesignScaled(*window, r); };
  // What the window needs beside the panel, measured in screen pixels and therefore added
  // unscaled: a window of 180 with a panel of 160 gives 20.
  const int margin = window->width() - panel->width();
  window->resize(DesignScaled(*window, 341) + margin, window->height());
  ASSERT_TRUE(QTest::qWaitFor([&] { return panel->width() == DesignScaled(*window, 341); }, 10000)) << panel->width();
  // The new size reaches the frame from the event loop.
  ASSERT_TRUE(QTest::qWaitFor([&] { return list->width() == DesignScaled(*window, 340); }, 10000)) << list->width();
  const char* names[] = {"ButtonAdd", "ButtonEdit", "ButtonRemove", "BitBtnUp", "BitBtnDown"};
  // Each button is 64 wide with a gap of 4, so the lefts are 68 apart; the last covers 273 to 336
  // and stays within the list's 340.
  const int lefts[] = {1, 69, 137, 205, 273};
  for (int i = 0; i < 5; ++i) {
    QWidget* button = Widget(names[i]);
    ASSERT_NE(button, nullptr) << names[i];
    EXPECT_EQ(button->geometry(), scaled(QRect(lefts[i], 190, 64, 25))) << names[i];
  }
  // The list starts below the resource line, at kResourceLine, and ends at 32 + 153 = 185, 5 above
  // the buttons at 190.
  EXPECT_EQ(list->geometry(), scaled(QRect(0, 32, 340, 153)));

  // The logical-resource line: flat "if" and "×", the field following the width.
  auto* edit = qobject_cast<QToolButton*>(Widget("lrEditButton"));
  auto* clear = qobject_cast<QToolButton*>(Widget("lrDeleteButton"));
  ASSERT_NE(edit, nullptr);
  ASSERT_NE(clear, nullptr);
  EXPECT_TRUE(edit->isVisible());
  EXPECT_TRUE(edit->autoRaise());
  EXPECT_TRUE(clear->autoRaise());
  EXPECT_EQ(edit->text(), "if");
  EXPECT_EQ(clear->text(), QString::fromUtf8("\xC3\x97"));
  EXPECT_TRUE(clear->isVisible());
  // Starts at 317 and covers columns up to 339, one short of the panel's last column, 340.
  EXPECT_EQ(clear->geometry(), scaled(QRect(341 - 24, 6, 23, 22)));
  EXPECT_TRUE(panel->rect().contains(clear->geometry())) << panel->width();
  EXPECT_EQ(Widget("lrEditField")->width(), DesignScaled(*window, 341 - 55));
  // "Camera 1" fits the field, so there is no hint although MayShowHint answers true.
  EXPECT_EQ(Widget("lrEditField")->toolTip(), "");
  // Edited to a text wider than the field: the text becomes the field's hint.
  QTest::mouseClick(edit, Qt::LeftButton);
  const QString edited = QString::fromStdString(resource.Text);
  EXPECT_EQ(qobject_cast<QLineEdit*>(Widget("lrEditField"))->text(), edited);
  EXPECT_EQ(Widget("lrEditField")->toolTip(), edited);

  SaveScreenshot(*window, "taviset_list_frame_wide.png");
  form.Frame.ClearItems();
}

}  // namespace
