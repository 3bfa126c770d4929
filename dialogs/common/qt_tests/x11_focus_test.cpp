// The keyboard when a window goes, on a real X server without a window
// manager (the CTest entry halcyra_dialog_host.x11_host_window): nothing but
// the program hands the focus on there, and the X server gives it to the root
// window when the window that had it goes. The window below the one that
// went becomes active with the control it had focused; a window that goes
// without the keyboard takes it from no one.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QWindow>

#include <qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include <functional>
#include <memory>
#include <string>

#include "dialogs/common/host/form_host.h"
#include "dialogs/common/host/library_application.h"
#include "dialogs/common/host/qt_dialog_services.h"
#include "sample_form.h"

namespace {

// The window that has the X server's keyboard focus now (asked after every
// request the program made before).
WId XFocus() {
  xcb_connection_t* connection = qApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
  xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
  const WId focus = reply ? reply->focus : 0;
  std::free(reply);
  return focus;
}

// Sends the X server's keyboard to the pointer's root, as a window manager
// does when the window that had it goes.
void FocusToTheRoot() {
  xcb_connection_t* connection = qApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
  xcb_set_input_focus(connection, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_CURRENT_TIME);
  xcb_flush(connection);
}

class HostFocusX11 : public ::testing::Test {
 protected:
  // The program's main window, active, the focus on its list.
  void SetUp() override {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X server";
    window_ = &OpenActive(main_);
  }
  void TearDown() override {
    if (window_) window_->done(0);
  }
  // Whether the window becomes the application's active window (a window
  // with a transient parent counts as active for Qt's own wait while its
  // parent is).
  static bool BecomesActive(QWidget* window) {
    return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }, 5000);
  }
  // The form's window shown without waiting and active, the focus on its list.
  static THostWindow& OpenActive(TSampleForm& form) {
    THostWindow& window = HostWindowOf(form);
    window.Open();
    EXPECT_TRUE(BecomesActive(&window));
    window.ControlWidget("LV_Items")->setFocus(Qt::OtherFocusReason);
    return window;
  }
  // Runs the form modally; once it is active, during: then its Cancel.
  static void RunModal(TSampleForm& form, const std::function<void()>& during = {}) {
    THostWindow& window = HostWindowOf(form);
    TModalDeadline deadline(window);
    QTimer::singleShot(0, &window, [&window, during] {
      EXPECT_TRUE(BecomesActive(&window));
      if (during) during();
      window.findChild<QPushButton*>("BT_Cancel")->click();
    });
    EXPECT_EQ(ShowFormModal(form), ModalResult::Cancel);
  }
  // Whether the window has the X server's keyboard and becomes the active
  // one with its list focused.
  static bool ActiveWithItsList(THostWindow& window) {
    return XFocus() == window.winId() && BecomesActive(&window) &&
           QApplication::focusWidget() == window.ControlWidget("LV_Items");
  }

  TSampleForm main_;
  THostWindow* window_ = nullptr;
};

TEST_F(HostFocusX11, AModalFormThatClosesGivesTheKeyboardToTheWindowThatOpenedIt) {
  TSampleForm dialog;
  RunModal(dialog);
  EXPECT_TRUE(ActiveWithItsList(*window_));
}

TEST_F(HostFocusX11, ASecondModalFormGivesItToTheModalFormBeneathNotToItsOwner) {
  // Made while the main window was active: that is its owner.
  TSampleForm second;
  HostWindowOf(second);
  TSampleForm first;
  bool firstHadIt = false;
  RunModal(first, [&] {
    THostWindow& firstWindow = HostWindowOf(first);
    firstWindow.ControlWidget("LV_Items")->setFocus(Qt::OtherFocusReason);
    RunModal(second);
    firstHadIt = ActiveWithItsList(firstWindow);
  });
  EXPECT_TRUE(firstHadIt);
  EXPECT_TRUE(ActiveWithItsList(*window_));
}

