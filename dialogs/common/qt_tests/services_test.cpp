#include <QClipboard>
#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

#include "dialogs/common/host/host_application.h"
#include "dialogs/common/host/host_support.h"
#include "dialogs/common/host/qt_dialog_services.h"
#include "dialogs/common/host/qt_regional_settings.h"
#include "sample_form.h"

namespace {

// Runs check on the modal widget that the call opens, inside its loop.
template <class W, class Call>
auto WithModal(std::function<void(W*)> check, Call call) {
  QTimer::singleShot(0, [check] {
    auto* widget = qobject_cast<W*>(QApplication::activeModalWidget());
    ASSERT_NE(widget, nullptr);
    check(widget);
    if (widget->isVisible()) widget->close();  // a failed check must not leave the loop running
  });
  return call();
}

TEST(QtDialogServices, TheFiveButtonSetWithDefaultYesAnswersTenForYesToAll) {
  TQtDialogServices services;
  const TMessageRequest request{TMessageType::Confirmation, "TaviSet", "Are you sure you want to remove Cam 1?",
                                ButtonYes | ButtonNo | ButtonCancel | ButtonNoToAll | ButtonYesToAll, ModalResult::Yes};
  const int result = WithModal<QMessageBox>(
      [](QMessageBox* box) {
        EXPECT_EQ(box->windowTitle(), "TaviSet");
        EXPECT_EQ(box->text(), "Are you sure you want to remove Cam 1?");
        EXPECT_EQ(box->icon(), QMessageBox::Question);
        EXPECT_EQ(box->buttons().size(), 5);
        EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Yes));
        int defaults = 0;
        for (QAbstractButton* b : box->buttons()) defaults += static_cast<QPushButton*>(b)->isDefault() ? 1 : 0;
        EXPECT_EQ(defaults, 1);
        EXPECT_EQ(box->focusWidget(), box->button(QMessageBox::Yes));
        EXPECT_EQ(box->escapeButton(), box->button(QMessageBox::Cancel));
        QAbstractButton* all = box->button(QMessageBox::YesToAll);
        ASSERT_NE(all, nullptr);
        EXPECT_TRUE(all->text().remove('&').contains("Yes to All", Qt::CaseInsensitive));
        EXPECT_TRUE(box->button(QMessageBox::NoToAll)->text().remove('&').contains("No to All", Qt::CaseInsensitive));
        QTest::mouseClick(all, Qt::LeftButton);
      },
      [&] { return services.MessageDialog(request); });
  EXPECT_EQ(result, ModalResult::YesToAll);
}

TEST(QtDialogServices, EscapeAnswersTheCancelOrNoOrOkButton) {
  TQtDialogServices services;
  struct Case {
    TMessageButtons buttons;
    int result;
  };
  for (const Case c : {Case{ButtonOk, ModalResult::Ok}, Case{ButtonYes | ButtonNo, ModalResult::No},
                       Case{ButtonYes | ButtonNo | ButtonCancel, ModalResult::Cancel}}) {
    const int result = WithModal<QMessageBox>([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); },
                                              [&] { return services.MessageDialog({TMessageType::Error, "E", "x", c.buttons, 0}); });
    EXPECT_EQ(result, c.result) << ButtonNames(c.buttons);
  }
}

TEST(QtDialogServices, SaveDialogTakesTheFiltersAndAddsTheDefaultExtension) {
  TQtDialogServices services;
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  TFileDialogRequest request;
  request.Title = "Export";
  request.Filter = "Setup files (*.set)|*.set|XML files|*.xml;*.XML";
  request.FilterIndex = 2;
  request.DefaultExt = "set";
  request.InitialDir = dir.path().toStdString();
  request.Options = FileOverwritePrompt;
  const bool chosen = WithModal<QFileDialog>(
      [&](QFileDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Export");
        EXPECT_EQ(dialog->nameFilters(), QStringList({"Setup files (*.set)", "XML files (*.xml *.XML)"}));
        EXPECT_EQ(dialog->selectedNameFilter(), "XML files (*.xml *.XML)");
        dialog->selectNameFilter("Setup files (*.set)");
        dialog->selectFile(dir.filePath("out"));
        QMetaObject::invokeMethod(dialog, "accept");
      },
      [&] { return services.SaveFileDialog(request); });
  ASSERT_TRUE(chosen);
  EXPECT_EQ(request.FileName, dir.filePath("out.set").toStdString());
  EXPECT_EQ(request.FilterIndex, 1);
}

