// A current setup with the match library's named actions and mapping rules,
// the named action and mapping dialogs registered over it, and an action
// editor whose OK builds a template captioned as the test types it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dialogs/common/form_registry.h"
#include "dialogs/common/scripted_dialog_services.h"
#include "server/match/match_type_table.h"
#include "server/match/setup_action_lists.h"
#include "setup/actioneditor/act_aux_dlg.h"
#include "setup/logic/mapping_list_dialog.h"
#include "setup/logic/named_action_list_dialog.h"
#include "setup/toolkit/browse/tests/browse_test_setup.h"

namespace match_lists_test {

// The action editor with a template of type 3 built at OK.
class TScriptedEditor : public TActAuxPresenter {
 protected:
  CMatchAction* BuildTemplate() override { return NewMatchTemplateOfType(3); }
};

// How the editor was opened.
struct TEditorCall {
  bool DelayShown = false;
  bool NamedActionsAllowed = false;
  bool Editing = false;  // a template was handed in
};

class TMatchListsTest : public ::testing::Test, public browse_test::TBrowseTestSetup {
 protected:
  explicit TMatchListsTest(bool resourcePrototype = false) {
    editor.SetSetup(&Model());
    editor.Create();
    TNamedActionSource named = [this] { return &Lists().NamedActions(); };
    TMappingRuleSource rules = [this] { return &Lists().MappingRules(); };
    forms.Register(kNamedActionListDialogName, [this, named] { return std::make_unique<TNamedActionListDlg>(forms, named); });
    forms.Register(kNamedActionDialogName, [named] { return std::make_unique<TNamedActionDlg>(named); });
    forms.Register(kMappingListDialogName, [this, rules] { return std::make_unique<TMappingListDlg>(forms, rules); });
    forms.Register(kMappingDialogName,
                   [rules, resourcePrototype] { return std::make_unique<TMappingDlg>(rules, resourcePrototype); });
    forms.CreateAll({});
  }
  void TearDown() override { EXPECT_EQ(dialogs.Problems(), ""); }

  CMatchSetupActionLists& Lists() { return *MatchActionListsOf(Model()); }
  // A template captioned text; the caller holds its one reference.
  static CMatchAction* Template(const std::string& text) {
    CMatchAction* made = NewMatchTemplateOfType(3);
    made->SetName(text);
    return made;
  }
  // The editor's next showing: OK with the caption typed, or Cancel.
  void ExpectEditor(const std::string& caption, bool ok = true) {
    dialogs.ExpectModal(TActAuxPresenter::kFormName, [this, caption, ok](TFormPresenter& form) {
      auto& shown = static_cast<TActAuxPresenter&>(form);
      editorCalls.push_back({shown.DelayShown, shown.NamedActionsAllowed, shown.Template != nullptr});
      if (!ok) {
        form.Click("Button2");
        return;
      }
      form.Form().Get<TEditState>("CommentField").Text.clear();
      form.Type("CommentField", caption);
      form.Click("OkButton");
    });
  }
  template <class T>
  T& Form(const char* name) {
    return *forms.FindAs<T>(name);
  }
  static std::vector<std::string> Captions(const TListViewState& list) {
    std::vector<std::string> captions;
    for (int i = 0; i < list.Count(); ++i) captions.push_back(list.Item(i).Caption);
    return captions;
  }

  TScriptedDialogServices dialogs;
  TScriptedEditor editor;
  TFormRegistry forms;
  std::vector<TEditorCall> editorCalls;
};

}  // namespace match_lists_test
