// In-place editing of list captions, scrolling a list item into view, main menus that tell their item as they
// open, notebooks without tabs and the buttons of the title bar.
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "sample_form.h"

namespace {

// A list of three names that may be renamed in place ("taken" is refused),
// and a main menu whose item "&Names" enables its Rename item as it opens.
class TRenameForm : public TFormPresenter {
 public:
  TRenameForm() : TFormPresenter("TRenameForm") {
    TFormState& f = Form();
    f.Caption = "Rename";
    f.ClientWidth = 300;
    f.ClientHeight = 200;
    f.Add<TMainMenuState>("MM_Main");
    f.Add<TMenuItemState>("MI_Names", "MM_Main").Caption = "&Names";
    auto& rename = f.Add<TMenuItemState>("MI_Rename", "MI_Names");
    rename.Caption = "&Rename";
    rename.ShortCut = "F2";
    rename.Default = true;
    rename.Enabled = false;
    auto& list = f.Add<TListViewState>("LV_Names");
    list.Columns = {{"Name", 150, TAlignment::Left}};
    list.ReadOnly = false;
    for (const char* name : {"Office", "Lab", "Home"}) list.Add().Caption = name;
    f.ActiveControl = "LV_Names";
    On("MI_Names", TEventKind::Click, [this](TFormEvent&) {
      ++Opened;
      Form().Get<TMenuItemState>("MI_Rename").Enabled = Form().Get<TListViewState>("LV_Names").Selected() != nullptr;
    });
    On("MI_Rename", TEventKind::Click, [this](TFormEvent&) {
      auto& names = Form().Get<TListViewState>("LV_Names");
      if (TListItem* item = names.Selected()) names.EditCaption(*item);
    });
    On("LV_Names", TEventKind::Edited, [this](TFormEvent& e) {
      Edited.push_back(std::to_string(e.Index) + " " + e.Text);
      if (e.Text == "taken") e.Text = Form().Get<TListViewState>("LV_Names").Item(e.Index).Caption;
    });
  }
  int Opened = 0;
  std::vector<std::string> Edited;
};

QLineEdit* CaptionEditor(QTreeWidget* tree) { return tree->viewport()->findChild<QLineEdit*>(); }

TEST(HostListEditing, TheProgramOpensTheEditorAndEnterHandsTheTextToThePresenter) {
  TRenameForm form;
  THostWindow& window = HostWindowOf(form);
  ShowActive(window);
  auto* tree = window.findChild<QTreeWidget*>("LV_Names");
  auto& list = form.Form().Get<TListViewState>("LV_Names");
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(tree->topLevelItem(1)).center());
  ASSERT_EQ(list.Selected(), &list.Item(1));
  // F2 is the menu item's short cut; its handler starts the editing.
  form.Form().Get<TMenuItemState>("MI_Rename").Enabled = true;
  form.Refresh();
  QTest::keyClick(tree, Qt::Key_F2);
  QLineEdit* editor = CaptionEditor(tree);
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(list.IsEditing());
  EXPECT_EQ(editor->text(), "Lab");
  editor->selectAll();
  QTest::keyClicks(editor, "Workshop");
  QTest::keyClick(editor, Qt::Key_Return);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !form.Edited.empty(); }, 10000));
  EXPECT_EQ(form.Edited, (std::vector<std::string>{"1 Workshop"}));
  EXPECT_EQ(list.Item(1).Caption, "Workshop");
  EXPECT_EQ(tree->topLevelItem(1)->text(0), "Workshop");
  EXPECT_FALSE(list.IsEditing());
  EXPECT_TRUE(window.isVisible());  // Enter was the editor's, not the dialog's

  // Refused: the old caption comes back. Escape: nothing is handed on.
  for (const char* typed : {static_cast<const char*>("taken"), static_cast<const char*>(nullptr)}) {
    list.EditCaption(list.Item(0));
    form.Refresh();
    editor = CaptionEditor(tree);
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, typed ? typed : "dropped");
    QTest::keyClick(editor, typed ? Qt::Key_Return : Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !list.IsEditing(); }, 10000));
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "Office");
  }
  EXPECT_EQ(form.Edited, (std::vector<std::string>{"1 Workshop", "0 taken"}));
  EXPECT_TRUE(window.isVisible());  // nor was Escape
  window.done(0);
}

TEST(HostListEditing, AClickOnTheSelectedCaptionStartsTheEditingOnlyWhereCaptionsMayChange) {
  for (const bool readOnly : {false, true}) {
    TRenameForm form;
    auto& list = form.Form().Get<TListViewState>("LV_Names");
    list.ReadOnly = readOnly;
    THostWindow& window = HostWindowOf(form);
    ShowActive(window);
    auto* tree = window.findChild<QTreeWidget*>("LV_Names");
    const QPoint caption = tree->visualItemRect(tree->topLevelItem(2)).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, caption);
    // A second click on the selected item (QTest keeps two clicks apart from a double click).
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, caption);
    if (readOnly) {
      // Neither the view nor the item lets an editor open.
      EXPECT_EQ(tree->editTriggers(), QAbstractItemView::NoEditTriggers);
      EXPECT_FALSE(tree->topLevelItem(2)->flags().testFlag(Qt::ItemIsEditable));
      EXPECT_FALSE(list.IsEditing());
    } else {
      EXPECT_TRUE(QTest::qWaitFor([&] { return CaptionEditor(tree) != nullptr; }, 10000));
      EXPECT_EQ(list.Editing(), &list.Item(2));
      QTest::keyClick(CaptionEditor(tree), Qt::Key_Escape);
      EXPECT_TRUE(QTest::qWaitFor([&] { return !list.IsEditing(); }, 10000));
    }
    window.done(0);
  }
}

