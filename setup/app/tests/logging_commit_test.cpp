// The logging dialogs in the setup program: the main form's "Logging" opens
// the list by name; OK commits the changed switches into the setup tree under
// "Globals/LogData/<type id>", Cancel reverts them.
#include <gtest/gtest.h>

#include "base/tests/test_support.h"
#include "dialogs/common/form_registry.h"
#include "dialogs/common/scripted_dialog_services.h"
#include "setup/app/main_form.h"
#include "setup/app/tests/program_fixture.h"
#include "setup/logic/logic_forms.h"
#include "setup/logic/tests/logging_fixture.h"
#include "setup/toolkit/current_setup.h"
#include "setup/toolkit/tests/shell_test_support.h"
#include "setupmodel/registry.h"
#include "setupmodel/server_setup.h"

namespace {

using logging_test::kLoggedPlxZoomIn;

class LoggingInTheProgram : public program_test::TProgramTest {
 protected:
  // Picks the entry's row in the list's current category and edits it: each
  // box clicked as told, then the button of the settings dialog and of the list.
  void EditInList(int32_t category, int32_t typeId, std::vector<const char*> clicks, const char* settingsButton,
                  const char* listButton) {
    dialogs.ExpectModal("TLoggingListDlg", [=](TFormPresenter& list) {
      auto& box = list.Form().Get<TComboBoxState>("CbActionCategory");
      for (size_t i = 0; i < box.Items.size(); ++i)
        if (box.Items[i].Object == category) list.ChooseItem("CbActionCategory", static_cast<int>(i));
      auto& rows = list.Form().Get<TListViewState>("LG_LV_Logging");
      int row = -1;
      for (int i = 0; i < rows.Count(); ++i)
        if (static_cast<CSetupLogInfo*>(rows.Item(i).Data)->TypeID == typeId) row = i;
      ASSERT_GE(row, 0) << typeId;
      list.SelectItem("LG_LV_Logging", row);
      list.Click("LG_BT_Edit");
      list.Click(listButton);
    });
    dialogs.ExpectModal("TLoggingDlg", [=](TFormPresenter& settings) {
      for (const char* box : clicks) settings.Click(box);
      settings.Click(settingsButton);
    });
    form->Execute("MF_AL_Logging");
  }
  // A stored switch of the committed setup tree, or none.
  std::optional<bool> Stored(int32_t typeId, const char* value) {
    const TQsmRegNode* node =
        form->Manager.Committed->OpenKeyPath("Globals/LogData/" + std::to_string(typeId));
    bool flag = false;
    if (node == nullptr || !node->ReadBool(value, flag)) return std::nullopt;
    return flag;
  }
};

TEST_F(LoggingInTheProgram, OkCommitsTheChangedSwitchesIntoTheSetupTree) {
  ASSERT_TRUE(logging_test::kLibraryFolderSet);
  form->Execute("MF_AL_New");
  ASSERT_NE(CurrentSetup(), nullptr);
  ASSERT_NE(CurrentSetup()->LogData.Find(kLoggedPlxZoomIn), nullptr) << "the platform's actions in the log settings";
  EditInList(0, 77, {"LG_CB_LogIntoDB", "LG_CB_InformTaviCom"}, "LG_BT_Ok", "LG_BT_Ok");
  EXPECT_EQ(Stored(77, "DB"), false);
  EXPECT_EQ(Stored(77, "User"), true);
  EXPECT_EQ(Stored(77, "Com"), false);
  EXPECT_TRUE(form->Manager.Modified);

  // A platform action of its class; Com starts off for the foreign ones.
  EXPECT_EQ(Stored(kLoggedPlxZoomIn, "Com"), false);
  EditInList(8192 + 3, kLoggedPlxZoomIn, {"LG_CB_InformUser", "LG_CB_InformTaviCom"}, "LG_BT_Ok", "LG_BT_Ok");
  EXPECT_EQ(Stored(kLoggedPlxZoomIn, "DB"), true);
  EXPECT_EQ(Stored(kLoggedPlxZoomIn, "User"), false);
  EXPECT_EQ(Stored(kLoggedPlxZoomIn, "Com"), true);
}

TEST_F(LoggingInTheProgram, CancelOfTheListRevertsWhatItsEditsChanged) {
  form->Execute("MF_AL_New");
  EditInList(0, 77, {"LG_CB_LogIntoDB"}, "LG_BT_Ok", "LG_BT_Cancel");
  EXPECT_EQ(Stored(77, "DB"), true);
  ASSERT_NE(CurrentSetup()->LogData.Find(77), nullptr);
  EXPECT_TRUE(CurrentSetup()->LogData.Find(77)->DB);
}

}  // namespace
