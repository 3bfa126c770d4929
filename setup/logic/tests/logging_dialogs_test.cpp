// The logging list and settings dialogs headless over a log list of the
// system's types and both foreign products' actions: what each category
// lists, the selection across category changes, editing one and several
// entries, and the popup's and keys' rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "dialogs/common/form_registry.h"
#include "dialogs/common/scripted_dialog_services.h"
#include "messages/foreign_action_library.h"
#include "setup/logic/foreign_action_names.h"
#include "setup/logic/logging_catalogue.h"
#include "setup/logic/logging_dialog.h"
#include "setup/logic/logging_list_dialog.h"
#include "setup/logic/tests/logging_fixture.h"

namespace {

using logging_test::kLoggedPlxZoomIn;
using logging_test::MrvActions;

// The fixture fills one settings list, registers both forms and shows the list dialog before each
// test body runs. The tests then act through calls such as SelectItem, Click and Key, and read the
// outcome from the form state and from the entries in the settings list. A modal dialog is
// scripted ahead: ExpectModal stores what the user does in it, and the click or key that follows
// plays it. Type ids carry their origin as an offset: MRV actions are 4096 plus their code, the
// platform's are 8192 plus theirs. Row positions change with category and sorting, so rows are
// looked up by id.
constexpr int32_t kUnknownPlx = 8192 + 999999;  // the platform's library knows no such number

// Captions in letter order, upper and lower case alike.
bool NoCaseLess(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) { return std::toupper(x) < std::toupper(y); });
}

class LoggingDialogs : public ::testing::Test {
 protected:
  // The order matters: the settings are filled before the dialog is shown, and CreateAll has to
  // build the registered forms before FindAs can return the list dialog. BeginShow then gives each
  // test a filled list with its opening selection.
  LoggingDialogs() {
    // The tests count on a null registry still yielding entries: id 77 with its three flags on,
    // and the platform's ZoomIn with two of them.
    settings.ReadFromRegistry(nullptr, TaviAPI_Namespace::MrvActionCatalogue(),
                              TaviAPI_Namespace::PlxActionCatalogue());
    // Added by hand because no catalogue delivers this number; 8192 + 999999 gives the id 1008191.
    settings.Add(new CSetupLogInfo(kUnknownPlx, false));
    // The list form gets a function returning the settings rather than the settings themselves,
    // and the address it returns stays the same for the whole test.
    forms.Register(kLoggingListDialogName, [this] {
      return std::make_unique<TLoggingListDlg>(forms, catalogue, [this] { return &settings; });
    });
    forms.Register(kLoggingDialogName, [] { return std::make_unique<TLoggingDlg>(); });
    forms.CreateAll({});
    dialog = forms.FindAs<TLoggingListDlg>(kLoggingListDialogName);
    dialog->BeginShow(true);
  }
  // Runs after each test body, so a test whose own expectations held still fails when the scripted
  // services have something to report.
  void TearDown() override { EXPECT_EQ(dialogs.Problems(), ""); }

  TListViewState& List() { return dialog->Form().Get<TListViewState>("LG_LV_Logging"); }
  TComboBoxState& Category() { return dialog->Form().Get<TComboBoxState>("CbActionCategory"); }
  // The item's position in the combo box is the index handed to ChooseItem. A missing text fails
  // the test, but ASSERT leaves just this helper and the test body goes on.
  void Choose(const std::string& text) {
    const auto& items = Category().Items;
    const auto it = std::find_if(items.begin(), items.end(), [&](const TComboItem& i) { return i.Text == text; });
    ASSERT_NE(it, items.end()) << text;
    dialog->ChooseItem("CbActionCategory", static_cast<int>(it - items.begin()));
  }
  // Ids come in display order, which follows the captions, so a caller comparing sets has to sort
  // both sides first.
  std::vector<int32_t> ShownIds() {
    std::vector<int32_t> ids;
    for (int i = 0; i < List().Count(); ++i) ids.push_back(TLoggingListDlg::EntryOf(List().Item(i))->TypeID);
    return ids;
  }
  std::vector<std::string> Captions() {
    std::vector<std::string> captions;
    for (int i = 0; i < List().Count(); ++i) captions.push_back(List().Item(i).Caption);
    return captions;
  }
  // Gives -1 for an id the current category does not list. Flags uses the result as an index
  // straight away, so its id must be on show; the tests check with ASSERT_GE where that is in
  // question.
  int Row(int32_t typeId) {
    for (int i = 0; i < List().Count(); ++i)
      if (TLoggingListDlg::EntryOf(List().Item(i))->TypeID == typeId) return i;
    return -1;
  }
  std::vector<std::string> Flags(int32_t typeId) { return List().Item(Row(typeId)).SubItems; }

