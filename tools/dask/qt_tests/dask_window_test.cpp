// The panel's window on the generic host: what it shows, and the mouse and
// keys of a user over a client double.
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>

#include <algorithm>
#include <cstdlib>

#include "dialogs/common/host/host_shape.h"
#include "dialogs/common/scripted_dialog_services.h"
#include "tools/dask/qt_tests/dask_window_support.h"
#include "tools/dask/tests/fake_client_api.h"
#include "tools/dask/tests/temporary_registry.h"

namespace {

class DaskWindow : public ::testing::Test {
 protected:
  ~DaskWindow() override { EXPECT_EQ(dialogs.Problems(), ""); }

  TTemporaryRegistry registry;
  TScriptedDialogServices dialogs;
  TFakeClientApi api;
  TDaskModel form{api};
};

TEST_F(DaskWindow, ShowsTheCaptionTheFieldsThePadsAndTheRedIndicator) {
  THostWindow& window = ShowPanel(form);
  EXPECT_EQ(window.objectName(), "TForm_Main");
  EXPECT_EQ(window.windowTitle(), QString::fromUtf8("Crossbar control QU\xC3\x84NDREL GmbH"));
  EXPECT_TRUE(window.windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(window.windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(window.size(), DesignScaled(window, QSize(402, 415)));
  const QPoint offCentre = window.geometry().center() - window.screen()->availableGeometry().center();
  // Centred on the screen, give or take the platform's window frame.
  EXPECT_TRUE(std::abs(offCentre.x()) <= 4 && std::abs(offCentre.y()) <= 4) << offCentre.x() << ", " << offCentre.y();

  struct Field {
    const char* name;
    const char* text;
    QColor background;
  };
  for (const Field& f : {Field{"Lab_Cam", "0001", Qt::black}, Field{"Lab_Mon", "001", QColor(0x80, 0x80, 0x80)},
                         Field{"Lab_Preset", "01", Qt::black}}) {
    SCOPED_TRACE(f.name);
    auto* label = Child<QLabel>(window, f.name);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), f.text);
    EXPECT_EQ(Background(label), f.background);
    EXPECT_TRUE(label->autoFillBackground());
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::green));  // lime
    EXPECT_TRUE(label->font().bold());
    EXPECT_EQ(label->font().pixelSize(), 32);
    EXPECT_TRUE(label->alignment() & Qt::AlignRight);
  }
  const QList<QLabel*> labels = window.findChildren<QLabel*>();
  for (const char* caption : {"Camera", "Monitor", "Preset", "&Server:", "&User:", "&Password:", "Connected"})
    EXPECT_EQ(std::count_if(labels.begin(), labels.end(), [&](QLabel* l) { return l->text() == caption; }), 1)
        << caption;

  struct Button {
    const char* name;
    const char* text;
    bool picture;
  };
  for (const Button& b :
       {Button{"Btn_1", "1", false}, Button{"Btn_9", "9", false}, Button{"Btn_ClearMon", "&CM", false},
        Button{"Btn_0", "0", false}, Button{"SpeedButton1", "", true}, Button{"Btn_FP", "F+", false},
        Button{"Btn_U", "", true}, Button{"Btn_ZP", "Z+", false}, Button{"Btn_L", "", true},
        Button{"Btn_Preset", "Pos", false}, Button{"Btn_R", "", true}, Button{"Btn_FM", "F-", false},
        Button{"Btn_D", "", true}, Button{"Btn_ZM", "Z-", false}, Button{"Btn_F1", "F1", false},
        Button{"Btn_F4", "F4", false}}) {
    SCOPED_TRACE(b.name);
    auto* button = Child<QToolButton>(window, b.name);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), b.text);
    EXPECT_EQ(!button->icon().isNull(), b.picture);
    EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
  }
  EXPECT_EQ(Child<QLineEdit>(window, "Ed_TaviServer")->text(), "localhost");
  EXPECT_EQ(Child<QLineEdit>(window, "Ed_UserName")->text(), "sysadmin");
  EXPECT_EQ(Child<QLineEdit>(window, "Ed_Password")->echoMode(), QLineEdit::Password);
  EXPECT_EQ(Child<QLineEdit>(window, "Ed_Password")->text(), "*********");
  for (const char* edit : {"Ed_TaviServer", "Ed_UserName", "Ed_Password"})
    EXPECT_FALSE(Child<QLineEdit>(window, edit)->focusPolicy() & Qt::TabFocus) << edit;
  EXPECT_EQ(Child<QPushButton>(window, "Btn_Connect")->text(), "&Connect");
  auto* lamp = Child<THostShape>(window, "Shape_Connected");
  ASSERT_NE(lamp, nullptr);
  EXPECT_EQ(lamp->Shape(), TShapeKind::Circle);
  EXPECT_EQ(lamp->Brush(), QColor(Qt::red));
  EXPECT_EQ(QApplication::focusWidget(), nullptr);  // no control has the focus at start
  SaveScreenshot(window, "dask_main_window.png");
}

