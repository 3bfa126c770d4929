// What the Qt checks of the test client's main window share: the window over
// the real client library with a registry of its own, shown and active, the
// dialog services of the process as the program installs them, the log's
// lines without their time stamps, screenshots, and the step files of the
// checks that an acceptance script runs against a server.
#pragma once

#include <QApplication>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "compat/tests/registry_test_support.h"
#include "compat/tests/temp_dir.h"
#include "dialogs/common/qt_test_main/box_answer.h"
#include "dialogs/common/host/host_window.h"
#include "dialogs/common/host/library_application.h"
#include "dialogs/common/qt_test_main/widget_checks.h"
#include "tools/testclient/client_api.h"
#include "tools/testclient/main_window.h"
#include "action_pages.h"

class TestClientWindow : public ::testing::Test {
 protected:
  using Texts = std::vector<std::string>;
  static constexpr size_t kStampLength = 24;

  // Shows the window with the page of that index (-1: the first).
  void Open(int page = -1) {
    EnsureApplication();
    context_.Api = &api_;
    context_.PostToWindowThread = PostToApplication;
    form_ = std::make_unique<TForm_TaviAPITestMain>(context_);
    form_->Create();
    window_ = &HostWindowOf(*form_);
    window_->Open();
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_));
    if (page >= 0) window_->findChild<QTabWidget*>("PG_Actions")->setCurrentIndex(page);
    QApplication::processEvents();
  }
  void TearDown() override {
    if (!window_ || !window_->isVisible()) return;
    // A close after a recording asks before it overwrites the stored macro: No.
    const TBoxAnswer no(QMessageBox::No);
    window_->close();
  }
  Texts LogLines() {
    Texts lines;
    const QStringList shown = window_->findChild<QPlainTextEdit*>("Memo_Log")->toPlainText().split('\n');
    for (const QString& line : shown) {
      const std::string text = line.toStdString();
      if (!text.empty()) lines.push_back(text.size() > kStampLength ? text.substr(kStampLength) : text);
    }
    return lines;
  }
  bool Logged(const std::string& line) {
    const Texts lines = LogLines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  void Screenshot(const char* name) { SaveScreenshot(*window_, name); }
  // Marks a step of a check against a server for its script.
  static void Step(const char* name) {
    std::ofstream(std::string(std::getenv("HALCYRA_STEP_DIR")) + "/" + name) << name;
  }

  compat::testing::TempDir temp_;
  compat::testing::ScopedEnv registry_{"HALCYRA_REGISTRY", temp_ / "registry"};
  TProcTestClientApi api_;
  TTestClientContext context_;
  std::unique_ptr<TForm_TaviAPITestMain> form_;
  THostWindow* window_ = nullptr;
};