  // Members are destroyed in reverse order, so the forms go before the scripted services, the
  // catalogue and the settings they were set up with.
  CSetupLogInfoList settings;
  TLoggingCatalogue catalogue{&MrvActionNames(), PlxActionNames()};
  TScriptedDialogServices dialogs;
  TFormRegistry forms;
  TLoggingListDlg* dialog = nullptr;
};

TEST_F(LoggingDialogs, OpensOnAllHalcyraActionsWithEverySystemEntryAndNoForeignOne) {
  // The foreign class tests below dereference this pointer, so its presence is checked here by
  // itself.
  ASSERT_NE(PlxActionNames(), nullptr);
  EXPECT_EQ(Category().ItemIndex, 0);
  EXPECT_EQ(Category().Text, "All Halcyra actions");
  EXPECT_EQ(Category().DropDownCount, 11);
  // Comparing the complete sorted lists catches a missing entry, a doubled one and a foreign one,
  // the hand-added unknown number included.
  std::vector<int32_t> ids = ShownIds();
  std::sort(ids.begin(), ids.end());
  std::vector<int32_t> expected(CSetupLogInfoList::kTypeIds, CSetupLogInfoList::kTypeIds + CSetupLogInfoList::kTypeIdCount);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(ids, expected);
  ASSERT_GE(Row(77), 0);
  EXPECT_EQ(List().Item(Row(77)).Caption, "ActionByName");
  EXPECT_EQ(Flags(77), (std::vector<std::string>{"X", "X", "X"}));
  // Rows by their text; the first entry of the list is selected, focused and in view.
  const std::vector<std::string> captions = Captions();
  EXPECT_TRUE(std::is_sorted(captions.begin(), captions.end(), NoCaseLess));
  ASSERT_EQ(List().SelCount(), 1);
  // The first entry of the settings list need not be the first row, since rows are ordered by
  // caption; hence the check that it is also scrolled into view.
  EXPECT_EQ(TLoggingListDlg::EntryOf(*List().Selected())->TypeID, CSetupLogInfoList::kTypeIds[0]);
  EXPECT_TRUE(List().Selected()->Focused);
  EXPECT_EQ(List().ScrollRequest(), List().Selected());
  EXPECT_EQ(dialog->Form().ActiveControl, "LG_LV_Logging");
  EXPECT_TRUE(dialog->Form().Get<TButtonState>("LG_BT_Edit").Enabled);
}

