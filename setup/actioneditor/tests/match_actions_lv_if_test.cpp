// The template adapter of the ordered list frame over a real template list and
// the action editor's entry points: references per item, store order, editor
// answers, the removal question and the frame's end.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dialogs/common/form_presenter.h"
#include "dialogs/common/scripted_dialog_services.h"
#include "server/match/match_action_list.h"
#include "server/match/match_type_table.h"
#include "setup/actioneditor/act_aux_dlg.h"
#include "setup/actioneditor/action_editor.h"
#include "setup/actioneditor/match_actions_lv_if.h"
#include "setup/shared/list_frame.h"
#include "setup/toolkit/browse/tests/browse_test_setup.h"

namespace {

// OK hands back a fresh template with one reference.
class TBuildingDialog : public TActAuxPresenter {
 protected:
  CMatchAction* BuildTemplate() override { return NewMatchTemplateOfType(3); }
};

class TOwnerForm : public TFormPresenter {
 public:
  TOwnerForm() : TFormPresenter("TMappingDlg") {}
  // Held by pointer so that a test can destroy the frame while its form lives on, and then put
  // another in its place.
  std::unique_ptr<TListFrameModel> Frame = std::make_unique<TListFrameModel>(*this, "EffectActionsLV", "");
};

class MatchActionsAdapter : public ::testing::Test, public browse_test::TBrowseTestSetup {
 protected:
  MatchActionsAdapter() {
    dialog.SetSetup(&Model());
    dialog.Create();
  }
  // Runs after TearDown() and after the lists local to the test body are gone, so the frame's
  // items may be the last holders of their templates. It goes through owner.Frame, which must not
  // be null by then.
  ~MatchActionsAdapter() override { frame().ClearItems(); }

  // A template named caption; the caller holds its one reference.
  CMatchAction* Template(const std::string& caption) {
    CMatchAction* made = NewMatchTemplateOfType(3);
    made->SetName(caption);
    return made;
  }
  // Appends templates to the list, which holds one reference of each, and
  // keeps one of the test's own for checking.
  std::vector<CMatchAction*> Fill(CMatchActionList& list, std::initializer_list<const char*> captions) {
    std::vector<CMatchAction*> made;
    for (const char* caption : captions) {
      CMatchAction* entry = Template(caption);
      // The count goes from 1 to 2 here. Add() takes over one of the two without raising the
      // count, and TearDown() gives back the other through held.
      entry->AddRef();
      list.Add(entry);
      made.push_back(entry);
      held.push_back(entry);
    }
    return made;
  }
  std::vector<std::string> Names(CMatchActionList& list) {
    std::vector<std::string> names;
    list.ForEach([&names](CMatchAction* entry) { names.push_back(entry->GetName()); });
    return names;
  }
  std::vector<std::string> Captions() {
    std::vector<std::string> captions;
    for (int i = 0; i < frame().ListView().Count(); ++i) captions.push_back(frame().ListView().Item(i).Caption);
    return captions;
  }
  // A null list is allowed and gives an empty frame. showDelay travels through the adapter to the
  // editor, where the tests read it back as DelayShown.
  void Attach(CMatchActionList* list, bool showDelay = true) {
    frame().AttachInterface(std::make_unique<MatchActions_LvIf>(list, showDelay));
  }
  // Scripts the next editor dialog, so it must be called before the action that opens one. The
  // lambda runs after this function has returned; it copies the caption because the argument may
  // be a temporary string.
  void TypeCaptionAndOk(const std::string& caption) {
    dialogs.ExpectModal(TActAuxPresenter::kFormName, [caption](TFormPresenter& form) {
      // In place of the caption the dialog loaded.
      form.Form().Get<TEditState>("CommentField").Text.clear();
      form.Type("CommentField", caption);
      form.Click("OkButton");
    });
  }
  TListFrameModel& frame() { return *owner.Frame; }

  void TearDown() override {
    for (CMatchAction* entry : held) entry->Release();
  }

