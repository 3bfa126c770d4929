#include <gtest/gtest.h>

#include "dialogs/common/form_presenter.h"
#include "dialogs/common/tree_view_state.h"

namespace {

// A small dialog: an edit, a spin edit, a memo, a check box, two radio buttons
// in a group, OK (refused while the edit is empty) and Cancel.
class TProbeForm : public TFormPresenter {
 public:
  TProbeForm() : TFormPresenter("TProbeForm") {
    TFormState& f = Form();
    f.Caption = "Probe";
    f.Add<TLabelState>("Label1").Caption = "&Name:";
    f.Add<TEditState>("E_Name");
    f.Add<TSpinEditState>("SE_Count");
    f.Add<TMemoState>("M_Notes");
    f.Add<TCheckBoxState>("CB_Active").Caption = "&Active";
    f.Add<TGroupBoxState>("GB_Mode").Caption = "Mode";
    f.Add<TRadioButtonState>("RB_Serial", "GB_Mode").Checked = true;
    f.Add<TRadioButtonState>("RB_Ip", "GB_Mode");
    auto& ok = f.Add<TButtonState>("BT_Ok");
    ok.Caption = "OK";
    ok.ModalResult = ModalResult::Ok;
    auto& cancel = f.Add<TButtonState>("BT_Cancel");
    cancel.Caption = "Cancel";
    cancel.ModalResult = ModalResult::Cancel;
    f.DefaultButton = "BT_Ok";
    f.CancelButton = "BT_Cancel";
    On("BT_Ok", TEventKind::Click, [this](TFormEvent&) {
      Log += "ok;";
      if (Form().Get<TEditState>("E_Name").Text.empty()) KeepOpen();
    });
    On("RB_Ip", TEventKind::Click, [this](TFormEvent&) { Log += "ip;"; });
  }

  std::string Log;
  bool RefuseClose = false;

