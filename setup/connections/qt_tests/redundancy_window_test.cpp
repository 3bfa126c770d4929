#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "dialogs/common/form_registry.h"
#include "dialogs/common/host/host_window.h"
#include "dialogs/common/qt_test_main/widget_checks.h"
#include "setup/connections/connection_forms.h"
#include "setup/connections/redundancy_dialog.h"
#include "setup/shared/list_frame.h"
#include "setup/toolkit/browse/tests/browse_test_setup.h"

namespace {

class RedundancyWindow : public ::testing::Test, public browse_test::TBrowseTestSetup {};

TEST_F(RedundancyWindow, ShowsTheSwitchAndBothHostsWithTheFramesButtons) {
  Model().Redundancy.Active = true;
  Model().Redundancy.Hosts = {"srv-a.local", "srv-b.local"};
  TFormRegistry forms;
  RegisterConnectionForms(forms);
  forms.CreateAll({kRedundancyDialogName, "TTaviRedundancyServerDlg"});
  auto* dialog = forms.FindAs<TTaviRedundancyDlg>(kRedundancyDialogName);
  ASSERT_NE(dialog, nullptr);

  THostWindow& window = HostWindowOf(*dialog);
  window.Open();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  EXPECT_EQ(window.windowTitle(), "Halcyra redundancy settings");
  auto* box = window.findChild<QCheckBox*>("CbEnableRedundancy");
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isChecked());
  EXPECT_EQ(box->text(), "Activate Halcyra redundancy handling");
  auto* group = window.findChild<QGroupBox*>("GroupBox1");
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->title(), "Halcyra servers");
  auto* hosts = window.findChild<QTreeWidget*>(
      QString::fromStdString(TTaviListView0::ControlName("EffectActionsLV", "ListView")));
  ASSERT_NE(hosts, nullptr);
  ASSERT_EQ(hosts->topLevelItemCount(), 2);
  EXPECT_EQ(hosts->topLevelItem(0)->text(0), "srv-a.local");
  EXPECT_EQ(hosts->topLevelItem(1)->text(0), "srv-b.local");
  for (const char* name : {"ButtonAdd", "ButtonEdit", "ButtonRemove", "BitBtnUp", "BitBtnDown"}) {
    auto* button =
        window.findChild<QPushButton*>(QString::fromStdString(TTaviListView0::ControlName("EffectActionsLV", name)));
    ASSERT_NE(button, nullptr) << name;
    EXPECT_TRUE(button->isVisible()) << name;
  }
  auto* ok = window.findChild<QPushButton*>("BtnOk");
  auto* cancel = window.findChild<QPushButton*>("BtnCancel");
  ASSERT_NE(ok, nullptr);
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(ok->text(), "&Ok");
  EXPECT_EQ(cancel->text(), "&Cancel");
  SaveScreenshot(window, "taviset_redundancy.png");

  // Unchecked (a click on the box), the list goes; OK keeps the hosts.
  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
  EXPECT_FALSE(hosts->isVisible());
  QTest::mouseClick(ok, Qt::LeftButton);
  EXPECT_FALSE(Model().Redundancy.Active);
  EXPECT_EQ(Model().Redundancy.Hosts, (std::vector<std::string>{"srv-a.local", "srv-b.local"}));
}

}  // namespace
