// The progress dialog on the generic host: the timer starts the transfer once
// the window is up, a Cancel click reaches it while it runs, and the outcome
// shows in a message box.
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "compat/tests/temp_dir.h"
#include "dialogs/common/host/form_host.h"
#include "dialogs/common/host/host_window.h"
#include "dialogs/common/host/qt_dialog_services.h"
#include "dialogs/common/qt_test_main/box_answer.h"
#include "dialogs/common/qt_test_main/widget_checks.h"
#include "tools/tavitext/io_progress_form.h"

using namespace tavitext;

namespace {

// The Qt dialog services, installed for the test.
class TQtServices {
 public:
  TQtServices() : m_former(SetDialogServices(&m_services)) {}
  ~TQtServices() { SetDialogServices(m_former); }

 private:
  TQtDialogServices m_services;
  IDialogServices* m_former;
};

}  // namespace

TEST(ProgressWindow, ACancelClickStopsALoadAndTheBoxSaysSo) {
  compat::testing::TempDir dir;
  {
    std::ofstream out(dir / "big.rkt", std::ios::binary);
    out << "\r\n[Options]\r\nInput Size=4096\r\nOutput Size=32\r\n\r\n[Input Text]\r\n";
    for (int i = 1; i <= 4096; ++i) out << EntryKey(i) << "=In " << i << "\r\n";
    out << "\r\n[Alarm Text]\r\n0001=Door\r\n";
  }
  TQtServices services;
  TTextTableDocument document;
  document.New();
  document.InputSize = 4096;
  TIOModule module(document);
  TIOProgressForm form(module);
  form.LoadMode = true;
  form.FileName = dir / "big.rkt";

  std::string step;
  int barAtEnd = 0;
  document.List(TableInputText).OnEndUpdate = [&](TTableList&) {
    THostWindow& window = HostWindowOf(form);
    step = window.findChild<QLabel*>("LabelStep")->text().toStdString();
    barAtEnd = window.findChild<QProgressBar*>("ProgressBar")->value();
    SaveScreenshot(window, "tavitext_progress.png");
    // The user clicks Cancel; the click comes through at the next progress advance.
    QPushButton* cancel = window.findChild<QPushButton*>("ButtonCancel");
    QTimer::singleShot(0, cancel, [cancel] { QTest::mouseClick(cancel, Qt::LeftButton); });
  };
  TBoxAnswer answer;
  ShowFormModal(form);

  EXPECT_EQ(form.LastResult(), 1);
  EXPECT_EQ(answer.Text, "Transfer canceled by user.");
  EXPECT_EQ(step, "Input texts...");
  EXPECT_GT(barAtEnd, 1);
  EXPECT_EQ(document.List(TableInputText).Entry(4095).Text->Text(), "In 4096");
  EXPECT_EQ(document.List(TableAlarmText).Count(), 32);  // not reached
  EXPECT_FALSE(HostWindowOf(form).isVisible());
  EXPECT_EQ(HostWindowOf(form).windowTitle(), "Progress");
}

TEST(ProgressWindow, AnErrorShowsItsCode) {
  compat::testing::TempDir dir;
  TQtServices services;
  TTextTableDocument document;
  document.New();
  TIOModule module(document);
  TIOProgressForm form(module);
  form.LoadMode = true;
  form.FileName = dir / "missing.rkt";
  TBoxAnswer answer;
  ShowFormModal(form);
  EXPECT_EQ(form.LastResult(), 2);
  EXPECT_EQ(answer.Text,
            "An error occured during data transfer. The error code is: 2\n"
            "The file cannot be read: No such file or directory.");
}