 protected:
  void FormCreate() override { Log += "create;"; }
  void FormShow() override { Log += "show;"; }
  void FormActivate() override { Log += "activate;"; }
  bool FormCloseQuery() override {
    Log += "query;";
    return !RefuseClose;
  }
  void FormClose() override { Log += "close;"; }
};

TEST(FormPresenter, OkClosesWithOneAndARefusedOkKeepsTheFormOpen) {
  TProbeForm form;
  form.Create();
  form.Create();
  form.BeginShow(true);
  EXPECT_EQ(form.Log, "create;show;activate;");
  form.Log.clear();

  ASSERT_TRUE(form.Click("BT_Ok"));
  EXPECT_EQ(form.Log, "ok;");  // the modal result was reset, so no close query
  EXPECT_TRUE(form.IsShowing());
  EXPECT_EQ(form.ModalResult(), ModalResult::None);

  form.Form().Get<TEditState>("E_Name").Text = "Cam";
  form.Log.clear();
  form.Click("BT_Ok");
  EXPECT_EQ(form.Log, "ok;query;close;");
  EXPECT_FALSE(form.IsShowing());
  EXPECT_EQ(form.ModalResult(), ModalResult::Ok);
}

TEST(FormPresenter, ARefusingCloseQueryResetsTheModalResult) {
  TProbeForm form;
  form.BeginShow(true);
  form.RefuseClose = true;
  form.Click("BT_Cancel");
  EXPECT_TRUE(form.IsShowing());
  EXPECT_EQ(form.ModalResult(), ModalResult::None);
  form.RefuseClose = false;
  form.Close(ModalResult::Abort);
  EXPECT_FALSE(form.IsShowing());
  EXPECT_EQ(form.ModalResult(), ModalResult::Abort);
}

TEST(FormPresenter, AHandlerThatClosesDuringNestedInputClosesOnceAtTheEnd) {
  TProbeForm form;
  form.On("BT_Cancel", TEventKind::Click, [&](TFormEvent&) {
    form.Click("CB_Active");  // nested input: the form must not close in the middle
    form.Log += form.IsShowing() ? "still open;" : "closed early;";
  });
  form.BeginShow(true);
  form.Log.clear();
  form.Click("BT_Cancel");
  EXPECT_EQ(form.Log, "still open;query;close;");
}

TEST(FormPresenter, HiddenOrDisabledControlsAndTheirChildrenTakeNoInput) {
  TProbeForm form;
  form.BeginShow(true);
  auto& f = form.Form();
  f.Get<TButtonState>("BT_Ok").Enabled = false;
  EXPECT_FALSE(form.Click("BT_Ok"));
  EXPECT_EQ(form.Log.find("ok;"), std::string::npos);
  f.Get<TGroupBoxState>("GB_Mode").Visible = false;
  EXPECT_FALSE(form.Click("RB_Ip"));
  EXPECT_TRUE(f.Get<TRadioButtonState>("RB_Serial").Checked);
  EXPECT_FALSE(form.Click("No_Such_Control"));
  // Enter finds no usable default button now.
  int key = VirtualKey::Return, character = KeyChar::Return;
  EXPECT_TRUE(form.Key("E_Name", key, character));
  EXPECT_TRUE(form.IsShowing());
}

TEST(FormPresenter, RadioButtonsOfOneContainerExcludeEachOther) {
  TProbeForm form;
  auto& f = form.Form();
  form.Click("RB_Ip");
  form.Click("RB_Ip");  // already checked: no second click event
  EXPECT_EQ(form.Log, "ip;");
  EXPECT_TRUE(f.Get<TRadioButtonState>("RB_Ip").Checked);
  EXPECT_FALSE(f.Get<TRadioButtonState>("RB_Serial").Checked);
}

// An up-down arrow steps the number its edit holds within the range and
// reports the click; at the end of the range it does nothing.
TEST(FormPresenter, AnUpDownArrowStepsTheNumberOfItsEditWithinItsRange) {
  const struct {
    const char* text;
    int position;
    bool up;
    const char* shown;  // the edit afterwards
    int clickIndex;     // -1: no click
  } cases[] = {
      {"7", 0, true, "8", 1},     {"7", 0, false, "6", 0},      {"10", 0, true, "10", -1},
      {"-5", 0, false, "-5", -1}, {"", 3, true, "4", 1},         {"x", 3, false, "2", 0},
      {"40", 0, true, "40", -1},  {"-20", 0, true, "-4", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + (c.up ? " up" : " down"));
    TProbeForm form;
    auto& upDown = form.Form().Add<TUpDownState>("UD_Name");
    upDown.Associate = "E_Name";
    upDown.Min = -5;
    upDown.Max = 10;
    upDown.Position = c.position;
    form.Form().Get<TEditState>("E_Name").Text = c.text;
    int clicked = -1;
    form.On("UD_Name", TEventKind::Click, [&clicked](TFormEvent& e) { clicked = e.Index; });
    EXPECT_EQ(form.UpDownClick("UD_Name", c.up), c.clickIndex >= 0);
    EXPECT_EQ(form.Form().Get<TEditState>("E_Name").Text, c.shown);
    EXPECT_EQ(clicked, c.clickIndex);
    if (c.clickIndex >= 0) {
      EXPECT_EQ(upDown.Position, std::stoi(c.shown));
    }
  }
}

// A grey box the program set: with the grey state allowed the clicks cycle
// through it, without it the first click leaves it for good.
TEST(FormPresenter, AGreyCheckBoxCyclesThroughGreyOnlyWhereGreyIsAllowed) {
  using enum TCheckState;
  const struct {
    bool allowGrayed;
    TCheckState clicks[4];
  } cases[] = {{true, {Checked, Unchecked, Grayed, Checked}}, {false, {Checked, Unchecked, Checked, Unchecked}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.allowGrayed);
    TProbeForm form;
    auto& box = form.Form().Get<TCheckBoxState>("CB_Active");
    box.AllowGrayed = c.allowGrayed;
    box.State = Grayed;
    for (TCheckState state : c.clicks) {
      form.Click("CB_Active");
      EXPECT_EQ(box.State, state);
      EXPECT_EQ(box.AllowGrayed, c.allowGrayed);
    }
  }
}

TEST(FormPresenter, EnterAndEscapeAreTheDialogKeysOfDefaultAndCancelButton) {
  struct Case {
    const char* control;
    int key;
    int result;
    bool passesOn;
  };
  const Case cases[] = {
      {"E_Name", VirtualKey::Return, ModalResult::Ok, false},
      {"SE_Count", VirtualKey::Escape, ModalResult::Cancel, false},
      {"BT_Cancel", VirtualKey::Return, ModalResult::Cancel, false},  // the focused button, not the default one
      {"M_Notes", VirtualKey::Return, ModalResult::None, true},       // the memo wants Enter
      {"M_Notes", VirtualKey::Escape, ModalResult::Cancel, false},
  };
  for (const auto& c : cases) {
    TProbeForm form;
    form.Form().Get<TEditState>("E_Name").Text = "Cam";
    form.BeginShow(true);
    form.Focus(c.control);
    int key = c.key;
    int character = c.key;
    EXPECT_EQ(form.Key(c.control, key, character), c.passesOn) << c.control << " " << c.key;
    EXPECT_EQ(form.ModalResult(), c.result) << c.control << " " << c.key;
    EXPECT_EQ(form.IsShowing(), c.result == ModalResult::None);
  }
}

TEST(FormPresenter, KeyPreviewShowsKeysToTheFormFirst) {
  TProbeForm form;
  auto& f = form.Form();
  f.KeyPreview = true;
  std::string order;
  form.On("", TEventKind::KeyDown, [&](TFormEvent& e) {
    order += "form down " + std::to_string(e.Key) + ";";
    if (e.Key == VirtualKey::F5) e.Key = 0;
  });
  form.On("E_Name", TEventKind::KeyDown, [&](TFormEvent& e) { order += "edit down " + std::to_string(e.Key) + ";"; });
  form.On("", TEventKind::KeyPress, [&](TFormEvent&) { order += "form press;"; });
  form.On("E_Name", TEventKind::KeyPress, [&](TFormEvent& e) {
    order += "edit press;";
    e.Key = 0;
  });
  form.On("E_Name", TEventKind::KeyUp, [&](TFormEvent&) { order += "edit up;"; });

  int key = VirtualKey::F5, character = 0;
  EXPECT_FALSE(form.Key("E_Name", key, character));
  EXPECT_EQ(order, "form down 116;");
  order.clear();
  key = VirtualKey::LetterA;
  character = 'a';
  EXPECT_FALSE(form.Key("E_Name", key, character, ShiftShift));
  EXPECT_EQ(order, "form down 65;edit down 65;form press;edit press;");
  EXPECT_EQ(key, VirtualKey::LetterA);
  EXPECT_EQ(character, 0);
  order.clear();
  form.KeyUp("E_Name", VirtualKey::LetterA);
  EXPECT_EQ(order, "edit up;");
}

TEST(FormPresenter, TypingReplacesTheSelectionOfAnEditAndBackspaceDeletesIt) {
  TProbeForm form;
  auto& edit = form.Form().Get<TEditState>("E_Name");
  const struct {
    const char* text;
    int start, length;
    const char* typed;
    const char* expected;
    int caret;
  } cases[] = {
      {"Gate 7", 0, 4, "Cam", "Cam 7", 3},  // the selection gives way to the first character
      {"Gate 7", 5, 1, "\b", "Gate ", 5},   // Backspace deletes only the selection
      {"\xc3\xa4" "bc", 0, 2, "x", "xbc", 1},  // a two-byte character selected whole
      {"abc", 1, 0, "x", "axbc", 2},          // no selection: at the caret
  };
  for (const auto& c : cases) {
    edit.Text = c.text;
    edit.SelStart = c.start;
    edit.SelLength = c.length;
    ASSERT_TRUE(form.Type("E_Name", c.typed));
    EXPECT_EQ(edit.Text, c.expected) << c.text;
    EXPECT_EQ(edit.SelStart, c.caret) << c.text;
    EXPECT_EQ(edit.SelLength, 0) << c.text;
  }
}

TEST(FormPresenter, EveryPrintableCharacterTypedReleasesAKey) {
  TProbeForm form;
  std::vector<int> released;
  form.On("E_Name", TEventKind::KeyUp, [&](TFormEvent& e) { released.push_back(e.Key); });
  ASSERT_TRUE(form.Type("E_Name", "%\\:a\xc3\xa4"));
  EXPECT_EQ(released, (std::vector<int>{VirtualKey::Digit0 + 5, 220, 186, VirtualKey::LetterA, kOtherCharacterKey}));
  EXPECT_EQ(VirtualKeyOfCharacter(1), 0);
}

TEST(FormPresenter, TypingGoesThroughTheKeyHandlersAndKeepsTheUndoText) {
  TProbeForm form;
  auto& f = form.Form();
  auto& edit = f.Get<TEditState>("E_Name");
  int changes = 0;
  std::string released;
  form.On("E_Name", TEventKind::KeyPress, [](TFormEvent& e) {
    if (e.Key == 'x') e.Key = 0;
  });
  form.On("E_Name", TEventKind::Change, [&](TFormEvent&) { ++changes; });
  form.On("E_Name", TEventKind::KeyUp, [&](TFormEvent& e) { released += static_cast<char>(e.Key); });
  ASSERT_TRUE(form.Type("E_Name", "1x2\b3"));
  EXPECT_EQ(edit.Text, "13");
  EXPECT_EQ(edit.SelStart, 2);
  EXPECT_EQ(changes, 4);                 // 1, 2, Backspace, 3; "x" was dropped
  EXPECT_EQ(released, "1X2\b3");         // virtual keys: letters in capitals
  EXPECT_EQ(f.ActiveControl, "E_Name");  // typing focuses the field
  ASSERT_TRUE(edit.CanUndo());
  edit.Undo();
  EXPECT_EQ(edit.Text, "");  // one undo step back to before the typing

  edit.Text = "ab";
  edit.ClearUndo();
  edit.MaxLength = 3;
  edit.UpperCase = true;
  edit.SelStart = 1;
  form.Type("E_Name", "cd");
  EXPECT_EQ(edit.Text, "aCb");  // upper case at the caret, the second letter beyond the maximum
  edit.Undo();
  EXPECT_EQ(edit.Text, "ab");
  edit.Undo();
  EXPECT_EQ(edit.Text, "aCb");
}

TEST(FormPresenter, AcceleratorCharactersClickTheirButtons) {
  TProbeForm form;
  form.BeginShow(true);
  EXPECT_TRUE(form.DialogChar('a'));
  EXPECT_TRUE(form.Form().Get<TCheckBoxState>("CB_Active").Checked());
  EXPECT_FALSE(form.DialogChar('z'));
}

class TListForm : public TFormPresenter {
 public:
  TListForm() : TFormPresenter("TListForm") {
    auto& list = Form().Add<TListViewState>("LV_Items");
    list.MultiSelect = false;
    for (const char* caption : {"a", "b", "c"}) list.Add().Caption = caption;
    list.PopupMenu = "PM_Items";
    Form().Add<TPopupMenuState>("PM_Items");
    Form().Add<TMenuItemState>("MI_Edit", "PM_Items").Action = "A_Edit";
    Form().Add<TActionState>("A_Edit").Caption = "Edit";
    Form().Add<TStringGridState>("SG_Cells").SetSize(3, 3);
    Form().Add<TTimerState>("T_Refresh");
  }
};

TEST(FormPresenter, ListSelectionFollowsTheModeOfTheList) {
  TListForm form;
  auto& list = form.Form().Get<TListViewState>("LV_Items");
  std::vector<std::pair<int, bool>> events;
  form.On("LV_Items", TEventKind::SelectItem, [&](TFormEvent& e) { events.emplace_back(e.Index, e.Selected); });
  form.SelectItem("LV_Items", 0);
  form.SelectItem("LV_Items", 2);
  EXPECT_EQ(list.SelCount(), 1);
  EXPECT_EQ(list.Selected(), &list.Item(2));
  list.MultiSelect = true;
  form.SelectItem("LV_Items", 0);
  EXPECT_EQ(list.SelCount(), 2);
  EXPECT_TRUE(list.Item(0).Focused);
  EXPECT_FALSE(list.Item(2).Focused);
  EXPECT_FALSE(form.SelectItem("LV_Items", 3));
  // Selecting the third item in the single-selection list took the first out first.
  EXPECT_EQ(events, (std::vector<std::pair<int, bool>>{{0, true}, {0, false}, {2, true}, {0, true}}));
}

TEST(FormPresenter, CaptionsAreEditedInPlaceOnlyInListsThatAreNotReadOnly) {
  TListForm form;
  auto& list = form.Form().Get<TListViewState>("LV_Items");
  std::vector<std::string> edited;
  form.On("LV_Items", TEventKind::Edited, [&](TFormEvent& e) {
    edited.push_back(std::to_string(e.Index) + " " + e.Text);
    if (e.Text == "taken") e.Text = list.Item(e.Index).Caption;  // refused: the old caption stays
  });
  EXPECT_FALSE(form.EditCaption("LV_Items", 1));  // read-only
  EXPECT_FALSE(list.IsEditing());
  list.ReadOnly = false;
  EXPECT_FALSE(form.EditCaption("LV_Items", 3));
  ASSERT_TRUE(form.EditCaption("LV_Items", 1));
  EXPECT_EQ(list.Editing(), &list.Item(1));
  EXPECT_EQ(list.EditRequest(), nullptr);  // the user's editor is open already
  ASSERT_TRUE(form.EndEditCaption("LV_Items", "bee"));
  EXPECT_EQ(list.Item(1).Caption, "bee");
  EXPECT_FALSE(list.IsEditing());
  EXPECT_FALSE(form.EndEditCaption("LV_Items", "again"));  // nothing is being edited

  // The program starts the editing (the host opens its editor); a refusal keeps the caption.
  list.EditCaption(list.Item(2));
  EXPECT_EQ(list.EditRequest(), &list.Item(2));
  ASSERT_TRUE(form.EndEditCaption("LV_Items", "taken"));
  EXPECT_EQ(list.Item(2).Caption, "c");
  // Cancelled: no event, the caption stays.
  ASSERT_TRUE(form.EditCaption("LV_Items", 0));
  EXPECT_TRUE(form.CancelEditCaption("LV_Items"));
  EXPECT_FALSE(list.IsEditing());
  EXPECT_EQ(list.Item(0).Caption, "a");
  EXPECT_EQ(edited, (std::vector<std::string>{"1 bee", "2 taken"}));

  // An item deleted while it is edited ends the editing.
  list.EditCaption(list.Item(0));
  list.Delete(list.Item(0));
  EXPECT_FALSE(list.IsEditing());
  EXPECT_EQ(list.EditRequest(), nullptr);
  // A handler that deletes the edited item is no fault.
  form.On("LV_Items", TEventKind::Edited, [&](TFormEvent& e) { list.Delete(list.Item(e.Index)); });
  ASSERT_TRUE(form.EditCaption("LV_Items", 0));
  EXPECT_TRUE(form.EndEditCaption("LV_Items", "gone"));
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Item(0).Caption, "c");
}

