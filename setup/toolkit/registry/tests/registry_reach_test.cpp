// The tree edit of the setup object manager opens the registry editor that the
// library registers, with its value editors, and takes what it changed on Yes.
#include <gtest/gtest.h>

#include "dialogs/common/form_registry.h"
#include "dialogs/common/scripted_dialog_services.h"
#include "dialogs/common/tree_view_state.h"
#include "setup/toolkit/current_setup.h"
#include "setup/toolkit/registry/registry_editor.h"
#include "setup/toolkit/registry/value_editors.h"
#include "setup/toolkit/setup_connection.h"
#include "setup/toolkit/setup_object_manager.h"
#include "setup/toolkit/tests/shell_test_support.h"
#include "setupmodel/registry.h"
#include "setupmodel/server_setup.h"

TEST(RegistryEditorReach, TheTreeEditOpensTheRegisteredEditor) {
  TScriptedDialogServices dialogs;
  shell_test::TScriptedSetupPort port;
  CQX_Connection connection{port};
  CQX_SetupObjectManager manager{nullptr, connection};
  TFormRegistry forms;
  RegisterRegistryEditorForms(forms);
  forms.CreateAll();
  ASSERT_NE(forms.FindAs<TEditValueDlg>("TEditValueDlg"), nullptr);
  ASSERT_NE(forms.FindAs<TEditBinaryDlg>("TEditBinaryDlg"), nullptr);
  ASSERT_TRUE(manager.NewSetup());
  const CServerSetupObject* before = CurrentSetup();

  dialogs.ExpectModal("TRegistryEditorDlg", [&](TFormPresenter& form) {
    auto& editor = dynamic_cast<TRegistryEditorDlg&>(form);
    EXPECT_EQ(TRegistryEditorDlg::OpenEditor(), &editor);
    auto& tree = form.Form().Get<TTreeViewState>("TreeView");
    ASSERT_EQ(tree.Root().Count(), 1);
    EXPECT_EQ(tree.Root().Child(0).Text, "Halcyra Parameters");
    EXPECT_GT(tree.Root().Child(0).Count(), 3);
    // A new QWORD value in the root through the registered value editor.
    dialogs.ExpectModal("TEditValueDlg", [](TFormPresenter& value) {
      value.Type("EditName", "Probe");
      value.Type("EditValue", "\b42");
      value.Click("OKBtn");
    });
    form.Click("QWORDValue");
    EXPECT_NE(editor.SelectedKey()->Child("Probe"), nullptr);
    dialogs.ExpectMessage("TaviSet", "Do you want to save changes?", ModalResult::Yes);
    form.Click("Exit");
  });
  EXPECT_TRUE(manager.EditAsRegistry());
  EXPECT_TRUE(manager.Modified);
  EXPECT_NE(CurrentSetup(), before);  // rebuilt from the edited tree
  EXPECT_EQ(dialogs.Problems(), "");
  SetRegistryEditorFactory(nullptr);
}