TEST(QtDialogServices, ThePlainBoxHasNoIconAndAnEmptyCaptionIsTheApplicationsName) {
  TQtDialogServices services;
  QApplication::setApplicationDisplayName("Host program");
  const int result = WithModal<QMessageBox>(
      [](QMessageBox* box) {
        EXPECT_EQ(box->windowTitle(), "Host program");
        EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
        EXPECT_EQ(box->text(), "Line one\n'quoted'\n\nLast");
        ASSERT_EQ(box->buttons().size(), 1);
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
      },
      [&] { return services.MessageDialog({TMessageType::None, "", "Line one\n'quoted'\n\nLast", ButtonOk, 0}); });
  EXPECT_EQ(result, ModalResult::Ok);
}

TEST(QtDialogServices, AnEscapedExceptionShowsTheErrorBoxOfTheApplication) {
  TQtDialogServices services;
  QApplication::setApplicationDisplayName("Host program");
  bool shown = false;
  WithModal<QMessageBox>(
      [&](QMessageBox* box) {
        shown = true;
        EXPECT_EQ(box->windowTitle(), "Host program");
        EXPECT_EQ(box->icon(), QMessageBox::Critical);
        EXPECT_EQ(box->text(), "Registry key not found");
        ASSERT_EQ(box->buttons().size(), 1);
        EXPECT_NE(box->button(QMessageBox::Ok), nullptr);
        QTest::keyClick(box, Qt::Key_Escape);
      },
      [&] {
        services.ShowException("Registry key not found");
        return 0;
      });
  EXPECT_TRUE(shown);
}

TEST(QtDialogServices, AnExceptionOfAnEventHandlerShowsTheErrorBoxAndTheFormStaysOpen) {
  QApplication::setApplicationDisplayName("Host program");
  TSampleForm form;
  form.On("BT_Ok", TEventKind::Click, [&](TFormEvent&) {
    form.KeepOpen();
    throw std::runtime_error("Cannot write the key");
  });
  THostWindow& window = HostWindowOf(form);
  ShowActive(window);
  QString text;
  QTimer::singleShot(0, [&text] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    text = box->windowTitle() + ": " + box->text();
    box->close();
  });
  QTest::mouseClick(window.findChild<QPushButton*>("BT_Ok"), Qt::LeftButton);
  EXPECT_EQ(text, "Host program: Cannot write the key");
  EXPECT_TRUE(form.IsShowing());
  form.EndShow();
  window.hide();
}

TEST(QtDialogServices, ASaveDialogWhosePathMustExistAsksAgainForAMissingFolder) {
  TQtDialogServices services;
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  TFileDialogRequest request;
  request.Title = "Save report";
  request.InitialDir = dir.path().toStdString();
  request.Options = FilePathMustExist;
  int warnings = 0;
  QString warning;
  int round = 0;
  int ticks = 0;
  // After the first name the dialog is left alone until its warning came: a
  // tick before the queued accept ran would otherwise change the name under it.
  bool awaitingWarning = false;
  std::function<void()> step;
  step = [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (++ticks > 2000) {
      // A failing check: close what is open, so the dialog returns.
      if (modal != nullptr) {
        modal->close();
        QTimer::singleShot(10, step);
      }
      return;
    }
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      ++warnings;
      warning = box->text();
      box->close();
      awaitingWarning = false;
    } else if (auto* dialog = qobject_cast<QFileDialog*>(modal); dialog != nullptr && !awaitingWarning) {
      // First a name in a folder that does not exist, then one in the folder.
      auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
      ASSERT_NE(name, nullptr);
      name->setText(round == 0 ? dir.filePath("missing/report.txt") : dir.filePath("report.txt"));
      QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
      if (round++ == 1) return;  // the last step: no timer is left running
      awaitingWarning = true;
    }
    QTimer::singleShot(10, step);
  };
  QTimer::singleShot(0, step);
  ASSERT_TRUE(services.SaveFileDialog(request));
  EXPECT_EQ(request.FileName, dir.filePath("report.txt").toStdString());
  EXPECT_EQ(warnings, 1);
  EXPECT_TRUE(warning.startsWith(dir.filePath("missing/report.txt"))) << warning.toStdString();
  EXPECT_TRUE(warning.endsWith("The path does not exist."));
}

