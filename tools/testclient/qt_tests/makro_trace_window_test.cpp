// The page "Q-MakroPlayer" on the host: its groups, lists and speed buttons,
// and, as RealServerMakroTrace.* against the server of
// acceptance.test_testclient_makro_trace_end_to_end (HALCYRA_REAL_SERVER and
// HALCYRA_STEP_DIR set), a trace played back after the start action that a
// peer sends. The real-server test marks each step it reaches with a file.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "compat/tests/registry_test_support.h"
#include "compat/tests/temp_dir.h"
#include "dialogs/common/host/host_window.h"
#include "dialogs/common/host/library_application.h"
#include "tools/testclient/client_api.h"
#include "tools/testclient/macro/macro_player.h"
#include "tools/testclient/macro/trace_page.h"
#include "tools/testclient/main_window.h"

namespace {

constexpr int kMakroPage = 2;

class MakroTraceWindow : public ::testing::Test {
 protected:
  void Open() {
    testclient::EditorPlayer.Clear();
    testclient::RunningPlayer.Clear();
    EnsureApplication();
    context_.Api = &api_;
    context_.PostToWindowThread = PostToApplication;
    form_ = std::make_unique<TForm_TaviAPITestMain>(context_);
    form_->Create();
    window_ = &HostWindowOf(*form_);
    window_->Open();
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_));
    window_->findChild<QTabWidget*>("PG_Actions")->setCurrentIndex(kMakroPage);
    QApplication::processEvents();
  }
  void TearDown() override {
    if (window_ && window_->isVisible()) window_->close();
    testclient::EditorPlayer.Clear();
    testclient::RunningPlayer.Clear();
  }
  QToolButton* Speed(const char* name) {
    auto* button = window_->findChild<QToolButton*>(name);
    EXPECT_NE(button, nullptr) << name;
    return button;
  }
  void Screenshot(const char* name) {
    QDir().mkpath(HALCYRA_SCREENSHOT_DIR);
    EXPECT_TRUE(window_->grab().save(QString(HALCYRA_SCREENSHOT_DIR "/") + name));
  }
  bool Logged(const std::string& text) {
    return window_->findChild<QPlainTextEdit*>("Memo_Log")->toPlainText().toStdString().find(text) != std::string::npos;
  }

  compat::testing::TempDir temp_;
  compat::testing::ScopedEnv registry_{"HALCYRA_REGISTRY", temp_ / "registry"};
  TProcTestClientApi api_;
  TTestClientContext context_;
  std::unique_ptr<TForm_TaviAPITestMain> form_;
  THostWindow* window_ = nullptr;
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
  row.Caption = "300";
  row.SubItems = {"OpenContact(7)"};
  form_->Refresh();
  Screenshot("testclient_makro_traces.png");
}

class RealServerMakroTrace : public MakroTraceWindow {
 protected:
  void SetUp() override {
    if (!std::getenv("HALCYRA_REAL_SERVER") || !std::getenv("HALCYRA_STEP_DIR"))
      GTEST_SKIP() << "needs the server of acceptance.test_testclient_makro_trace_end_to_end";
    Open();
  }
  void Step(const char* name) { std::ofstream(std::string(std::getenv("HALCYRA_STEP_DIR")) + "/" + name) << name; }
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
  Step("playing");
  EXPECT_TRUE(QTest::qWaitFor([&] { return Logged("Send         >> OpenContact(7)"); }, 30000));
  EXPECT_TRUE(Logged("Send         >> CloseContact(7)"));
  EXPECT_TRUE(Logged("Received     >> CustomAction(1,\"go\")"));
  Screenshot("testclient_makro_playback.png");
  QTest::mouseClick(Speed("BtMakroPlayStop"), Qt::LeftButton);
  EXPECT_FALSE(form_->MakroTraces().PlayingBack());
  Step("done");
}

}  // namespace