TEST_F(LoggingDialogs, AForeignClassRowListsOnlyThatClassesActions) {
  Choose("MRV: Camera control actions");
  std::vector<int32_t> expected;
  for (const TMrvActionPlainInfo& action : MrvActions())
    if (action.ClassCode == 3) expected.push_back(4096 + action.ActionCode);
  // Without this, two empty lists would compare equal and the test would prove nothing.
  ASSERT_FALSE(expected.empty());
  std::vector<int32_t> ids = ShownIds();
  std::sort(ids.begin(), ids.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(ids, expected);

  // ZoomIn's class of the platform.
  std::string plavikCameraControl;
  // The category text is put together from the library's own display name for class 3, so a
  // different wording there does not break the test.
  for (const TForeignClassName& c : PlxActionNames()->Classes())
    if (c.Code == 3) plavikCameraControl = "Plavik: " + c.DisplayName;
  Choose(plavikCameraControl);
  ASSERT_GE(Row(kLoggedPlxZoomIn), 0);
  EXPECT_EQ(List().Item(Row(kLoggedPlxZoomIn)).Caption, "ZoomIn");
  EXPECT_EQ(Flags(kLoggedPlxZoomIn), (std::vector<std::string>{"X", "X", " "}));
  for (int32_t id : ShownIds()) {
    EXPECT_GE(id, 8192);
    // Categories are numbered like type ids, offset plus class code: 8192 + 3 is 8195, while
    // ZoomIn's own id is 8192 + 1107, or 9299.
    EXPECT_EQ(catalogue.Category(id), 8192 + 3) << id;
  }
}

TEST_F(LoggingDialogs, AnUnknownForeignNumberShowsItsTextSortedAmongTheOthers) {
  // Unknown to its library, the entry falls in the platform's bare category,
  // which is also that of its class 0.
  std::string classZero;
  for (const TForeignClassName& c : PlxActionNames()->Classes())
    if (c.Code == 0) classZero = "Plavik: " + c.DisplayName;
  ASSERT_FALSE(classZero.empty());
  Choose(classZero);
  ASSERT_GE(Row(kUnknownPlx), 0);
  EXPECT_EQ(List().Item(Row(kUnknownPlx)).Caption, kUnknownForeignAction);
  std::vector<std::string> captions = Captions();
  // A single row would count as sorted whatever the rule, so at least two are required.
  ASSERT_GT(captions.size(), 1u);
  EXPECT_TRUE(std::is_sorted(captions.begin(), captions.end(), NoCaseLess));
  EXPECT_EQ(Row(kUnknownPlx), 0);  // "*" before every letter
}

TEST_F(LoggingDialogs, ChangingTheCategoryKeepsTheSelectionOnTheSameName) {
  // The combo items carry the category number in Object, so the text to choose is found by number,
  // with no display name written here.
  const int32_t category = catalogue.Category(77);
  std::string text;
  for (const TComboItem& item : Category().Items)
    if (item.Object == category) text = item.Text;
  ASSERT_FALSE(text.empty());
  dialog->SelectItem("LG_LV_Logging", Row(77));
  Choose(text);
  ASSERT_EQ(List().SelCount(), 1);
  EXPECT_EQ(List().Selected()->Caption, "ActionByName");
  EXPECT_TRUE(List().Selected()->Focused);
  EXPECT_EQ(List().ScrollRequest(), List().Selected());
  Choose("All Halcyra actions");
  ASSERT_EQ(List().SelCount(), 1);
  EXPECT_EQ(List().Selected()->Caption, "ActionByName");
  // Not shown in the new category: the first row.
  Choose("MRV: Camera control actions");
  ASSERT_EQ(List().SelCount(), 1);
  EXPECT_EQ(List().Selected(), &List().Item(0));
}

TEST_F(LoggingDialogs, EditingOneEntryShowsItsNameAndRewritesItsRow) {
  dialog->SelectItem("LG_LV_Logging", Row(77));
  CSetupLogInfo* entry = TLoggingListDlg::EntryOf(List().Item(Row(77)));
  // Changed on the entry without touching the row, so the unchecked box expected below shows that
  // the editor reads the entry and not the row's text.
  entry->User = false;
  dialogs.ExpectModal(kLoggingDialogName, [](TFormPresenter& settings) {
    TFormState& f = settings.Form();
    EXPECT_EQ(f.Caption, "Logging settings");
    EXPECT_EQ(f.Get<TEditState>("LG_E_Name").Text, "ActionByName");
    EXPECT_TRUE(f.Get<TEditState>("LG_E_Name").ReadOnly);
    EXPECT_EQ(f.Get<TCheckBoxState>("LG_CB_LogIntoDB").State, TCheckState::Checked);
    EXPECT_EQ(f.Get<TCheckBoxState>("LG_CB_InformUser").State, TCheckState::Unchecked);
    EXPECT_FALSE(f.Get<TCheckBoxState>("LG_CB_InformUser").AllowGrayed);
    // The three clicks turn DB from on to off, User from off to on and Com from on to off, which
    // are the values expected after the dialog closes.
    settings.Click("LG_CB_LogIntoDB");
    settings.Click("LG_CB_InformUser");
    settings.Click("LG_CB_InformTaviCom");
    EXPECT_EQ(f.DefaultButton, "LG_BT_Ok");
    settings.Click("LG_BT_Ok");
  });
  // The scripted steps run inside this click, so the entry and its row can be checked right after
  // it.
  dialog->Click("LG_BT_Edit");
  EXPECT_FALSE(entry->DB);
  EXPECT_TRUE(entry->User);
  EXPECT_FALSE(entry->Com);
  EXPECT_EQ(Flags(77), (std::vector<std::string>{" ", "X", " "}));
  EXPECT_EQ(List().Item(Row(77)).Caption, "ActionByName");

  // Cancel changes nothing.
  dialogs.ExpectModal(kLoggingDialogName, [](TFormPresenter& settings) {
    settings.Click("LG_CB_LogIntoDB");
    settings.Click("LG_BT_Cancel");
  });
  dialog->Click("LG_BT_Edit");
  EXPECT_FALSE(entry->DB);
  EXPECT_EQ(Flags(77), (std::vector<std::string>{" ", "X", " "}));
}

TEST_F(LoggingDialogs, ThreeEntriesOfWhichTwoLogShowTheBoxGreyAndOkKeepsThem) {
  const int32_t ids[] = {CSetupLogInfoList::kTypeIds[0], CSetupLogInfoList::kTypeIds[1], CSetupLogInfoList::kTypeIds[2]};
  // Makes the three flags differ in kind: DB is on, on, off and shows grey; User is on in all
  // three and shows checked; Com, cleared next, shows unchecked.
  TLoggingListDlg::EntryOf(List().Item(Row(ids[2])))->DB = false;
  for (int32_t id : ids) TLoggingListDlg::EntryOf(List().Item(Row(id)))->Com = false;
  for (int32_t id : ids) dialog->SelectItem("LG_LV_Logging", Row(id));
  ASSERT_EQ(List().SelCount(), 3);
  dialogs.ExpectModal(kLoggingDialogName, [](TFormPresenter& settings) {
    TFormState& f = settings.Form();
    EXPECT_EQ(f.Get<TEditState>("LG_E_Name").Text, "");
    EXPECT_EQ(f.Get<TCheckBoxState>("LG_CB_LogIntoDB").State, TCheckState::Grayed);
    EXPECT_EQ(f.Get<TCheckBoxState>("LG_CB_InformUser").State, TCheckState::Checked);
    EXPECT_EQ(f.Get<TCheckBoxState>("LG_CB_InformTaviCom").State, TCheckState::Unchecked);
    settings.Click("LG_BT_Ok");
  });
  dialog->Click("LG_BT_Edit");
  EXPECT_TRUE(TLoggingListDlg::EntryOf(List().Item(Row(ids[0])))->DB);
  EXPECT_TRUE(TLoggingListDlg::EntryOf(List().Item(Row(ids[1])))->DB);
  EXPECT_FALSE(TLoggingListDlg::EntryOf(List().Item(Row(ids[2])))->DB);
  // The flags were cleared directly on the entry, so this also shows that OK rewrites the row from
  // the entry.
  EXPECT_EQ(Flags(ids[2]), (std::vector<std::string>{" ", "X", " "}));

  // A click on the grey box sets the flag in all three; the others as shown.
  dialogs.ExpectModal(kLoggingDialogName, [](TFormPresenter& settings) {
    settings.Click("LG_CB_LogIntoDB");
    EXPECT_EQ(settings.Form().Get<TCheckBoxState>("LG_CB_LogIntoDB").State, TCheckState::Checked);
    settings.Click("LG_CB_InformTaviCom");
    settings.Click("LG_BT_Ok");
  });
  dialog->Click("LG_BT_Edit");
  for (int32_t id : ids) {
    const CSetupLogInfo* entry = TLoggingListDlg::EntryOf(List().Item(Row(id)));
    EXPECT_TRUE(entry->DB && entry->User && entry->Com) << id;
    EXPECT_EQ(Flags(id), (std::vector<std::string>{"X", "X", "X"})) << id;
  }
}

TEST_F(LoggingDialogs, PopupSelectAllAndTheKeysOpenTheEditorForTheSelection) {
  // Select all, then the popup's Edit for every row.
  EXPECT_NE(dialog->ContextPopup("LG_LV_Logging", 5, 5), "");
  dialog->Click("LG_PU_SelectAll");
  EXPECT_EQ(List().SelCount(), List().Count());
  EXPECT_EQ(dialog->ContextPopup("LG_LV_Logging", 5, 5), "PopupMenu1");
  EXPECT_TRUE(dialog->Form().Get<TMenuItemState>("LG_PU_Edit").Enabled);
  dialogs.ExpectModal(kLoggingDialogName, [](TFormPresenter& settings) {
    EXPECT_EQ(settings.Form().Get<TCheckBoxState>("LG_CB_LogIntoDB").State, TCheckState::Checked);
    // One click on a checked box clears it, and OK then carries that to each selected entry; the
    // loop below looks at every row.
    settings.Click("LG_CB_LogIntoDB");
    settings.Click("LG_BT_Ok");
  });
  dialog->Click("LG_PU_Edit");
  for (int i = 0; i < List().Count(); ++i) EXPECT_FALSE(TLoggingListDlg::EntryOf(List().Item(i))->DB) << i;

  // Nothing selected: the popup's opening selects the focused row.
  for (int i = 0; i < List().Count(); ++i) List().Item(i).Selected = false;
  // The loop cleared Selected but left Focused alone, so the popup still has a row to fall back
  // on.
  dialog->ContextPopup("LG_LV_Logging", 5, 5);
  ASSERT_EQ(List().SelCount(), 1);
  EXPECT_TRUE(List().Selected()->Focused);
  // After SelectOnly(nullptr) the popup finds no row to select, and Edit stays disabled.
  List().SelectOnly(nullptr);
  dialog->ContextPopup("LG_LV_Logging", 5, 5);
  EXPECT_FALSE(dialog->Form().Get<TMenuItemState>("LG_PU_Edit").Enabled);

  // Double click on a selected row and Enter open it; on empty space nothing.
  dialog->SelectItem("LG_LV_Logging", Row(77));
  dialogs.ExpectModal(kLoggingDialogName, ModalResult::Cancel);
  // One modal is scripted for the two double clicks: the one on the row uses it, and -1 stands for
  // empty space.
  dialog->DoubleClick("LG_LV_Logging", Row(77));
  dialog->DoubleClick("LG_LV_Logging", -1);
  dialogs.ExpectModal(kLoggingDialogName, ModalResult::Cancel);
  int key = VirtualKey::Return, character = KeyChar::Return;
  dialog->Key("LG_LV_Logging", key, character);
  // Enter went to the editor and did not close the list dialog itself.
  EXPECT_EQ(dialog->ModalResult(), ModalResult::None);
  EXPECT_TRUE(dialog->IsShowing());
}

TEST_F(LoggingDialogs, EachOpeningStartsOnTheFirstCategory) {
  Choose("MRV: Camera control actions");
  dialog->Click("LG_BT_Cancel");
  EXPECT_FALSE(dialog->IsShowing());
  dialog->BeginShow(true);
  EXPECT_EQ(Category().ItemIndex, 0);
  // The full count shows that the rows were refilled as well, not just the combo box set back; the
  // same form object is shown again.
  EXPECT_EQ(List().Count(), CSetupLogInfoList::kTypeIdCount);
}

}  // namespace
