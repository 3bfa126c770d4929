// The send dialog on the generic host: its groups and captions as shown, and
// the table boxes following a click on the radio buttons.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include "compat/tests/temp_dir.h"
#include "dialogs/common/host/host_window.h"
#include "dialogs/common/qt_test_main/widget_checks.h"
#include "tools/tavitext/send_form.h"
#include "tools/tavitext/tavitext_forms.h"

using namespace tavitext;

namespace {

// A click on the box itself, not on the empty row beside its caption.
void ClickBox(QWidget* box) { QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(6, box->height() / 2)); }

}  // namespace

TEST(SendWindow, ShowsTheTablesThePortAndTheClockAndTheBoxesFollowTheChoice) {
  compat::testing::TempDir dir;
  compat::testing::ScopedEnv registry("HALCYRA_REGISTRY", dir / "registry");
  TTaviTextProgram program;
  auto& send = *program.Forms.FindAs<TSendForm>("TSendForm");
  send.BeginShow(true);
  // As the main window's Send command leaves it.
  send.Click("SendAll");
  THostWindow& window = HostWindowOf(send);
  window.Open();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  SaveScreenshot(window, "tavitext_send.png");
  EXPECT_EQ(window.windowTitle().toStdString(), "Send");
  EXPECT_EQ(window.findChild<QGroupBox*>("GbTextToSend")->title().toStdString(), "Text to send");
  EXPECT_TRUE(window.findChild<QGroupBox*>("GbCommunicationSettings")->isVisible());
  EXPECT_FALSE(window.findChild<QGroupBox*>("GbHalcyra")->isVisible());
  EXPECT_EQ(window.findChild<QComboBox*>("PortCombo")->currentText().toStdString(), "COM1");
  EXPECT_EQ(window.findChild<QComboBox*>("SpeedCombo")->currentText().toStdString(), "115200 Baud");
  EXPECT_EQ(window.findChild<QPushButton*>("HalcyraButton")->text().toStdString(), "Send via &Halcyra");
  EXPECT_FALSE(window.findChild<QWidget*>("TimePicker")->isEnabled());
  for (const char* name : TSendForm::kBoxes) {
    EXPECT_TRUE(window.findChild<QCheckBox*>(name)->isChecked()) << name;
    EXPECT_FALSE(window.findChild<QCheckBox*>(name)->isEnabled()) << name;
  }

  ClickBox(window.findChild<QRadioButton*>("SendSelected"));
  for (const char* name : TSendForm::kBoxes) {
    auto* box = window.findChild<QCheckBox*>(name);
    ASSERT_NE(box, nullptr) << name;
    EXPECT_TRUE(box->isEnabled()) << name;
    EXPECT_EQ(box->isChecked(), std::string(name) == "InputCheck") << name;
  }
  ClickBox(window.findChild<QCheckBox*>("SetRTCCheck"));
  EXPECT_TRUE(window.findChild<QWidget*>("TimePicker")->isEnabled());
  send.EndShow();
}