TEST_F(DaskWindow, KeysWithoutAFocusedControlFillTheFieldsAndEnterSwitches) {
  THostWindow& window = ShowPanel(form);
  QTest::mouseClick(Child<QPushButton>(window, "Btn_Connect"), Qt::LeftButton);
  EXPECT_EQ(Child<THostShape>(window, "Shape_Connected")->Brush(), QColor(Qt::green));
  EXPECT_EQ(QApplication::focusWidget(), nullptr);  // the connect took the focus away
  api.Take();

  QTest::keyClick(KeyTarget(window), Qt::Key_Tab);  // monitor -> preset
  QTest::keyClick(KeyTarget(window), Qt::Key_Tab);  // preset -> camera
  EXPECT_EQ(form.SelectedField(), TDaskModel::FieldCamera);
  EXPECT_EQ(Background(Child<QLabel>(window, "Lab_Cam")), QColor(0x80, 0x80, 0x80));
  EXPECT_EQ(Background(Child<QLabel>(window, "Lab_Mon")), QColor(Qt::black));
  QTest::keyClicks(KeyTarget(window), "52");
  EXPECT_EQ(Child<QLabel>(window, "Lab_Cam")->text(), "52");
  QTest::keyClick(KeyTarget(window), Qt::Key_Return);
  EXPECT_EQ(Child<QLabel>(window, "Lab_Cam")->text(), "0052");
  QTest::keyClick(KeyTarget(window), Qt::Key_F3);
  EXPECT_EQ(api.Sent, (std::vector<std::string>{"CrossSwitch(52,1,0)", "CustomAction(3,\"sysadmin\")"}));
}

TEST_F(DaskWindow, TheMouseSelectsAFieldAndAHeldArrowPansUntilItIsReleased) {
  THostWindow& window = ShowPanel(form);
  QTest::mouseClick(Child<QPushButton>(window, "Btn_Connect"), Qt::LeftButton);
  api.Take();
  QTest::mouseClick(Child<QLabel>(window, "Lab_Cam"), Qt::LeftButton);
  EXPECT_EQ(form.SelectedField(), TDaskModel::FieldCamera);
  QTest::mouseClick(Child<QToolButton>(window, "Btn_4"), Qt::LeftButton);
  auto* left = Child<QToolButton>(window, "Btn_L");
  QTest::mousePress(left, Qt::LeftButton);
  EXPECT_EQ(api.Sent, (std::vector<std::string>{"PanLeft(4,0)"}));
  EXPECT_EQ(Child<QLabel>(window, "Lab_Cam")->text(), "0004");
  QTest::mouseRelease(left, Qt::LeftButton);
  EXPECT_EQ(api.Sent, (std::vector<std::string>{"PanLeft(4,0)", "PanStop(4)"}));
  QTest::mouseClick(Child<QToolButton>(window, "Btn_ClearMon"), Qt::LeftButton);
  EXPECT_EQ(api.Sent.back(), "ClearVideoOutput(1)");
}

TEST_F(DaskWindow, TheEditsTakeTheirKeysAndTabCyclesThem) {
  THostWindow& window = ShowPanel(form);
  auto* user = Child<QLineEdit>(window, "Ed_UserName");
  QTest::mouseClick(user, Qt::LeftButton);
  ASSERT_EQ(QApplication::focusWidget(), user);
  QTest::keyClick(user, Qt::Key_End);
  QTest::keyClick(user, Qt::Key_7);
  EXPECT_EQ(user->text(), "sysadmin7");
  EXPECT_EQ(Child<QLabel>(window, "Lab_Mon")->text(), "001");
  for (const char* next : {"Ed_Password", "Ed_TaviServer", "Ed_UserName"}) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), next);
  }
  EXPECT_EQ(form.SelectedField(), TDaskModel::FieldMonitor);
  QTest::mouseClick(Child<QToolButton>(window, "Btn_8"), Qt::LeftButton);  // the focus leaves the edits
  EXPECT_EQ(QApplication::focusWidget(), nullptr);
  QTest::keyClick(KeyTarget(window), Qt::Key_9);
  EXPECT_EQ(Child<QLabel>(window, "Lab_Mon")->text(), "89");
}

TEST_F(DaskWindow, AFailedConnectBeepsAndLeavesTheIndicatorRed) {
  api.ConnectResult = 302;
  THostWindow& window = ShowPanel(form);
  auto* connect = Child<QPushButton>(window, "Btn_Connect");
  QTest::mouseClick(connect, Qt::LeftButton);
  EXPECT_EQ(dialogs.Beeps(), 1);
  EXPECT_EQ(Child<THostShape>(window, "Shape_Connected")->Brush(), QColor(Qt::red));
  EXPECT_EQ(QApplication::focusWidget(), connect);  // the button had the focus: it keeps it
  EXPECT_TRUE(api.Live.empty());
}

}  // namespace
