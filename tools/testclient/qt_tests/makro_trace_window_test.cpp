// The page "Q-MakroPlayer" on the host: its groups, lists and speed buttons,
// and, as RealServerMakroTrace.* against the server of
// acceptance.test_testclient_makro_trace_end_to_end (HALCYRA_REAL_SERVER and
// HALCYRA_STEP_DIR set), a trace played back after the start action that a
// peer sends. The real-server test marks each step it reaches with a file.
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

#include "main_window_fixture.h"
#include "tools/testclient/macro/macro_player.h"
#include "tools/testclient/macro/trace_page.h"

namespace {


// Opens the main window on the macro page with both shared players emptied, and empties them again
// after the window is closed. The tests click real buttons but write edits and list rows into the
// form's state, which Refresh then carries to the widgets. One test looks at the page alone; the
// other connects to a server, starts a playback and follows it through the log.
class MakroTraceWindow : public TestClientWindow {
 protected:
  void Open() {
    // The players live outside the window, so traces left by an earlier test would spoil the count
    // of two and the name "Trace 2".
    testclient::EditorPlayer.Clear();
    testclient::RunningPlayer.Clear();
    TestClientWindow::Open(kMakroPage);
  }
  void TearDown() override {
    TestClientWindow::TearDown();
    testclient::EditorPlayer.Clear();
    testclient::RunningPlayer.Clear();
  }
  QToolButton* Speed(const char* name) {
    auto* button = window_->findChild<QToolButton*>(name);
    // EXPECT rather than ASSERT, because ASSERT can only be used in a function that returns void.
    EXPECT_NE(button, nullptr) << name;
    return button;
  }
};

TEST_F(MakroTraceWindow, ThePageShowsItsGroupsTheListsAndTheSpeedButtons) {
  Open();
  QTest::mouseClick(Speed("BtMakroTraceAdd"), Qt::LeftButton);
  QTest::mouseClick(Speed("BtMakroTraceAdd"), Qt::LeftButton);
  auto* traces = window_->findChild<QTreeWidget*>("LvMakroTraces");
  ASSERT_NE(traces, nullptr);
  ASSERT_EQ(traces->topLevelItemCount(), 2);
  EXPECT_EQ(traces->topLevelItem(1)->text(0), "Trace 2");
  EXPECT_EQ(traces->headerItem()->text(0), "Trace");
  auto* actions = window_->findChild<QTreeWidget*>("LvMakroActions");
  ASSERT_NE(actions, nullptr);
  EXPECT_EQ(actions->headerItem()->text(0), "Delay (ms)");
  EXPECT_EQ(actions->headerItem()->text(1), "Action");
  for (const char* group : {"Traces", "Trace actions"}) {
    bool found = false;
    // The group is found by its title, and it must be visible: a box on a page that is not in
    // front does not count.
    for (QGroupBox* box : window_->findChildren<QGroupBox*>()) found = found || (box->title() == group && box->isVisible());
    EXPECT_TRUE(found) << group;
  }
  for (const char* caption : {"Start by", "Stop by", "Retrigger"}) {
    bool found = false;
    for (QLabel* label : window_->findChildren<QLabel*>()) found = found || (label->text() == caption && label->isVisible());
    EXPECT_TRUE(found) << caption;
  }
  EXPECT_EQ(window_->findChild<QComboBox*>("CbMakroRetrigger")->currentText(), "Ignore action and continue execution");
  EXPECT_FALSE(Speed("BtMakroPlayStop")->isEnabled());
  EXPECT_FALSE(Speed("BtMakroActionMove")->isVisible());
  EXPECT_EQ(Speed("BtMakroRecord")->toolTip(), "Record trace");
  auto& rows = form_->Form().Get<TListViewState>("LvMakroActions");
  form_->Form().Get<TEditState>("EdMakroStartBy").Text = "CustomAction(1,\"go\")";
  TListItem& row = rows.Add();
  // The caption fills the first column and the sub-items the following ones: 300 under "Delay
  // (ms)", OpenContact(7) under "Action".
  row.Caption = "300";
  row.SubItems = {"OpenContact(7)"};
  form_->Refresh();
  Screenshot("testclient_makro_traces.png");
}

class RealServerMakroTrace : public MakroTraceWindow {
 protected:
  void SetUp() override {
    // Step builds its path from HALCYRA_STEP_DIR without a check of its own, so the test body may
    // run only with both variables set. TearDown runs after a skip too and finds no window to
    // close.
    if (!std::getenv("HALCYRA_REAL_SERVER") || !std::getenv("HALCYRA_STEP_DIR"))
      GTEST_SKIP() << "needs the server of acceptance.test_testclient_makro_trace_end_to_end";
    Open();
  }
};

TEST_F(RealServerMakroTrace, ATracePlaysBackItsActionsAfterItsStartAction) {
  form_->Form().Get<TEditState>("Ed_Pwd1").Text = "bravopine";
  form_->Refresh();
  QTest::mouseClick(window_->findChild<QPushButton*>("Btn_Connect"), Qt::LeftButton);
  ASSERT_NE(form_->ClientHandle(), 0);
  QTest::mouseClick(Speed("BtMakroTraceAdd"), Qt::LeftButton);
  TFormState& f = form_->Form();
  f.Get<TEditState>("EdMakroStartBy").Text = "CustomAction(1,\"go\")";
  auto& rows = f.Get<TListViewState>("LvMakroActions");
  for (auto [delay, action] : {std::pair{"0", "CloseContact(7)"}, std::pair{"300", "OpenContact(7)"}}) {
    TListItem& row = rows.Add();
    row.Caption = delay;
    row.SubItems = {action};
  }
  form_->Refresh();
  QTest::mouseClick(Speed("BtMakroPlayback"), Qt::LeftButton);
  ASSERT_TRUE(form_->MakroTraces().PlayingBack());
  // Written only once the playback is on, so that a script waiting for this file does not have the
  // start action sent too early.
  Step("playing");
  // The wait keeps events running for up to 30 s and looks for the last action of the trace. The
  // start action and CloseContact(7) come before it, so they are then checked without waiting.
  EXPECT_TRUE(QTest::qWaitFor([&] { return Logged("Send         >> OpenContact(7)"); }, 30000));
  EXPECT_TRUE(Logged("Send         >> CloseContact(7)"));
  EXPECT_TRUE(Logged("Received     >> CustomAction(1,\"go\")"));
  Screenshot("testclient_makro_playback.png");
  QTest::mouseClick(Speed("BtMakroPlayStop"), Qt::LeftButton);
  EXPECT_FALSE(form_->MakroTraces().PlayingBack());
  Step("done");
}

}  // namespace