TEST(QtDialogServices, ClipboardTextGoesThereAndBack) {
  TQtDialogServices services;
  services.SetClipboardText("Sysadmin\t7700");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "Sysadmin\t7700");
  QGuiApplication::clipboard()->setText(QString::fromUtf8("\xc3\x84nderung"));
  EXPECT_EQ(services.ClipboardText(), "\xc3\x84nderung");
}

TEST(QtDialogServices, DocumentsAndUrlsGoToTheDesktopsHandlerOfTheirScheme) {
  TQtDialogServices services;
  QTextBrowser files, pages;  // setSource(QUrl) serves as the handlers' slot
  QDesktopServices::setUrlHandler("file", &files, "setSource");
  QDesktopServices::setUrlHandler("halcyra-test", &pages, "setSource");
  EXPECT_TRUE(services.OpenDocument("/tmp/report page.html"));
  EXPECT_EQ(files.source(), QUrl::fromLocalFile("/tmp/report page.html"));
  EXPECT_TRUE(services.OpenDocument("relative.html"));
  EXPECT_EQ(files.source(), QUrl::fromLocalFile(QDir::current().absoluteFilePath("relative.html")));
  EXPECT_TRUE(services.OpenDocument("halcyra-test://server/help?topic=1"));
  EXPECT_EQ(pages.source(), QUrl("halcyra-test://server/help?topic=1"));
  QDesktopServices::unsetUrlHandler("file");
  QDesktopServices::unsetUrlHandler("halcyra-test");
}

TEST(QtDialogServices, WithoutDesktopServicesTheDesktopsOpenerGetsTheDocument) {
  // The offscreen platform has no desktop services: xdg-open (a stand-in first
  // on PATH) is called itself; without one the call fails.
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString received = folder.filePath("received");
  QFile opener(folder.filePath("xdg-open"));
  ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
  opener.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1.part' && mv '%1.part' '%1'\n").arg(received).toUtf8());
  opener.close();
  opener.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", folder.path().toUtf8() + ":" + path);
  TQtDialogServices services;
  const bool opened = services.OpenDocument("/tmp/report page.html");
  QDeadlineTimer deadline(20000);
  while (!QFile::exists(received) && !deadline.hasExpired()) QThread::msleep(10);
  qputenv("PATH", folder.path().toUtf8() + "/none");
  const bool withoutOpener = services.OpenDocument("/tmp/report page.html");
  qputenv("PATH", path);
  EXPECT_TRUE(opened);
  QFile file(received);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(QUrl(QString::fromUtf8(file.readAll())), QUrl::fromLocalFile("/tmp/report page.html"));
  EXPECT_FALSE(withoutOpener);
}

