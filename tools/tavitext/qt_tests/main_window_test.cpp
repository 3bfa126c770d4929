// The main window on the generic host: before New the start page, after New
// the input text page with its list, the tool bar, the navigation bar with
// its six buttons and the four menus; a click on a page button turns the page.
#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "compat/tests/temp_dir.h"
#include "dialogs/common/host/host_outlook.h"
#include "dialogs/common/host/host_tool_bar.h"
#include "dialogs/common/host/host_window.h"
#include "dialogs/common/host/qt_dialog_services.h"
#include "dialogs/common/qt_test_main/box_answer.h"
#include "dialogs/common/qt_test_main/widget_checks.h"
#include "tools/tavitext/main_form.h"
#include "tools/tavitext/tavitext_forms.h"

using namespace tavitext;

namespace {

// Gives each test its own registry directory and the Qt dialog services, and puts the former
// services back afterwards.
class MainWindow : public ::testing::Test {
 protected:
  // Members are built in the order they are declared, not as listed here: m_dir has to exist
  // before the registry variable can point into it, and m_services before its address is handed
  // over.
  MainWindow() : m_registry("HALCYRA_REGISTRY", m_dir / "registry"), m_former(SetDialogServices(&m_services)) {}
  // This body runs before the members are destroyed, so m_services is still alive when the former
  // services take its place.
  ~MainWindow() override { SetDialogServices(m_former); }

  compat::testing::TempDir m_dir;
  compat::testing::ScopedEnv m_registry;
  TQtDialogServices m_services;
  IDialogServices* m_former;
};

}  // namespace

// The Qt checks refuse a window whose enabled commands share a short cut.
TEST_F(MainWindow, EveryFormOfTheProgramGetsItsWindowWithEachShortCutOnce) {
  // With the check switched off the loop below would prove nothing about short cuts, so the test
  // stops here in that case.
  ASSERT_TRUE(THostWindow::ChecksShortCuts());
  TTaviTextProgram program;
  // A lower bound keeps the loop from passing on an empty list, yet lets forms be added without
  // changing the test.
  EXPECT_GE(program.Forms.Forms().size(), 10u);
  for (TFormPresenter* form : program.Forms.Forms()) EXPECT_NO_THROW(HostWindowOf(*form)) << form->Form().Name();
}

