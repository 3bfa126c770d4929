// The print command as a user gives it: the tool bar's Print button, the
// print choice, its "Printer..." button and the platform's print dialog. A
// file chosen there ("Print to File (PDF)") takes this print and the next
// ones; without a printer and without a file the print fails in the error box
// and the document and the choices stay as they were.
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "compat/tests/temp_dir.h"
#include "dialogs/common/host/host_tool_bar.h"
#include "dialogs/common/host/host_window.h"
#include "dialogs/common/host/qt_dialog_services.h"
#include "dialogs/common/qt_test_main/box_answer.h"
#include "dialogs/common/qt_test_main/widget_checks.h"
#include "tools/tavitext/main_form.h"
#include "tools/tavitext/print_form.h"
#include "tools/tavitext/tavitext_forms.h"

using namespace tavitext;

namespace {

// The text pdftotext reads from the file.
std::string PdfTextOf(const std::string& file) {
  std::string text;
  if (FILE* pipe = popen(("pdftotext -layout '" + file + "' -").c_str(), "r")) {
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
    pclose(pipe);
  }
  return text;
}

// Acts on the modal window once it is the active one and passes the test (a
// window of the host by its form's name, or any of the class).
template <class W = QWidget>
void WhenActiveModal(const char* name, std::function<void(W&)> script) {
  QTimer::singleShot(0, [name, script] {
    W* found = nullptr;
    (void)QTest::qWaitFor(
        [&] {
          auto* modal = qobject_cast<W*>(QApplication::activeModalWidget());
          found = modal && (!name || modal->objectName() == name) && modal->isVisible() ? modal : nullptr;
          return found != nullptr;
        },
        20000);
    ASSERT_NE(found, nullptr) << (name ? name : "the print dialog");
    script(*found);
  });
}

class PrintWindow : public ::testing::Test {
 protected:
  PrintWindow() : m_registry("HALCYRA_REGISTRY", m_dir / "registry"), m_former(SetDialogServices(&m_services)) {}
  ~PrintWindow() override { SetDialogServices(m_former); }

  // The main window with new settings, its first input text set.
  THostWindow& Open() {
    THostWindow& window = HostWindowOf(m_program.MainForm());
    window.Open();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_N, Qt::ControlModifier);
    m_program.Context.Document.List(TableInputText).Entry(0).Text->SetText("Main gate");
    return window;
  }
  // A click on the tool bar's Print button; choose runs on the print choice.
  void Print(THostWindow& window, std::function<void(QWidget&)> choose) {
    auto* bar = window.findChild<THostToolBar*>("ToolBar1");
    ASSERT_NE(bar, nullptr);
    QToolButton* print = nullptr;
    for (QAction* action : bar->actions())
      if (QToolButton* button = bar->ButtonOf(action); button && button->toolTip() == "Print...") print = button;
    ASSERT_NE(print, nullptr);
    WhenActiveModal<QWidget>("TPrintForm", std::move(choose));
    QTest::mouseClick(print, Qt::LeftButton);
  }
  void Close(THostWindow& window) {
    window.hide();
    m_program.MainForm().EndShow();
  }

  compat::testing::TempDir m_dir;
  compat::testing::ScopedEnv m_registry;
  TQtDialogServices m_services;  // no file of its own: the print dialog's choice decides
  IDialogServices* m_former;
  TTaviTextProgram m_program;
};

TEST_F(PrintWindow, PrintToFileChosenInThePrintDialogWritesThePdfAndStaysForTheNextPrint) {
  THostWindow& window = Open();
  const std::string pdf = m_dir / "chosen tables.pdf";
  bool chosen = false;
  Print(window, [&](QWidget& choice) {
    WhenActiveModal<QPrintDialog>(nullptr, [&](QPrintDialog& dialog) {
      auto* printers = dialog.findChild<QComboBox*>("printers");
      auto* file = dialog.findChild<QLineEdit*>("filename");
      ASSERT_NE(printers, nullptr);
      ASSERT_NE(file, nullptr);
      const int toFile = printers->findText("Print to File (PDF)");
      ASSERT_GE(toFile, 0);
      printers->setCurrentIndex(toFile);
      ASSERT_TRUE(file->isEnabled());
      file->selectAll();
      QTest::keyClicks(file, QString::fromStdString(pdf));
      SaveScreenshot(dialog, "tavitext_print_dialog.png");
      chosen = true;
      QTest::mouseClick(dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    QTest::mouseClick(choice.findChild<QPushButton*>("PrinterButton"), Qt::LeftButton);
    SaveScreenshot(choice, "tavitext_print_choice.png");
    QTest::mouseClick(choice.findChild<QPushButton*>("OKButton"), Qt::LeftButton);
  });
  EXPECT_TRUE(chosen);
  ASSERT_TRUE(std::filesystem::exists(pdf)) << pdf;
  const std::string text = PdfTextOf(pdf);
  for (const char* title : {"Input text", "Alarm text", "Output text", "Macro text", "Input groups", "Output groups",
                            "Position List", "Special Texts", "Main gate", "0001", "0032", "Video loss text"})
    EXPECT_NE(text.find(title), std::string::npos) << title;

  // The next print goes to the same file without the print dialog.
  std::filesystem::remove(pdf);
  Print(window, [](QWidget& choice) { QTest::mouseClick(choice.findChild<QPushButton*>("OKButton"), Qt::LeftButton); });
  EXPECT_TRUE(std::filesystem::exists(pdf));
  EXPECT_NE(PdfTextOf(pdf).find("Main gate"), std::string::npos);
  Close(window);
}

TEST_F(PrintWindow, WithoutAPrinterThePrintFailsInTheErrorBoxAndLosesNothing) {
  if (!QPrinterInfo::availablePrinterNames().isEmpty()) GTEST_SKIP() << "this machine has a printer";
  THostWindow& window = Open();
  const bool modified = m_program.Context.Document.Modified;
  m_program.Context.PrintCopies = 2;
  TBoxAnswer answer;
  Print(window, [](QWidget& choice) { QTest::mouseClick(choice.findChild<QPushButton*>("OKButton"), Qt::LeftButton); });
  ASSERT_TRUE(QTest::qWaitFor([&] { return !answer.Text.empty(); }, 20000));
  EXPECT_EQ(answer.Text, "The printer could not start the print job.");
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(m_program.Context.Document.Modified, modified);
  EXPECT_EQ(m_program.Context.Document.List(TableInputText).Entry(0).Text->Text(), "Main gate");
  EXPECT_EQ(m_program.Context.PrintCopies, 2);
  // The print form's choice stays: every table.
  const TFormState& choice = m_program.Context.Print->Form();
  EXPECT_TRUE(choice.Get<TRadioButtonState>("PrintAll").Checked);
  for (const char* box : TPrintForm::kBoxes) EXPECT_TRUE(choice.Get<TCheckBoxState>(box).Checked()) << box;
  // A print to a file afterwards holds the document as it was.
  m_services.PrintToFile = m_dir / "after.pdf";
  Print(window, [](QWidget& choice) { QTest::mouseClick(choice.findChild<QPushButton*>("OKButton"), Qt::LeftButton); });
  EXPECT_NE(PdfTextOf(m_services.PrintToFile).find("Main gate"), std::string::npos);
  Close(window);
}

}  // namespace