TEST(QtDialogServices, FiltersBecomeQtNameFilters) {
  struct Case {
    const char* filter;
    const char* names;
  };
  const Case cases[] = {
      {"Setup files (*.set)|*.set|All files (*.*)|*.*", "Setup files (*.set);;All files (*.*)"},
      {"Text|*.txt;*.log", "Text (*.txt *.log)"},
      {"Setups (*.set)|*.set;*.SET", "Setups (*.set) (*.set *.SET)"},
      {"Alone", "Alone (*)"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(QtNameFilters(c.filter), c.names) << c.filter;
}

TEST(QtDialogServices, ModalFormsBusyCursorAndTimers) {
  TQtDialogServices services;
  IDialogServices* former = SetDialogServices(&services);
  TSampleForm form;
  THostWindow& window = HostWindowOf(form);
  TModalDeadline deadline(window);
  QTimer::singleShot(0, &window, [&window] {
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  });
  EXPECT_EQ(DialogServices().ShowModal(form), ModalResult::Cancel);

  services.SetBusyCursor(true);
  services.SetBusyCursor(true);
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  services.SetBusyCursor(false);
  services.SetBusyCursor(false);
  services.SetBusyCursor(false);  // one too many: nothing to restore
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);

  // A tick that changes a form shows at once; a tick may stop its own timer.
  int ticks = 0;
  int id = 0;
  id = services.StartTimer(1, [&] {
    form.Form().Get<TEditState>("E_Name").Text = "tick " + std::to_string(++ticks);
    if (ticks == 2) services.StopTimer(id);
  });
  EXPECT_TRUE(QTest::qWaitFor([&] { return ticks == 2; }, 20000));
  EXPECT_EQ(window.findChild<QLineEdit*>("E_Name")->text(), "tick 2");
  SetDialogServices(former);
}

TEST(QtRegionalSettings, ReadsTheFormatsAndNamesOfTheQtLocale) {
  const TQtRegionalSettings de("de_DE");
  EXPECT_EQ(de.DateSeparator(), ".");
  EXPECT_EQ(de.TimeSeparator(), ":");
  EXPECT_EQ(de.ShortTimeFormat(), "HH:mm");
  EXPECT_EQ(de.LongTimeFormat(), "HH:mm:ss");  // without the time zone
  EXPECT_EQ(de.LongMonthName(3), "M\xc3\xa4rz");
  EXPECT_EQ(de.LongDayName(0), "Sonntag");
  const auto parsed = de.ParseDate(de.FormatDate({2026, 12, 24}));
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(*parsed, (TDateValue{2026, 12, 24}));
  EXPECT_FALSE(de.ParseDate("31.02.2026").has_value());
  const TQtRegionalSettings us("en_US");
  EXPECT_EQ(us.DateSeparator(), "/");
  EXPECT_EQ(us.LongMonthName(1), "January");
  EXPECT_EQ(us.ParseTime(us.FormatTime({15, 4, 5})), (TTimeValue{15, 4, 5}));
}

TEST(HostApplication, InstallsTheQtServicesAndRunsTheMainFormUntilItCloses) {
  int argc = 1;
  char program[] = "probe";
  char* argv[] = {program, nullptr};
  const IRegionalSettings* before = &RegionalSettings();
  {
    THostApplication application(argc, argv, "Probe");
    EXPECT_NE(dynamic_cast<TQtDialogServices*>(&DialogServices()), nullptr);
    EXPECT_NE(dynamic_cast<const TQtRegionalSettings*>(&RegionalSettings()), nullptr);
    EXPECT_EQ(ApplicationTitle(), "Probe");
    EXPECT_NE(QApplication::applicationDisplayName(), "Probe") << "the platform would add it to every window's title";
    TSampleForm form;
    form.On("BT_Ok", TEventKind::Click, [&](TFormEvent&) { form.Close(); });
    QTimer deadline;  // a failing check must not leave the loop running
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    deadline.start(20000);
    QTimer::singleShot(0, [&form] {
      THostWindow& window = HostWindowOf(form);
      EXPECT_TRUE(window.isVisible());
      QTest::mouseClick(window.findChild<QPushButton*>("BT_Ok"), Qt::LeftButton);
    });
    EXPECT_EQ(application.Run(form), 0);
    EXPECT_FALSE(form.IsShowing());
    EXPECT_FALSE(HostWindowOf(form).isVisible());
  }
  EXPECT_THROW(DialogServices(), std::logic_error);
  EXPECT_EQ(&RegionalSettings(), before);
}

}  // namespace