TEST_F(HostFocusX11, AMessageBoxAndAFormShownWithoutWaitingGiveItBackWhenTheyGo) {
  TQtDialogServices services;
  QTimer::singleShot(0, [] {
    QWidget* box = QApplication::activeModalWidget();
    ASSERT_NE(qobject_cast<QMessageBox*>(box), nullptr);
    EXPECT_TRUE(BecomesActive(box));
    box->close();
  });
  services.MessageDialog({TMessageType::Information, "", "Done", ButtonOk, 0});
  EXPECT_TRUE(ActiveWithItsList(*window_));
  // A form shown without waiting that closes and goes with its window (the
  // transfer window of a login).
  {
    TSampleForm progress;
    THostWindow& progressWindow = HostWindowOf(progress);
    progressWindow.Open();
    ASSERT_TRUE(BecomesActive(&progressWindow));
    progress.Close(ModalResult::Ok);
  }
  EXPECT_TRUE(ActiveWithItsList(*window_));
}

TEST_F(HostFocusX11, AWindowThatGoesWithoutTheKeyboardLeavesItWhereItIs) {
  TSampleForm first, second;
  THostWindow& firstWindow = OpenActive(first);
  THostWindow& secondWindow = OpenActive(second);
  ASSERT_EQ(QApplication::activeWindow(), &secondWindow);
  first.Close(ModalResult::Ok);
  first.Refresh();
  EXPECT_FALSE(firstWindow.isVisible());
  EXPECT_EQ(XFocus(), secondWindow.winId());
  EXPECT_TRUE(ActiveWithItsList(secondWindow));
  second.Close(ModalResult::Ok);
  second.Refresh();
  EXPECT_TRUE(ActiveWithItsList(*window_));
}

TEST_F(HostFocusX11, AWindowManagerThatSendsTheKeyboardToTheRootAfterTheHandOverIsOverruledUntilTheUserActs) {
  TSampleForm dialog;
  RunModal(dialog);
  FocusToTheRoot();
  EXPECT_TRUE(QTest::qWaitFor([&] { return XFocus() == window_->winId(); }, 5000));
  EXPECT_TRUE(ActiveWithItsList(*window_));
  // Once the user typed, the keyboard stays where the window manager puts it.
  QTest::keyClick(window_->ControlWidget("LV_Items"), Qt::Key_Down);
  FocusToTheRoot();
  EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activeWindow() == nullptr; }, 5000));
  EXPECT_EQ(XFocus(), static_cast<WId>(XCB_INPUT_FOCUS_POINTER_ROOT));
}

TEST_F(HostFocusX11, AFrameThatHoldsTheKeyboardAsTheWindowGoesIsWaitedOut) {
  // A window of another client would hold the keyboard: here a window of no
  // widget stands for the frame a window manager takes down after the form.
  xcb_connection_t* connection = qApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
  const xcb_window_t frame = xcb_generate_id(connection);
  TSampleForm dialog;
  RunModal(dialog, [&] {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, frame, screen->root, 0, 0, 20, 20, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_map_window(connection, frame);
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_POINTER_ROOT, frame, XCB_CURRENT_TIME);
    xcb_flush(connection);
  });
  EXPECT_EQ(XFocus(), frame) << "the keyboard was taken from the frame";
  xcb_destroy_window(connection, frame);
  xcb_flush(connection);
  EXPECT_TRUE(QTest::qWaitFor([&] { return XFocus() == window_->winId(); }, 5000));
  EXPECT_TRUE(ActiveWithItsList(*window_));
}

TEST_F(HostFocusX11, ALibrarysFormGivesItBackToTheProgramsOwnWindow) {
  // The program's window is no widget of the library's: the transient parent.
  window_->done(0);
  window_ = nullptr;
  QWindow program;
  program.resize(300, 200);
  program.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&program));
  program.requestActivate();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&program));
  SetHostWindow(static_cast<uintptr_t>(program.winId()));
  TSampleForm dialog;
  RunModal(dialog);
  SetHostWindow(0);
  EXPECT_EQ(XFocus(), program.winId());
  EXPECT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == &program; }, 5000));
}

}  // namespace