// One window goes through the start page, New, a page button and the short cuts; each step builds
// on the state the step before left.
TEST_F(MainWindow, ShowsTheStartPageBeforeNewAndTheInputTextsAfter) {
  TTaviTextProgram program;
  TMainForm& form = program.MainForm();
  THostWindow& window = HostWindowOf(form);
  window.Open();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  auto* pages = window.findChild<QTabWidget*>("PageControl1");
  ASSERT_NE(pages, nullptr);
  EXPECT_EQ(pages->currentIndex(), kPageStart);
  auto* hint = window.findChild<QLabel*>("StartHint");
  ASSERT_NE(hint, nullptr);
  EXPECT_TRUE(hint->isVisible());
  EXPECT_EQ(hint->text().toStdString(), "No settings opened. Select the file menu to open the settings.");
  auto* bar = window.findChild<TOutlookPanel1*>("OutlookBar");
  ASSERT_NE(bar, nullptr);
  EXPECT_FALSE(bar->isEnabled());
  SaveScreenshot(window, "tavitext_main_start.png");

  window.Input([&] { form.Execute("ActNew"); });
  EXPECT_EQ(pages->currentIndex(), kPageInputTexts);
  auto* list = window.findChild<QTreeWidget*>("InputList");
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(list->isVisible());
  EXPECT_EQ(list->headerItem()->text(0).toStdString(), "Input No.");
  EXPECT_EQ(list->headerItem()->text(1).toStdString(), "Input text");
  // This has to be an ASSERT, because topLevelItem(31) is null in a shorter list. Numbering starts
  // at 1, so index 31 shows "0032".
  ASSERT_EQ(list->topLevelItemCount(), 32);
  EXPECT_EQ(list->topLevelItem(0)->text(0).toStdString(), "0001");
  EXPECT_EQ(list->topLevelItem(31)->text(0).toStdString(), "0032");
  EXPECT_TRUE(list->topLevelItem(0)->isSelected());
  EXPECT_TRUE(bar->isEnabled());
  EXPECT_EQ(bar->ActivePanel(), 0);
  EXPECT_EQ(bar->Sheets().Sheet(0).Caption().toStdString(), "Text");
  EXPECT_EQ(bar->Sheets().Sheet(1).Caption().toStdString(), "Empty");
  // Each named button must exist, but only the visible ones are counted, so a hidden button makes
  // the sum fall short of 6.
  int shown = 0;
  for (const char* name : TMainForm::kNavigationButtons) {
    auto* button = window.findChild<TOutlookButton*>(name);
    ASSERT_NE(button, nullptr) << name;
    shown += button->isVisible() ? 1 : 0;
  }
  EXPECT_EQ(shown, 6);
  EXPECT_TRUE(window.findChild<TOutlookButton*>("InputButton")->Down());
  auto* menus = window.findChild<QMenuBar*>("MainMenu1");
  ASSERT_NE(menus, nullptr);
  QStringList titles;
  for (QAction* action : menus->actions()) titles << action->text();
  EXPECT_EQ(titles.join(",").toStdString(), "&File,&View,&Options,&Help");
  for (QAction* action : menus->actions()) EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
  auto* tools = window.findChild<THostToolBar*>("ToolBar1");
  ASSERT_NE(tools, nullptr);
  EXPECT_TRUE(tools->isVisible());
  QStringList hints;
  // Separators are actions of the tool bar too; left in, each would add an entry of its own to the
  // joined tool tips.
  for (QAction* action : tools->actions())
    if (!action->isSeparator()) hints << tools->widgetForAction(action)->toolTip();
  EXPECT_EQ(hints.join(",").toStdString(), "New,Open,Save,Print...,Send...");
  SaveScreenshot(window, "tavitext_main_new.png");

  // A page button turns the page and leaves the input button up.
  QTest::mouseClick(window.findChild<TOutlookButton*>("GroupsButton"), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
  EXPECT_EQ(pages->currentIndex(), kPageGroups);
  EXPECT_FALSE(window.findChild<TOutlookButton*>("InputButton")->Down());
  EXPECT_TRUE(window.findChild<QTreeWidget*>("InputGroupList")->isVisible());
  // findChild also finds hidden widgets, so visibility is what tells the two group lists apart.
  EXPECT_FALSE(window.findChild<QTreeWidget*>("OutputGroupList")->isVisible());
  SaveScreenshot(window, "tavitext_main_groups.png");

  // Ctrl+V pastes on a text page only; Ctrl+F1 turns to the input texts.
  int pastes = 0;
  // The counter replaces the first text page's paste handler: it must stay 0 while the groups page
  // is shown and reach 1 after Ctrl+F1 has turned to the input texts.
  form.TextPages[0].Paste = [&] { ++pastes; };
  window.activateWindow();
  // Qt runs a window's short cuts only while that window is active, so no key is sent before this
  // wait succeeds.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  QTest::keyClick(&window, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(pastes, 0);
  QTest::keyClick(&window, Qt::Key_F1, Qt::ControlModifier);
  EXPECT_EQ(pages->currentIndex(), kPageInputTexts);
  EXPECT_TRUE(window.findChild<TOutlookButton*>("InputButton")->Down());
  QTest::keyClick(&window, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(pastes, 1);
  window.hide();
  form.EndShow();
}

// The change size command is replaced by one that throws; the window must report the text, stay
// open and still carry out the next command.
TEST_F(MainWindow, AnErrorEscapingACommandShowsInTheErrorBoxAndTheWindowGoesOn) {
  TTaviTextProgram program;
  program.Context.ChangeSizeCommand = [] { throw std::runtime_error("No room for the lists"); };
  TMainForm& form = program.MainForm();
  THostWindow& window = HostWindowOf(form);
  window.Open();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  window.Input([&] { form.Execute("ActNew"); });
  // Has to exist before the click: the error box is modal and holds up the call below until
  // something answers it.
  TBoxAnswer answer;
  window.Input([&] { form.Click("OptionsChangeSize"); });
  // The box is closed by the time Input returns, so its text can be read without waiting. An empty
  // text would mean that no box was answered.
  EXPECT_EQ(answer.Text, "No room for the lists");
  EXPECT_TRUE(window.isVisible());
  EXPECT_TRUE(form.IsShowing());
  // Running New again shows that the error left the command handling usable, not merely the window
  // visible.
  window.Input([&] { form.Execute("ActNew"); });
  EXPECT_EQ(window.findChild<QTabWidget*>("PageControl1")->currentIndex(), kPageInputTexts);
  window.hide();
  form.EndShow();
}
