// The named action and mapping dialogs in the setup program: the main form's
// commands open the lists by name; a named action added and the list closed
// with OK is committed into the setup tree, with Cancel it is reverted.
#include <gtest/gtest.h>

#include <string>

#include "base/tests/test_support.h"
#include "dialogs/common/form_registry.h"
#include "dialogs/common/scripted_dialog_services.h"
#include "server/match/match_type_table.h"
#include "server/match/setup_action_lists.h"
#include "setup/actioneditor/act_aux_dlg.h"
#include "setup/app/main_form.h"
#include "setup/app/tests/program_fixture.h"
#include "setup/logic/logic_forms.h"
#include "setup/logic/tests/match_lists_fixture.h"
#include "setup/toolkit/current_setup.h"
#include "setup/toolkit/tests/shell_test_support.h"
#include "setupmodel/registry.h"
#include "setupmodel/server_setup.h"

namespace {

using match_lists_test::TScriptedEditor;

class MatchListsInTheProgram : public program_test::TProgramTest {
 protected:
  MatchListsInTheProgram() { editor.Create(); }

  // "Named actions": Add with an action typed in the editor, then the list's button.
  void AddNamedAction(const char* listButton) {
    dialogs.ExpectModal("TNamedActionListDlg", [&](TFormPresenter& list) {
      dialogs.ExpectModal("TNamedActionDlg", [&](TFormPresenter& settings) {
        dialogs.ExpectModal(TActAuxPresenter::kFormName, [](TFormPresenter& editing) {
          editing.Type("CommentField", "Open gate");
          editing.Click("OkButton");
        });
        settings.Click("NA_BT_Action");
        settings.Click("NA_BT_Ok");
      });
      list.Click("NA_BT_Add");
      list.Click(listButton);
    });
    form->Execute("MF_AL_NamedActions");
  }
  int NamedActionCount() { return MatchActionListsOf(*CurrentSetup())->NamedActions().Count(); }

  TScriptedEditor editor;
};

TEST_F(MatchListsInTheProgram, OkCommitsANewNamedActionAndCancelRevertsIt) {
  form->Execute("MF_AL_New");
  ASSERT_NE(CurrentSetup(), nullptr);
  AddNamedAction("NA_BT_Ok");
  EXPECT_EQ(NamedActionCount(), 1);
  const TQsmRegNode* stored = form->Manager.Committed->OpenKeyPath("NamedActions/1");
  ASSERT_NE(stored, nullptr);
  std::string name;
  EXPECT_TRUE(stored->ReadString("@@@", name, 256));
  EXPECT_EQ(name, "New named action");

  AddNamedAction("NA_BT_Cancel");
  EXPECT_EQ(NamedActionCount(), 1);
  EXPECT_EQ(form->Manager.Committed->OpenKeyPath("NamedActions/2"), nullptr);
}

TEST_F(MatchListsInTheProgram, ActionMappingsOpensTheMappingList) {
  form->Execute("MF_AL_New");
  dialogs.ExpectModal("TMappingListDlg", [](TFormPresenter& list) {
    EXPECT_EQ(list.Form().Caption, "Action mapping");
    list.Click("MR_BT_Cancel");
  });
  form->Execute("MF_AL_Mapping");
}

}  // namespace