TEST(FormPresenter, AnEditIsModifiedByTheUsersChangesOnly) {
  TProbeForm form;
  auto& edit = form.Form().Get<TEditState>("E_Name");
  edit.Text = "**********";
  EXPECT_FALSE(edit.Modified);
  form.Type("E_Name", "x");
  EXPECT_TRUE(edit.Modified);
  edit.Modified = false;
  edit.UserEdit(edit.Text, 0);  // the same text: no change
  EXPECT_FALSE(edit.Modified);
}

TEST(FormPresenter, ContextRequestsOpenThePopupMenuUnlessAHandlerTakesThem) {
  TListForm form;
  std::string log;
  form.On("PM_Items", TEventKind::Popup, [&](TFormEvent&) { log += "popup;"; });
  form.On("LV_Items", TEventKind::ContextPopup, [&](TFormEvent& e) {
    log += "context " + std::to_string(e.X) + "," + std::to_string(e.Y) + ";";
    e.Handled = e.X == 5;
  });
  EXPECT_EQ(form.ContextPopup("LV_Items", -1, -1), "PM_Items");
  EXPECT_EQ(form.ContextPopup("LV_Items", 5, 7), "");
  EXPECT_EQ(log, "context -1,-1;popup;context 5,7;");
}

TEST(FormPresenter, MenuItemsRunTheirActionWhileTheActionIsEnabled) {
  TListForm form;
  int runs = 0;
  form.On("A_Edit", TEventKind::Execute, [&](TFormEvent&) { ++runs; });
  EXPECT_TRUE(form.Click("MI_Edit"));
  form.Form().Get<TActionState>("A_Edit").Enabled = false;
  EXPECT_FALSE(form.Click("MI_Edit"));
  EXPECT_FALSE(form.Execute("A_Edit"));
  EXPECT_EQ(runs, 1);
}