  TScriptedDialogServices dialogs;
  TBuildingDialog dialog;
  TOwnerForm owner;
  std::vector<CMatchAction*> held;
};

TEST_F(MatchActionsAdapter, AttachAddsOneReferencePerTemplateAndClearGivesThemBack) {
  CMatchActionList list;
  std::vector<CMatchAction*> made = Fill(list, {"open gate", "light on"});
  Attach(&list);
  EXPECT_EQ(Captions(), (std::vector<std::string>{"open gate", "light on"}));
  // One reference each for the test, the list and the frame's item; ClearItems() below takes away
  // only the item's.
  EXPECT_EQ(made[0]->RefCount(), 3);
  EXPECT_EQ(made[1]->RefCount(), 3);
  // Attaching selects the first item. The tests that edit or remove straight after Attach() depend
  // on this.
  EXPECT_EQ(frame().ListView().Selected(), &frame().ListView().Item(0));
  // A depth of 0 shows that filling the frame leaves no lock behind on the list.
  EXPECT_EQ(list.LockDepth(), 0);
  frame().ClearItems();
  EXPECT_EQ(made[0]->RefCount(), 2);
  EXPECT_EQ(made[1]->RefCount(), 2);
  EXPECT_EQ(list.Count(), 2);
}

TEST_F(MatchActionsAdapter, StoreLeavesTheTargetHoldingTheItemsTemplatesInOrder) {
  CMatchActionList source;
  std::vector<CMatchAction*> made = Fill(source, {"one", "two", "three"});
  Attach(&source);
  frame().ListView().SelectOnly(&frame().ListView().Item(2));
  // The selected item moves from index 2 to index 1, so the frame's order now differs from the
  // source list's and the store has to follow the frame.
  frame().Action_UpExecute();  // one, three, two
  CMatchActionList target;
  std::vector<CMatchAction*> old = Fill(target, {"old"});
  frame().StoreItems(std::make_unique<MatchActions_LvIf>(&target, true));

  EXPECT_EQ(Names(target), (std::vector<std::string>{"one", "three", "two"}));
  EXPECT_EQ(old[0]->RefCount(), 1);  // only the test's own
  // The source list, the target list and the test: the items gave theirs to the target.
  for (CMatchAction* entry : made) EXPECT_EQ(entry->RefCount(), 3) << entry->GetName();
  // The store empties the frame, since the references its items held now belong to the target.
  EXPECT_EQ(frame().ListView().Count(), 0);
  EXPECT_EQ(target.LockDepth(), 0);
}

TEST_F(MatchActionsAdapter, StoringAnEmptyListEmptiesTheTarget) {
  Attach(nullptr);
  EXPECT_EQ(frame().ListView().Count(), 0);
  CMatchActionList target;
  std::vector<CMatchAction*> old = Fill(target, {"a", "b"});
  // With no items to write, the store still clears what the target held before, so each old
  // template drops from 2 references to 1.
  frame().StoreItems(std::make_unique<MatchActions_LvIf>(&target, true));
  EXPECT_EQ(target.Count(), 0);
  EXPECT_EQ(old[0]->RefCount(), 1);
  EXPECT_EQ(old[1]->RefCount(), 1);
}

TEST_F(MatchActionsAdapter, StoringWithoutAListWritesNothingAndReleasesTheItems) {
  CMatchActionList source;
  std::vector<CMatchAction*> made = Fill(source, {"a"});
  Attach(&source);
  frame().StoreItems(std::make_unique<MatchActions_LvIf>(nullptr, true));
  // Down from 3: there is no target to take over the item's reference, so it is released, and the
  // source list and the test keep theirs.
  EXPECT_EQ(made[0]->RefCount(), 2);
}

TEST_F(MatchActionsAdapter, AddWithTheEditorCancelledRemovesTheAppendedItem) {
  CMatchActionList list;
  Fill(list, {"a"});
  Attach(&list);
  // Adding appends an item first and then opens the editor on it, so a cancel has to take that
  // item away again.
  dialogs.ExpectModal(TActAuxPresenter::kFormName, ModalResult::Cancel);
  frame().Action_AddExecute();
  EXPECT_EQ(Captions(), (std::vector<std::string>{"a"}));

  TypeCaptionAndOk("call guard");
  frame().Action_AddExecute();
  EXPECT_EQ(Captions(), (std::vector<std::string>{"a", "call guard"}));
  auto* made = static_cast<CMatchAction*>(frame().ListView().Item(1).Data);
  ASSERT_NE(made, nullptr);
  // The item simply keeps the reference that BuildTemplate() returned. Neither the list nor the
  // test holds this template, as nothing has been stored yet.
  EXPECT_EQ(made->RefCount(), 1);
  EXPECT_TRUE(dialog.DelayShown);
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST_F(MatchActionsAdapter, EditWithOkShowsTheNewTemplateAndTheOldOneLosesAReference) {
  CMatchActionList list;
  std::vector<CMatchAction*> made = Fill(list, {"before"});
  Attach(&list, false);
  EXPECT_EQ(made[0]->RefCount(), 3);
  TypeCaptionAndOk("after");
  frame().Action_EditExecute();
  EXPECT_EQ(Captions(), (std::vector<std::string>{"after"}));
  // The item gave up its reference to the old template, from 3 to 2, while the list still holds
  // it: editing changes the frame, not the list.
  EXPECT_EQ(made[0]->RefCount(), 2);
  auto* now = static_cast<CMatchAction*>(frame().ListView().Item(0).Data);
  // The test still holds the old template, so its address cannot have been reused and a different
  // pointer proves a different object.
  ASSERT_NE(now, made[0]);
  EXPECT_EQ(now->GetName(), "after");
  EXPECT_FALSE(dialog.DelayShown);

  dialogs.ExpectModal(TActAuxPresenter::kFormName, ModalResult::Cancel);
  frame().Action_EditExecute();
  // A cancelled edit keeps the very same template in the item, not an equal copy.
  EXPECT_EQ(frame().ListView().Item(0).Data, now);
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST_F(MatchActionsAdapter, RemovalAsksWithTheCaptionAndReleasesTheTemplate) {
  CMatchActionList list;
  std::vector<CMatchAction*> made = Fill(list, {"gate"});
  Attach(&list);
  dialogs.ExpectMessage("", "Are you sure you want to remove gate?", ModalResult::Yes);
  frame().Action_DelExecute();
  EXPECT_EQ(frame().ListView().Count(), 0);
  // Only the item's reference is gone; the list keeps its own until a store replaces its contents.
  EXPECT_EQ(made[0]->RefCount(), 2);
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST_F(MatchActionsAdapter, DestroyingAFrameThatHoldsTwoItemsReleasesBoth) {
  CMatchActionList list;
  std::vector<CMatchAction*> made = Fill(list, {"a", "b"});
  Attach(&list);
  EXPECT_EQ(made[0]->RefCount(), 3);
  // No ClearItems() comes first, so the frame's own destruction has to release what its items
  // hold.
  owner.Frame.reset();
  EXPECT_EQ(made[0]->RefCount(), 2);
  EXPECT_EQ(made[1]->RefCount(), 2);
  // The fixture's destructor calls ClearItems() through owner.Frame, so a frame has to be there
  // again.
  owner.Frame = std::make_unique<TListFrameModel>(owner, "OtherLV", "");
}

}  // namespace