// A list of forty numbered items, more than its window shows.
class TLongListForm : public TFormPresenter {
 public:
  TLongListForm() : TFormPresenter("TLongListForm") {
    Form().Caption = "Long list";
    Form().ClientWidth = 200;
    Form().ClientHeight = 150;
    auto& list = Form().Add<TListViewState>("LV_Items");
    list.Columns = {{"Item", 150, TAlignment::Left}};
    list.ShowColumnHeaders = false;
    for (int i = 0; i < 40; ++i) list.Add().Caption = "Item " + std::to_string(i);
  }
};

TEST(HostListScrolling, APartlyVisibleItemIsEnoughOnlyWhereTheProgramSaysSo) {
  TLongListForm form;
  THostWindow& window = HostWindowOf(form);
  ShowActive(window);
  auto* tree = window.findChild<QTreeWidget*>("LV_Items");
  auto& list = form.Form().Get<TListViewState>("LV_Items");
  const QRect view = tree->viewport()->rect();
  int partly = -1;
  for (int i = 0; i < list.Count() && partly < 0; ++i) {
    const QRect r = tree->visualItemRect(tree->topLevelItem(i));
    if (r.intersects(view) && !view.contains(r)) partly = i;
  }
  ASSERT_GE(partly, 0) << "no item stands at the lower edge";
  QScrollBar* bar = tree->verticalScrollBar();
  ASSERT_EQ(bar->value(), 0);

  list.MakeVisible(&list.Item(partly), TScrollTo::PartlyVisibleIsEnough);
  form.Refresh();
  EXPECT_EQ(bar->value(), 0);
  EXPECT_EQ(list.ScrollRequest(), nullptr);

  list.MakeVisible(&list.Item(partly));
  form.Refresh();
  EXPECT_GT(bar->value(), 0);
  EXPECT_TRUE(view.contains(tree->visualItemRect(tree->topLevelItem(partly))));

  // An item out of sight is scrolled to either way.
  list.MakeVisible(&list.Item(39), TScrollTo::PartlyVisibleIsEnough);
  form.Refresh();
  EXPECT_TRUE(tree->visualItemRect(tree->topLevelItem(39)).intersects(view));
}

TEST(HostMenus, AMainMenuClicksItsItemAsItOpensAndShowsTheDefaultItemInBold) {
  TRenameForm form;
  THostWindow& window = HostWindowOf(form);
  ShowActive(window);
  auto* bar = window.findChild<QMenuBar*>("MM_Main");
  ASSERT_NE(bar, nullptr);
  QAction* rename = window.ControlAction("MI_Rename");
  ASSERT_NE(rename, nullptr);
  EXPECT_TRUE(rename->font().bold());
  EXPECT_FALSE(rename->isEnabled());
  auto* tree = window.findChild<QTreeWidget*>("LV_Names");
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(tree->topLevelItem(0)).center());
  QMenu* menu = window.ControlAction("MI_Names")->menu();
  ASSERT_NE(menu, nullptr);
  QTimer::singleShot(0, menu, [menu] { menu->close(); });
  menu->exec(bar->mapToGlobal(QPoint(0, bar->height())));
  EXPECT_EQ(form.Opened, 1);
  EXPECT_TRUE(rename->isEnabled());  // set by the item's handler before the menu showed
  window.done(0);
}

class TWindowKinds : public TFormPresenter {
 public:
  TWindowKinds(uint32_t icons, bool tabs) : TFormPresenter("TWindowKinds") {
    Form().BorderIcons = icons;
    auto& pages = Form().Add<TPageControlState>("PC_Steps");
    pages.ShowTabs = tabs;
    for (const char* page : {"TS_One", "TS_Two"}) {
      Form().Add<TTabSheetState>(page, "PC_Steps").Caption = page;
      Form().Add<TLabelState>(std::string(page) + "_Text", page).Caption = page;
    }
  }
};

TEST(HostWindowKinds, TheTitleBarHasTheFormsButtonsAndANotebookNoTabs) {
  struct Case {
    uint32_t icons;
    bool tabs;
    bool close;
    bool minimise;
  };
  for (const Case c : {Case{0, false, false, false}, Case{BorderIconSystemMenu, true, true, false},
                       Case{BorderIconSystemMenu | BorderIconMinimize, true, true, true}}) {
    TWindowKinds form(c.icons, c.tabs);
    THostWindow& window = HostWindowOf(form);
    ShowActive(window);
    EXPECT_EQ(window.windowFlags().testFlag(Qt::WindowCloseButtonHint), c.close) << c.icons;
    EXPECT_EQ(window.windowFlags().testFlag(Qt::WindowSystemMenuHint), c.close) << c.icons;
    EXPECT_EQ(window.windowFlags().testFlag(Qt::WindowMinimizeButtonHint), c.minimise) << c.icons;
    auto* pages = window.findChild<QTabWidget*>("PC_Steps");
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->tabBar()->isVisible(), c.tabs);
    form.Form().Get<TPageControlState>("PC_Steps").ActivePage = 1;
    form.Refresh();
    EXPECT_EQ(pages->currentIndex(), 1);
    EXPECT_TRUE(window.ControlWidget("TS_Two_Text")->isVisible());
    window.done(0);
  }
}

}  // namespace