TEST(FormPresenter, GridCellsMoveOnlyWhereTheHandlerAllows) {
  TListForm form;
  auto& grid = form.Form().Get<TStringGridState>("SG_Cells");
  std::string log;
  form.On("SG_Cells", TEventKind::SelectCell, [&](TFormEvent& e) { e.Allow = !(e.Col == 2 && e.Row == 2); });
  form.On("SG_Cells", TEventKind::LeaveCell,
          [&](TFormEvent& e) { log += std::to_string(e.Col) + "," + std::to_string(e.Row) + "=" + e.Text + ";"; });
  EXPECT_TRUE(form.SelectCell("SG_Cells", 2, 1));
  EXPECT_FALSE(form.SelectCell("SG_Cells", 2, 2));
  EXPECT_FALSE(form.SelectCell("SG_Cells", 0, 1));  // the fixed column
  EXPECT_FALSE(form.SelectCell("SG_Cells", 1, 3));  // outside
  EXPECT_EQ(grid.Col, 2);
  EXPECT_EQ(grid.Row, 1);
  form.LeaveCell("SG_Cells", 2, 1, "typed");
  EXPECT_EQ(grid.Cell(2, 1), "typed");
  EXPECT_EQ(log, "2,1=typed;");
}

TEST(FormPresenter, TheFocusLeavingAGridReportsItsCurrentCell) {
  TListForm form;
  auto& grid = form.Form().Get<TStringGridState>("SG_Cells");
  grid.Cell(1, 2) = "abc";
  grid.Row = 2;
  std::string exit;
  form.On("SG_Cells", TEventKind::Exit, [&](TFormEvent& e) {
    exit = std::to_string(e.Col) + "," + std::to_string(e.Row) + "=" + e.Text;
  });
  form.Focus("SG_Cells");
  form.Focus("LV_Items");
  EXPECT_EQ(exit, "1,2=abc");
}

