// A page control from the keyboard: its rows of tabs (or a tab bar) are one
// stop of the Tab key, then the current page's controls in their order;
// Ctrl+Tab and Ctrl+Shift+Tab step round the visible, enabled pages, Left and
// Right on the rows to the neighbouring page; a page control without tabs is
// no stop. To an assistive technology the rows are a page tab list.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QKeyEvent>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/common/host/host_pages.h"
#include "dialogs/common/host/host_window.h"
#include "dialogs/common/qt_test_main/widget_checks.h"
#include "sample_form.h"

namespace {

// An edit before and after a page control whose pages "One" to "Three" hold
// edits; a hidden and a disabled page lie between "One" and "Two".
class TKeyPagesForm : public TFormPresenter {
 public:
  explicit TKeyPagesForm(bool multiLine) : TFormPresenter("TKeyPagesForm") {
    TFormState& f = Form();
    f.Caption = "Keys";
    f.ClientWidth = 300;
    f.ClientHeight = 220;
    f.Add<TEditState>("E_Before");
    auto& pages = f.Add<TPageControlState>("PG_Pages");
    pages.MultiLine = multiLine;
    for (auto [sheet, caption, edits] :
         {std::tuple{"Sheet_One", "&One", 2}, std::tuple{"Sheet_Hidden", "Hidden", 1},
          std::tuple{"Sheet_Disabled", "Disabled", 1}, std::tuple{"Sheet_Two", "Two", 1},
          std::tuple{"Sheet_Three", "Three", 1}}) {
      f.Add<TTabSheetState>(sheet, "PG_Pages").Caption = caption;
      for (int i = 1; i <= edits; ++i) f.Add<TEditState>(std::string(sheet) + "_" + std::to_string(i), sheet);
    }
    f.Get<TTabSheetState>("Sheet_Hidden").Visible = false;
    f.Get<TTabSheetState>("Sheet_Disabled").Enabled = false;
    f.Add<TEditState>("E_After");
  }
};

class PageKeys : public ::testing::Test {
 protected:
  static THostWindow& Show(TKeyPagesForm& form) {
    THostWindow& window = HostWindowOf(form);
    ShowActive(window);
    return window;
  }
  // The key as typed: to the widget that has the focus.
  static void Type(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr) << "no widget has the focus";
    QTest::keyClick(focus, static_cast<Qt::Key>(key), modifiers);
  }
  // The control that has the focus, as the window names it.
  static std::string Focused(const THostWindow& window) {
    return window.ControlOf(QApplication::focusWidget());
  }
  // The presenter puts the focus on the control.
  static void FocusOn(TKeyPagesForm& form, const char* control) {
    form.Form().ActiveControl = control;
    form.Refresh();
  }
  static int Page(const TKeyPagesForm& form) { return form.Form().Get<TPageControlState>("PG_Pages").ActivePage; }
};

TEST_F(PageKeys, TabStopsOnTheTabsOnceThenWalksTheCurrentPage) {
  for (const bool multiLine : {true, false}) {
    SCOPED_TRACE(multiLine ? "rows of tabs" : "a tab bar");
    TKeyPagesForm form(multiLine);
    THostWindow& window = Show(form);
    window.ControlWidget("E_Before")->setFocus(Qt::OtherFocusReason);
    const std::vector<std::string> forward{"PG_Pages", "Sheet_One_1", "Sheet_One_2", "E_After", "E_Before"};
    for (const std::string& next : forward) {
      Type(Qt::Key_Tab);
      EXPECT_EQ(Focused(window), next);
      EXPECT_EQ(form.Form().ActiveControl, next);
    }
    for (auto it = forward.rbegin() + 1; it != forward.rend(); ++it) {
      Type(Qt::Key_Backtab, Qt::ShiftModifier);
      EXPECT_EQ(Focused(window), *it);
    }
    window.done(0);
  }
}

TEST_F(PageKeys, CtrlTabStepsRoundTheVisibleEnabledPagesFromAPageAndFromTheTabs) {
  // From a page's edit the focus goes with the page into its last focused
  // edit, or its first; on the tabs it stays on the tabs.
  struct TCase {
    const char* From;
    int Key;
    Qt::KeyboardModifiers Modifiers;
    int Page;
    const char* Focus;
  };
  const TCase steps[] = {
      {"Sheet_One_2", Qt::Key_Tab, Qt::ControlModifier, 3, "Sheet_Two_1"},
      {nullptr, Qt::Key_Tab, Qt::ControlModifier, 4, "Sheet_Three_1"},
      {nullptr, Qt::Key_Tab, Qt::ControlModifier, 0, "Sheet_One_2"},
      {nullptr, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 4, "Sheet_Three_1"},
      {nullptr, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 3, "Sheet_Two_1"},
      {nullptr, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 0, "Sheet_One_2"},
      {"PG_Pages", Qt::Key_Tab, Qt::ControlModifier, 3, "PG_Pages"},
      {nullptr, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 0, "PG_Pages"},
      {nullptr, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 4, "PG_Pages"},
  };
  for (const bool multiLine : {true, false}) {
    SCOPED_TRACE(multiLine ? "rows of tabs" : "a tab bar");
    TKeyPagesForm form(multiLine);
    THostWindow& window = Show(form);
    for (const TCase& step : steps) {
      SCOPED_TRACE(step.Page);
      if (step.From) {
        FocusOn(form, step.From);
        ASSERT_EQ(Focused(window), step.From);
      }
      Type(step.Key, step.Modifiers);
      EXPECT_EQ(Page(form), step.Page);
      EXPECT_EQ(TabsOf(window.ControlWidget("PG_Pages"))->currentIndex(), step.Page);
      EXPECT_EQ(Focused(window), step.Focus);
    }
    window.done(0);
  }
}

