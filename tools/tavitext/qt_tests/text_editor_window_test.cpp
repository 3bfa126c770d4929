// The text editor on the generic host, opened from the input text page with
// Enter: its labels, the preview on its panel and the length line follow the
// keys typed, a "%" included; OK writes the text into the list.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "compat/tests/temp_dir.h"
#include "dialogs/common/host/host_window.h"
#include "dialogs/common/host/qt_dialog_services.h"
#include "dialogs/common/qt_test_main/widget_checks.h"
#include "tools/tavitext/edit_text_form.h"
#include "tools/tavitext/main_form.h"
#include "tools/tavitext/tavitext_forms.h"

using namespace tavitext;

namespace {

class TextEditorWindow : public ::testing::Test {
 protected:
  TextEditorWindow() : m_registry("HALCYRA_REGISTRY", m_dir / "registry"), m_former(SetDialogServices(&m_services)) {}
  ~TextEditorWindow() override { SetDialogServices(m_former); }

  // Runs the step once the editor is up.
  static void WhenShown(TEditTextForm& editor, std::function<void(THostWindow&)> step) {
    auto* timer = new QTimer();
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, &editor, step] {
      THostWindow& window = HostWindowOf(editor);
      if (!window.isVisible() || QApplication::activeModalWidget() != &window) return;
      timer->stop();
      timer->deleteLater();
      step(window);
    });
    timer->start();
  }
  static std::string Text(THostWindow& window, const char* label) {
    return window.findChild<QLabel*>(label)->text().toStdString();
  }

  compat::testing::TempDir m_dir;
  compat::testing::ScopedEnv m_registry;
  TQtDialogServices m_services;
  IDialogServices* m_former;
};

}  // namespace

TEST_F(TextEditorWindow, EnterOnInputFiveShowsItsTextWithTheLivePreview) {
  TTaviTextProgram program;
  program.Context.TextClock = [] {
    compat::CalendarTime now;
    now.year = 2024;
    now.month = 2;
    now.day = 29;
    now.hour = 23;
    now.minute = 59;
    now.second = 7;
    return now;
  };
  TMainForm& form = program.MainForm();
  THostWindow& window = HostWindowOf(form);
  window.Open();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  window.Input([&] { form.Execute("ActNew"); });
  auto& list = form.Form().Get<TListViewState>("InputList");
  TTableEntry& entry = program.Context.Document.List(0).Entry(4);
  entry.Text->SetText("Cam %D.%M.%Y");
  entry.Cell = entry.Text->Text();
  window.Input([&] {
    list.Item(4).SubItems = {entry.Cell};
    list.SelectOnly(&list.Item(4));
  });
  auto* tree = window.findChild<QTreeWidget*>("InputList");
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->topLevelItem(4)->text(1).toStdString(), "Cam %D.%M.%Y");
  ASSERT_NE(window.findChild<QPushButton*>("InputListEditButton"), nullptr);
  EXPECT_TRUE(window.findChild<QPushButton*>("InputListEditButton")->isVisible());
  EXPECT_FALSE(window.findChild<QPushButton*>("InputListDeleteButton")->isVisible());
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  tree->setFocus();

  std::string title, number, preview, status, selected, afterTyping, statusAfter;
  bool focused = false;
  WhenShown(*program.Context.TextEditor, [&](THostWindow& editor) {
    title = Text(editor, "LabelNoTitle");
    number = Text(editor, "LabelNo");
    preview = Text(editor, "PreviewText");
    status = Text(editor, "LabelStatus");
    auto* edit = editor.findChild<QLineEdit*>("EditText");
    selected = edit->selectedText().toStdString();
    SaveScreenshot(editor, "tavitext_text_editor.png");
    // Typed keys go to the end of the text; the preview follows each release.
    // The offscreen platform leaves the opener active under a dialog opened from its key.
    if (!editor.isActiveWindow()) QApplication::setActiveWindow(&editor);
    edit->setFocus();
    focused = QApplication::focusWidget() == edit;
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClicks(edit, " %h");
    afterTyping = Text(editor, "PreviewText");
    statusAfter = Text(editor, "LabelStatus");
    SaveScreenshot(editor, "tavitext_text_editor_typed.png");
    QTest::mouseClick(editor.findChild<QPushButton*>("ButtonOk"), Qt::LeftButton);
  });
  QTest::keyClick(tree, Qt::Key_Return);

  EXPECT_TRUE(focused);
  EXPECT_EQ(title, "Input No:");
  EXPECT_EQ(number, "0005");
  EXPECT_EQ(preview, "Cam 29.02.24");
  EXPECT_EQ(status, "12 characters of 24");
  EXPECT_EQ(selected, "Cam %D.%M.%Y");
  EXPECT_EQ(afterTyping, "Cam 29.02.24 23");
  EXPECT_EQ(statusAfter, "15 characters of 24");
  EXPECT_EQ(entry.Text->Text(), "Cam %D.%M.%Y %h");
  EXPECT_EQ(tree->topLevelItem(4)->text(1).toStdString(), "Cam %D.%M.%Y %h");
  EXPECT_TRUE(program.Context.Document.Modified);
  window.hide();
  form.EndShow();
}