TEST(FormPresenter, AnExitHandlerCanKeepTheFocus) {
  TProbeForm form;
  std::string log;
  form.On("E_Name", TEventKind::Exit, [&](TFormEvent&) {
    log += "exit;";
    if (form.Form().Get<TEditState>("E_Name").Text.empty()) form.Focus("E_Name");
  });
  form.On("SE_Count", TEventKind::Enter, [&](TFormEvent&) { log += "enter count;"; });
  form.Focus("E_Name");
  EXPECT_FALSE(form.Focus("SE_Count"));
  EXPECT_EQ(form.Form().ActiveControl, "E_Name");
  form.Form().Get<TEditState>("E_Name").Text = "Cam";
  EXPECT_TRUE(form.Focus("SE_Count"));
  EXPECT_EQ(form.Form().ActiveControl, "SE_Count");
  EXPECT_EQ(log, "exit;exit;enter count;");
}

TEST(FormPresenter, DisabledTimersDoNotFire) {
  TListForm form;
  int ticks = 0;
  form.On("T_Refresh", TEventKind::Timer, [&](TFormEvent&) { ++ticks; });
  EXPECT_TRUE(form.Timer("T_Refresh"));
  form.Form().Get<TTimerState>("T_Refresh").Enabled = false;
  EXPECT_FALSE(form.Timer("T_Refresh"));
  EXPECT_EQ(ticks, 1);
}

}  // namespace

