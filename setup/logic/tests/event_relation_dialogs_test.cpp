// The event relation list and its settings over a current setup: the flat
// condition list built row by row in the node editor, the notation check of
// OK, the tree read back as rows, the operator the editor proposes by what
// the setup holds, removal without a question, Cancel, and the proposals of
// a new relation.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dialogs/common/form_registry.h"
#include "dialogs/common/scripted_dialog_services.h"
#include "setup/logic/condition_editing_dialog.h"
#include "setup/logic/event_relation_list_dialog.h"
#include "setup/logic/simultaneity_condition_dialog.h"
#include "setup/toolkit/browse/tests/browse_test_setup.h"
#include "setup/toolkit/taviset_string.h"
#include "setupmodel/events.h"
#include "setupmodel/relations.h"
#include "setupmodel/server_setup.h"

namespace {

constexpr char kRows[] = "ListView";
constexpr char kOperator[] = "ComboBoxOperator";

// A row to add: an operator and, for a leaf, the index of its name.
struct TRow {
  int Kind;
  int Name = 0;
};

class EventRelationDialogs : public ::testing::Test, public browse_test::TBrowseTestSetup {
 protected:
  EventRelationDialogs() {
    TSetupSource setup = [this] { return &Model(); };
    const TFormRegistry* registry = &forms;
    forms.Register(kConditionEditingDialogName, [setup] { return std::make_unique<TConditionEditingDlg>(setup); });
    forms.Register(kSimultaneityConditionDialogName,
                   [registry, setup] { return std::make_unique<TSimultaneityConditionDlg>(*registry, setup); });
    forms.Register(kEventRelationListDialogName,
                   [registry, setup] { return std::make_unique<TEventRelationDlg>(*registry, setup); });
    forms.CreateAll({});
    List().BeginShow(true);
  }
  ~EventRelationDialogs() override { List().EndShow(); }
  void TearDown() override { EXPECT_EQ(dialogs.Problems(), ""); }

  TEventRelationDlg& List() { return *forms.FindAs<TEventRelationDlg>(kEventRelationListDialogName); }
  TListViewState& Relations() { return List().Form().Get<TListViewState>("ListView"); }

  void AddEvents() {
    for (auto [id, name] : {std::pair{1, "a"}, std::pair{2, "b"}})
      EXPECT_TRUE(Model().Events().Add(
          new CTaviEvent(&Model().ServerInterface(), id, name, "", true, Model().ServerFactory())));
  }
  void AddInput() {
    EXPECT_TRUE(Model().InputContacts().Add(
        new TInputContact(&Model().ServerInterface(), 1, 12, "Door", "", true, false, false, 0)));
  }
  void AddOutput() {
    EXPECT_TRUE(Model().OutputContacts().Add(
        new TOutputContact(&Model().ServerInterface(), 1, 30, "Siren", "", true, 0, 0, 0)));
  }
  void ExpectInfo(uint32_t text) { dialogs.ExpectMessage(TaviSetString(10950), TaviSetString(text), ModalResult::Ok); }
  // "&Add" in the settings dialog with the row chosen in the node editor.
  void AddRow(TFormPresenter& f, TRow row) {
    dialogs.ExpectModal(kConditionEditingDialogName, [row](TFormPresenter& editor) {
      editor.ChooseItem(kOperator, row.Kind);
      if (row.Kind == RELATION_EVENT) editor.ChooseItem("ComboBoxEvent", row.Name);
      editor.Click("ButtonOK");
    });
    f.Click("ButtonAdd");
  }
  static std::vector<std::string> Rows(TFormPresenter& f) {
    std::vector<std::string> rows;
    const auto& list = f.Form().Get<TListViewState>(kRows);
    for (int i = 0; i < list.Count(); ++i) {
      std::string text = list.Item(i).Caption;
      for (const auto& sub : list.Item(i).SubItems) text += "|" + sub;
      rows.push_back(text);
    }
    return rows;
  }
  // The tree as text: and(a, b), not(a), true.
  static std::string Text(const CSimultaneityTree* node) {
    if (node == nullptr) return "none";
    if (const auto* leaf = dynamic_cast<const CResourceConditionNode*>(node)) return leaf->Resource()->GetName();
    if (const auto* negation = dynamic_cast<const CNOTConditionNode*>(node))
      return "not(" + Text(negation->Argument()) + ")";
    if (const auto* binary = dynamic_cast<const CBinaryConditionNode*>(node))
      return std::string(node->TypeCode() == RELATION_AND ? "and" : "or") + "(" + Text(binary->Left()) + ", " +
             Text(binary->Right()) + ")";
    return "true";
  }
  CSimultaneityRelation* Relation(int index) {
    std::lock_guard<std::mutex> lock(Model().EventRelations.Lock());
    return Model().EventRelations.Items().at(index);
  }
  // A new relation made of rows; OK (refused with text when not 0, then Cancel).
  void AddRelation(const std::vector<TRow>& rows, uint32_t refusal = 0) {
    dialogs.ExpectModal(kSimultaneityConditionDialogName, [&](TFormPresenter& f) {
      for (TRow row : rows) AddRow(f, row);
      if (refusal != 0) ExpectInfo(refusal);
      f.Click("ButtonOK");
      if (refusal != 0) {
        EXPECT_TRUE(f.IsShowing());
        EXPECT_EQ(f.Form().ActiveControl, kRows);
        f.Click("ButtonCancel");
      }
    });
    List().Click("ButtonAdd");
  }

