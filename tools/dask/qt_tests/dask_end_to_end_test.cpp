// The panel against a real server, through libTaviProcAPI.so: run by
// tests/acceptance/test_dask_end_to_end.py, which starts the server in a
// network namespace of its own, names the panel's registry in
// HALCYRA_REGISTRY and checks what a client of its own receives.
#include <QPushButton>
#include <QToolButton>

#include <cstdlib>

#include "dialogs/common/host/host_shape.h"
#include "dialogs/common/scripted_dialog_services.h"
#include "tools/dask/qt_tests/dask_window_support.h"
#include "tools/dask/tavi_client_api.h"

namespace {

TEST(DaskEndToEnd, ConnectsSwitchesCameraTwoToMonitorThreeAndPansLeft) {
  if (!std::getenv("HALCYRA_REAL_SERVER")) GTEST_SKIP() << "needs the server that test_dask_end_to_end.py starts";
  TScriptedDialogServices dialogs;
  TTaviClientApi api;
  TDaskModel form(api);
  THostWindow& window = ShowPanel(form);
  QTest::mouseClick(Child<QPushButton>(window, "Btn_Connect"), Qt::LeftButton);
  ASSERT_EQ(Child<THostShape>(window, "Shape_Connected")->Brush(), QColor(Qt::green));
  EXPECT_EQ(form.ConnectedUser(), "sysadmin");

  QTest::mouseClick(Child<QLabel>(window, "Lab_Cam"), Qt::LeftButton);
  QTest::keyClick(KeyTarget(window), Qt::Key_2);
  QTest::mouseClick(Child<QLabel>(window, "Lab_Mon"), Qt::LeftButton);
  QTest::keyClick(KeyTarget(window), Qt::Key_3);
  QTest::mouseClick(Child<QToolButton>(window, "SpeedButton1"), Qt::LeftButton);
  EXPECT_EQ(Child<QLabel>(window, "Lab_Cam")->text(), "0002");
  EXPECT_EQ(Child<QLabel>(window, "Lab_Mon")->text(), "003");
  auto* left = Child<QToolButton>(window, "Btn_L");
  QTest::mousePress(left, Qt::LeftButton);
  QTest::mouseRelease(left, Qt::LeftButton);
  SaveScreenshot(window, "dask_connected.png");

  window.close();  // the form closes: disconnect
  EXPECT_FALSE(form.IsShowing());
  EXPECT_EQ(form.ClientHandle(), 0);
  EXPECT_EQ(dialogs.Problems(), "");
}

}  // namespace