TEST_F(PageKeys, LeftAndRightOnTheRowsStepToTheNeighbouringPageWithoutGoingRound) {
  TKeyPagesForm form(true);
  THostWindow& window = Show(form);
  FocusOn(form, "PG_Pages");
  auto* pages = dynamic_cast<THostPages*>(window.ControlWidget("PG_Pages"));
  ASSERT_NE(pages, nullptr);
  EXPECT_EQ(QApplication::focusWidget(), pages->TabRows());
  const std::pair<int, int> steps[] = {{Qt::Key_Left, 0}, {Qt::Key_Right, 3}, {Qt::Key_Right, 4},
                                       {Qt::Key_Right, 4}, {Qt::Key_Left, 3}, {Qt::Key_Left, 0}};
  for (auto [key, page] : steps) {
    Type(key);
    EXPECT_EQ(Page(form), page);
  }
  EXPECT_EQ(QApplication::focusWidget(), pages->TabRows());
  SaveScreenshot(*pages, "multi_line_pages_focused.png");
  window.done(0);
}

TEST_F(PageKeys, APageControlWithoutTabsIsNoStopOfTheTabKey) {
  for (const bool multiLine : {true, false}) {
    SCOPED_TRACE(multiLine ? "rows of tabs" : "a tab bar");
    TKeyPagesForm form(multiLine);
    form.Form().Get<TPageControlState>("PG_Pages").ShowTabs = false;
    THostWindow& window = Show(form);
    window.ControlWidget("E_Before")->setFocus(Qt::OtherFocusReason);
    for (const char* next : {"Sheet_One_1", "Sheet_One_2", "E_After"}) {
      Type(Qt::Key_Tab);
      EXPECT_EQ(Focused(window), next);
    }
    window.done(0);
  }
}

TEST_F(PageKeys, AnAssistiveTechnologySeesTheRowsAsAPageTabListOfCaptionedPlacedTabs) {
  TKeyPagesForm form(true);
  THostWindow& window = Show(form);
  auto* pages = dynamic_cast<THostPages*>(window.ControlWidget("PG_Pages"));
  ASSERT_NE(pages, nullptr);
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(pages->TabRows());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->role(), QAccessible::PageTabList);
  EXPECT_FALSE(list->rect().isEmpty());
  ASSERT_EQ(list->childCount(), 5);
  const char* names[] = {"One", "Hidden", "Disabled", "Two", "Three"};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    QAccessibleInterface* tab = list->child(i);
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab, list->child(i)) << "one interface each tab";
    EXPECT_EQ(list->indexOfChild(tab), i);
    EXPECT_EQ(tab->parent(), list);
    EXPECT_EQ(tab->role(), QAccessible::PageTab);
    EXPECT_EQ(tab->text(QAccessible::Name).toStdString(), names[i]);
    EXPECT_EQ(tab->state().invisible, i == 1);
    EXPECT_EQ(tab->state().disabled, i == 2);
    EXPECT_EQ(tab->state().selected, i == 0);
    const QRect place = pages->TabRect(i);
    if (i == 1) {
      EXPECT_TRUE(tab->rect().isEmpty());
      continue;
    }
    EXPECT_FALSE(place.isEmpty());
    EXPECT_EQ(tab->rect(), QRect(pages->mapToGlobal(place.topLeft()), place.size()));
    EXPECT_EQ(list->childAt(tab->rect().center().x(), tab->rect().center().y()), tab);
  }
  // Its press shows the page; the focus on the rows is on the current tab.
  QAccessibleActionInterface* press = list->child(4)->actionInterface();
  ASSERT_NE(press, nullptr);
  press->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(Page(form), 4);
  EXPECT_TRUE(list->child(4)->state().selected);
  EXPECT_FALSE(list->child(0)->state().selected);
  FocusOn(form, "PG_Pages");
  EXPECT_EQ(list->focusChild(), list->child(4));
  EXPECT_TRUE(list->child(4)->state().focused);
  window.done(0);
}

}  // namespace