namespace {

class TTreeForm : public TFormPresenter {
 public:
  TTreeForm() : TFormPresenter("TTreeForm") {
    auto& tree = Form().Add<TTreeViewState>("TV_Keys");
    TTreeNode& root = tree.Add("root");
    root.Add("c");
    root.Add("A");
    root.Add("b").Add("x");
  }
};

}  // namespace

TEST(FormPresenter, TreeNodesAreEditedInPlaceAndSorted) {
  TTreeForm form;
  auto& tree = form.Form().Get<TTreeViewState>("TV_Keys");
  TTreeNode& root = tree.Root().Child(0);
  std::vector<std::string> events;
  form.On("TV_Keys", TEventKind::Editing, [&](TFormEvent& e) {
    events.push_back("editing " + tree.Selected->Text);
    e.Allow = tree.Selected != &root;
  });
  form.On("TV_Keys", TEventKind::Edited, [&](TFormEvent& e) {
    events.push_back("edited " + tree.Editing()->Text + " " + e.Text);
    if (e.Text == "taken") e.Text = tree.Editing()->Text;
  });
  EXPECT_FALSE(form.EditNode("TV_Keys", root.Child(0)));  // read-only
  tree.ReadOnly = false;
  EXPECT_FALSE(form.EditNode("TV_Keys", root));  // refused by the handler
  EXPECT_EQ(tree.Editing(), nullptr);
  ASSERT_TRUE(form.EditNode("TV_Keys", root.Child(0)));
  EXPECT_EQ(tree.Editing(), &root.Child(0));
  EXPECT_EQ(tree.EditRequest(), nullptr);
  ASSERT_TRUE(form.EndEditNode("TV_Keys", "d"));
  EXPECT_EQ(root.Child(0).Text, "d");
  EXPECT_FALSE(form.EndEditNode("TV_Keys", "again"));
  // Started by the program: the host opens its editor; a refusal keeps the caption.
  tree.EditNode(root.Child(1));
  EXPECT_EQ(tree.EditRequest(), &root.Child(1));
  ASSERT_TRUE(form.EndEditNode("TV_Keys", "taken"));
  EXPECT_EQ(root.Child(1).Text, "A");
  ASSERT_TRUE(form.EditNode("TV_Keys", root.Child(2)));
  EXPECT_TRUE(form.CancelEditNode("TV_Keys"));
  EXPECT_EQ(tree.Editing(), nullptr);
  EXPECT_EQ(events, (std::vector<std::string>{"editing root", "editing c", "edited c d", "edited A taken",
                                              "editing b"}));

  root.Sort([](const TTreeNode& a, const TTreeNode& b) { return a.Text < b.Text; }, true);
  std::vector<std::string> order;
  for (int i = 0; i < root.Count(); ++i) order.push_back(root.Child(i).Text);
  EXPECT_EQ(order, (std::vector<std::string>{"A", "b", "d"}));
  EXPECT_EQ(root.Child(1).Child(0).Text, "x");
}