  TScriptedDialogServices dialogs;
  TFormRegistry forms;
};

TEST_F(EventRelationDialogs, APostfixListBecomesItsTreeAndReadsBackAsTheSameRows) {
  AddEvents();
  AddRelation({{RELATION_EVENT, 0}, {RELATION_EVENT, 1}, {RELATION_AND}});
  ASSERT_EQ(Model().EventRelations.Count(), 1);
  CSimultaneityRelation* relation = Relation(0);
  EXPECT_EQ(Text(relation->Tree()), "and(a, b)");
  EXPECT_EQ(relation->GetName(), "Event Relation");
  EXPECT_EQ(relation->GetGlobalID(), 1);
  EXPECT_TRUE(relation->GlobalTiming);
  EXPECT_TRUE(relation->Infinite);
  EXPECT_EQ(relation->Horizon, 1000);
  ASSERT_EQ(Relations().Count(), 1);
  EXPECT_EQ(Relations().Item(0).SubItems,
            (std::vector<std::string>{"Event Relation", "Event Relation", "1000", "X", "X"}));
  EXPECT_TRUE(Relations().Item(0).Selected);

  dialogs.ExpectModal(kSimultaneityConditionDialogName, [&](TFormPresenter& f) {
    EXPECT_EQ(Rows(f), (std::vector<std::string>{"EVENT| |a|1000|X", "EVENT| |b|1000|X", "AND"}));
    EXPECT_TRUE(f.Form().Get<TListViewState>(kRows).Item(0).Selected);
    EXPECT_TRUE(f.Form().Get<TEditState>("EditName").ReadOnly);
    f.Click("ButtonCancel");
  });
  List().Click("ButtonEdit");
}

TEST_F(EventRelationDialogs, ListsThatMakeNoSingleTreeAreRefused) {
  AddEvents();
  AddRelation({{RELATION_AND}, {RELATION_EVENT, 0}, {RELATION_EVENT, 1}}, 10278);
  AddRelation({}, 10278);
  AddRelation({{RELATION_EVENT, 0}, {RELATION_EVENT, 1}}, 10278);
  EXPECT_EQ(Model().EventRelations.Count(), 0);
  AddRelation({{RELATION_EVENT, 0}, {RELATION_NOT}});
  ASSERT_EQ(Model().EventRelations.Count(), 1);
  EXPECT_EQ(Text(Relation(0)->Tree()), "not(a)");
}

TEST_F(EventRelationDialogs, WithoutEventsTheEditorProposesWhatTheSetupHas) {
  const struct {
    bool input, output;
    int kind;
    const char* shown;
  } cases[] = {
      {false, false, RELATION_TRUE, "ComboBoxEvent"},
      {false, true, RELATION_OUTPUT, "ComboBoxOutputs"},
      {true, true, RELATION_INPUT, "ComboBoxInputs"},
  };
  for (const auto& c : cases) {
    if (c.output && Model().OutputContacts().Count() == 0) AddOutput();
    if (c.input) AddInput();
    dialogs.ExpectModal(kSimultaneityConditionDialogName, [&](TFormPresenter& f) {
      dialogs.ExpectModal(kConditionEditingDialogName, [&](TFormPresenter& editor) {
        const TFormState& form = editor.Form();
        EXPECT_EQ(form.Get<TComboBoxState>(kOperator).ItemIndex, c.kind);
        EXPECT_TRUE(form.Control(c.shown).Visible);
        EXPECT_EQ(form.Control("SpinEditHorizont").Enabled, c.kind != RELATION_TRUE);
        editor.ChooseItem(kOperator, RELATION_EVENT);
        EXPECT_TRUE(form.Control("ComboBoxEvent").Visible);
        EXPECT_FALSE(form.Control("ComboBoxInputs").Visible);
        ExpectInfo(10582);
        editor.Click("ButtonOK");
        EXPECT_TRUE(editor.IsShowing());
        editor.Click("ButtonCancel");
      });
      f.Click("ButtonAdd");
      EXPECT_TRUE(f.Form().Get<TListViewState>(kRows).Count() == 0);
      f.Click("ButtonCancel");
    });
    List().Click("ButtonAdd");
  }
}

TEST_F(EventRelationDialogs, AContactLeafTakesItsFieldsAndAMissingContactIsRefused) {
  AddInput();
  dialogs.ExpectModal(kSimultaneityConditionDialogName, [&](TFormPresenter& f) {
    dialogs.ExpectModal(kConditionEditingDialogName, [&](TFormPresenter& editor) {
      editor.Click("CheckBoxActive");
      editor.Form().Get<TSpinEditState>("SpinEditHorizont").UserText("2500");
      editor.Click("CheckBoxInfinite");
      editor.Click("ButtonOK");
    });
    f.Click("ButtonAdd");
    dialogs.ExpectModal(kConditionEditingDialogName, [&](TFormPresenter& editor) {
      editor.ChooseItem(kOperator, RELATION_OUTPUT);
      ExpectInfo(10583);
      editor.Click("ButtonOK");
      editor.Click("ButtonCancel");
    });
    f.Click("ButtonAdd");
    EXPECT_EQ(Rows(f), (std::vector<std::string>{"INPUT|NOT|Door|2500| "}));
    f.Click("ButtonOK");
  });
  List().Click("ButtonAdd");
  ASSERT_EQ(Model().EventRelations.Count(), 1);
  const auto* leaf = dynamic_cast<const CResourceConditionNode*>(Relation(0)->Tree());
  ASSERT_NE(leaf, nullptr);
  EXPECT_EQ(leaf->TypeCode(), RELATION_INPUT);
  EXPECT_FALSE(leaf->Active);
  EXPECT_EQ(leaf->Horizon, 2500);
  EXPECT_FALSE(leaf->Infinite);
}

TEST_F(EventRelationDialogs, AnEntryWhoseNameIsNotListedIsSaidAndTheFirstNameStaysSelected) {
  AddEvents();
  // An event the setup no longer lists.
  auto* gone = new CTaviEvent(&Model().ServerInterface(), 9, "gone", "", true, Model().ServerFactory());
  Model().EventRelations.Append(new CSimultaneityRelation(&Model().ServerInterface(), 1, "R", "", true,
                                                          std::make_unique<CEventConditionNode>(gone, false, 300, false)));
  List().FillList();
  dialogs.ExpectModal(kSimultaneityConditionDialogName, [&](TFormPresenter& f) {
    EXPECT_EQ(Rows(f), (std::vector<std::string>{"EVENT|NOT|gone|300| "}));
    dialogs.ExpectModal(kConditionEditingDialogName, [&](TFormPresenter& editor) {
      const TFormState& form = editor.Form();
      EXPECT_EQ(form.Get<TComboBoxState>("ComboBoxEvent").ItemIndex, 0);
      EXPECT_FALSE(form.Get<TCheckBoxState>("CheckBoxActive").Checked());
      EXPECT_EQ(form.Get<TSpinEditState>("SpinEditHorizont").Value, 300);
      EXPECT_FALSE(form.Get<TCheckBoxState>("CheckBoxInfinite").Checked());
      editor.Click("ButtonOK");
    });
    ExpectInfo(10288);
    f.Click("ButtonEdit");
    EXPECT_EQ(Rows(f), (std::vector<std::string>{"EVENT|NOT|a|300| "}));
    EXPECT_TRUE(f.Form().Get<TListViewState>(kRows).Item(0).Selected);
    f.Click("ButtonCancel");
  });
  List().Click("ButtonEdit");
  gone->Release();
}

TEST_F(EventRelationDialogs, RemovingRowsAsksNothingAndCancelKeepsTheTree) {
  AddEvents();
  AddRelation({{RELATION_EVENT, 0}, {RELATION_EVENT, 1}, {RELATION_AND}});
  CSimultaneityTree* before = Relation(0)->Tree();
  dialogs.ExpectModal(kSimultaneityConditionDialogName, [&](TFormPresenter& f) {
    f.Form().Get<TListViewState>(kRows).SelectOnly(nullptr);
    f.SelectItem(kRows, 1);
    f.SelectItem(kRows, 2);
    f.Click("ButtonRemove");
    EXPECT_EQ(Rows(f), (std::vector<std::string>{"EVENT| |a|1000|X"}));
    // Enter without a selected row.
    f.Form().Get<TListViewState>(kRows).SelectOnly(nullptr);
    ExpectInfo(10254);
    int key = VirtualKey::Return, character = '\r';
    f.Key(kRows, key, character);
    EXPECT_TRUE(f.IsShowing());
    f.Click("ButtonCancel");
  });
  List().Click("ButtonEdit");
  EXPECT_EQ(Relation(0)->Tree(), before);
  EXPECT_EQ(Text(Relation(0)->Tree()), "and(a, b)");
}

TEST_F(EventRelationDialogs, EditOneRebuildsTheTreeAndMovesRows) {
  AddEvents();
  AddRelation({{RELATION_EVENT, 0}, {RELATION_EVENT, 1}, {RELATION_AND}});
  dialogs.ExpectModal(kSimultaneityConditionDialogName, [&](TFormPresenter& f) {
    const TFormState& form = f.Form();
    EXPECT_FALSE(form.Control("BitBtnUp").Enabled);
    EXPECT_TRUE(form.Control("BitBtnDown").Enabled);
    f.Click("BitBtnDown");  // b, a, AND
    EXPECT_TRUE(form.Get<TListViewState>(kRows).Item(1).Selected);
    f.Click("CheckBoxGlobal");
    f.Form().Get<TEditState>("EditDescription").Text = "swapped";
    f.Click("ButtonOK");
    EXPECT_FALSE(f.IsShowing());
  });
  List().Click("ButtonEdit");
  EXPECT_EQ(Text(Relation(0)->Tree()), "and(b, a)");
  EXPECT_FALSE(Relation(0)->GlobalTiming);
  EXPECT_EQ(Relation(0)->GetDescription(), "swapped");
  EXPECT_EQ(Relations().Item(0).SubItems[4], " ");
}

TEST_F(EventRelationDialogs, ANewRelationProposesAFreeNameFromTwoAndTheNextId) {
  Model().EventRelations.Append(new CSimultaneityRelation(&Model().ServerInterface(), 4, "Event Relation", "", true,
                                                          std::make_unique<CTrueConditionNode>()));
  Model().EventRelations.Append(new CSimultaneityRelation(&Model().ServerInterface(), 2, "Other", "", true,
                                                          std::make_unique<CTrueConditionNode>()));
  List().FillList();
  dialogs.ExpectModal(kSimultaneityConditionDialogName, [&](TFormPresenter& f) {
    const TFormState& form = f.Form();
    EXPECT_EQ(form.Get<TEditState>("EditName").Text, "Event Relation(2)");
    EXPECT_EQ(form.Get<TEditState>("EditDescription").Text, "Event Relation(2)");
    EXPECT_EQ(form.Get<TEditState>("EditRelationID").Text, "5");
    EXPECT_TRUE(form.Get<TCheckBoxState>("CheckBoxGlobal").Checked());
    EXPECT_TRUE(form.Get<TCheckBoxState>("CheckBoxInfinite").Checked());
    EXPECT_EQ(form.Get<TSpinEditState>("SpinEditHorizont").Value, 1000);
    // The id and name checks come before the notation.
    const struct {
      const char *name, *id;
      uint32_t text;
      const char* focus;
    } cases[] = {{"New", "", 10206, "EditRelationID"},
                 {"", "5", 10144, "EditName"},
                 {"New", "4", 10140, "EditRelationID"},
                 {"event relation", "5", 10142, "EditName"},
                 {"New", "5", 10278, "ListView"}};
    for (const auto& c : cases) {
      f.Form().Get<TEditState>("EditName").Text = c.name;
      f.Form().Get<TEditState>("EditRelationID").Text = c.id;
      ExpectInfo(c.text);
      f.Click("ButtonOK");
      EXPECT_EQ(f.Form().ActiveControl, c.focus) << c.text;
    }
    f.Click("ButtonCancel");
  });
  List().Click("ButtonAdd");
  // The last row is selected after Add, whether or not a relation was added.
  EXPECT_FALSE(Relations().Item(0).Selected);
  EXPECT_TRUE(Relations().Item(1).Selected);
}

TEST_F(EventRelationDialogs, SeveralRelationsTakeOnlyActiveAndDescriptionAndRemovalAsks) {
  for (int id : {1, 2})
    Model().EventRelations.Append(new CSimultaneityRelation(&Model().ServerInterface(), id, "R" + std::to_string(id),
                                                            "", id == 1, std::make_unique<CTrueConditionNode>()));
  List().FillList();
  List().SelectItem(kRows, 1);
  dialogs.ExpectModal(kSimultaneityConditionDialogName, [&](TFormPresenter& f) {
    const TFormState& form = f.Form();
    EXPECT_EQ(form.Get<TEditState>("EditName").Text, "***");
    for (const char* control : {"CheckBoxGlobal", "SpinEditHorizont", "CheckBoxInfinite", "ListView", "ButtonAdd"})
      EXPECT_FALSE(form.Control(control).Enabled) << control;
    f.Form().Get<TEditState>("EditDescription").Text = "shared";
    f.Click("ButtonOK");
  });
  List().Click("ButtonEdit");
  EXPECT_EQ(Relation(0)->GetDescription(), "shared");
  EXPECT_EQ(Relation(1)->GetDescription(), "shared");
  EXPECT_TRUE(Relation(0)->IsEnabled());
  EXPECT_FALSE(Relation(1)->IsEnabled());

  List().FillList();
  List().Focus(kRows);
  dialogs.ExpectMessage(TaviSetString(10950), "Are you sure you want to remove event relation: R1(1)?",
                        ModalResult::Yes);
  List().Click("ButtonRemove");
  ASSERT_EQ(Model().EventRelations.Count(), 1);
  EXPECT_EQ(Relation(0)->GetName(), "R2");
  EXPECT_EQ(Relations().Count(), 1);
}

}  // namespace
