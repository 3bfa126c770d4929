// Checks on a real X server (the CTest entry halcyra_dialog_host.x11_host_window
// runs them under xvfb-run with the xcb platform): the program's window, a
// native window that is no widget of ours, becomes the transient parent of
// the library's windows.
#include <QMessageBox>
#include <QPushButton>
#include <QWindow>

#include <gtest/gtest.h>

#include "dialogs/common/host/form_host.h"
#include "dialogs/common/host/library_application.h"
#include "dialogs/common/host/qt_dialog_services.h"
#include "sample_form.h"

namespace {

class HostWindowX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X server";
    host_.resize(300, 200);
    host_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host_));
    SetHostWindow(static_cast<uintptr_t>(host_.winId()));
  }
  void TearDown() override { SetHostWindow(0); }

  static WId ParentOf(QWidget& window) {
    const QWindow* parent = window.windowHandle() ? window.windowHandle()->transientParent() : nullptr;
    return parent ? parent->winId() : 0;
  }

  QWindow host_;  // stands for the foreign program's window
};

TEST_F(HostWindowX11, AModalFormBelongsToTheProgramsWindow) {
  TSampleForm form;
  THostWindow& window = HostWindowOf(form);
  TModalDeadline deadline(window);
  WId parent = 0;
  Qt::WindowModality modality = Qt::NonModal;
  QTimer::singleShot(0, &window, [&] {
    parent = ParentOf(window);
    modality = window.windowModality();
    window.findChild<QPushButton*>("BT_Cancel")->click();
  });
  EXPECT_EQ(ShowFormModal(form), ModalResult::Cancel);
  EXPECT_EQ(parent, host_.winId());
  EXPECT_EQ(modality, Qt::ApplicationModal);
}

TEST_F(HostWindowX11, AMessageBoxWithoutAWindowOfOursBelongsToTheProgramsWindow) {
  TQtDialogServices services;
  WId parent = 0;
  bool shown = false;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    shown = true;
    parent = box->parentWidget() ? 0 : ParentOf(*box);
    box->close();
  });
  services.MessageDialog({TMessageType::Information, "", "Done", ButtonOk, 0});
  EXPECT_TRUE(shown);
  EXPECT_EQ(parent, host_.winId());
}

TEST_F(HostWindowX11, WithoutAHostWindowTheFormHasNoTransientParentOfTheProgram) {
  SetHostWindow(0);
  TSampleForm form;
  THostWindow& window = HostWindowOf(form);
  window.Open();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_NE(ParentOf(window), host_.winId());
  window.done(0);
}

}  // namespace