TEST(FormPresenter, TreeDragsReachTheHandlersOnlyWhenTheTreeDragsNodes) {
  TTreeForm form;
  auto& tree = form.Form().Get<TTreeViewState>("TV_Keys");
  TTreeNode& root = tree.Root().Child(0);
  std::vector<std::string> events;
  form.On("TV_Keys", TEventKind::StartDrag, [&](TFormEvent&) { events.push_back("start " + tree.Selected->Text); });
  form.On("TV_Keys", TEventKind::EndDrag, [&](TFormEvent& e) {
    events.push_back(std::string("drop ") + (tree.DropTarget ? tree.DropTarget->Text : "-") +
                     ((e.Shift & ShiftCtrl) ? " ctrl" : ""));
  });
  tree.Selected = &root.Child(0);
  EXPECT_FALSE(form.StartDrag("TV_Keys"));
  tree.DragNodes = true;
  ASSERT_TRUE(form.StartDrag("TV_Keys"));
  ASSERT_TRUE(form.DropNode("TV_Keys", &root.Child(2), ShiftCtrl));
  TTreeNode stranger;
  ASSERT_TRUE(form.DropNode("TV_Keys", &stranger));
  EXPECT_EQ(tree.DropTarget, nullptr);
  EXPECT_EQ(events, (std::vector<std::string>{"start c", "drop b ctrl", "drop -"}));
}
