// The action editor dialog over a setup built in the test: the OK rule, the
// delay controls, the rows' name look-ups and browse buttons, the entry points
// with their template ownership, Default and the module's start-up.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dialogs/common/form_registry.h"
#include "dialogs/common/scripted_dialog_services.h"
#include "server/match/match_type_table.h"
#include "server/match/named_actions.h"
#include "server/match/setup_action_lists.h"
#include "setup/actioneditor/act_aux_dlg.h"
#include "setup/actioneditor/action_editor.h"
#include "setup/actioneditor/action_picks.h"
#include "setup/actioneditor/browse_kinds.h"
#include "setup/toolkit/browse/tests/browse_test_setup.h"
#include "setupmodel/device_interfaces.h"
#include "setupmodel/resource_link.h"

namespace {

// A template of the type with one reference, as the build of OK makes them.
CMatchAction* FreshTemplate(int32_t typeId = 3) { return NewMatchTemplateOfType(typeId); }

// The dialog with a build hook: OK hands back a fresh template unless told to fail.
class TTestDialog : public TActAuxPresenter {
 public:
  // Set to true, it makes OK receive no template; a test can flip it back while the dialog is
  // still open.
  bool BuildFails = false;
  // Failed builds count too, so one failure followed by one success gives 2.
  int Builds = 0;

 protected:
  // Replaces the reading of the rows, so the result has type 3 whatever action is selected and
  // carries no values from the controls. A name or delay found on a finished template was
  // therefore put there by the code that called this.
  CMatchAction* BuildTemplate() override {
    ++Builds;
    return BuildFails ? nullptr : FreshTemplate();
  }
};

// Picks that record what they were given and answer as told.
class TRecordingPicks : public IActionEditorPicks {
 public:
  // False plays a cancelled pick: the arguments are still recorded, but the caller's variables are
  // left untouched.
  bool Answer = true;
  // What the picks received.
  uint32_t Kind = 0;
  // The -1 defaults differ from 0, which is what the dialog passes for a number row that is
  // switched off.
  int64_t Value = -1;
  int32_t Code = -1;
  int32_t SubCode = -1;
  // Tells a pick that was not made from one that was given an empty server name.
  std::string ServerName = "(not asked)";
  int32_t ServerId = -1;
  // What they give on OK.
  int64_t ChosenValue = 0;
  int32_t ChosenCode = 0;
  int32_t ChosenSubCode = 0;
  int32_t ChosenEvent = 0;
  std::string ChosenServerName;
  int32_t ChosenServerId = 0;
  // Raised before Answer is looked at, so cancelled picks count as well.
  int Calls = 0;

  // The value is both input and output, so it has to be recorded before the chosen one overwrites
  // it.
  bool PickNumber(TFormPresenter*, uint32_t kind, int64_t& value) override {
    ++Calls;
    Kind = kind;
    Value = value;
    if (Answer) value = ChosenValue;
    return Answer;
  }
  bool PickSubCode(TFormPresenter*, bool, int32_t& code, int32_t& subCode) override {
    ++Calls;
    Code = code;
    SubCode = subCode;
    if (Answer) {
      code = ChosenCode;
      subCode = ChosenSubCode;
    }
    return Answer;
  }
  // The event number is recorded in Value, the same field PickNumber uses.
  bool PickQsmEvent(TFormPresenter*, int32_t& eventId, std::string& serverName, int32_t& serverId) override {
    ++Calls;
    Value = eventId;
    ServerName = serverName;
    ServerId = serverId;
    if (Answer) {
      eventId = ChosenEvent;
      serverName = ChosenServerName;
      serverId = ChosenServerId;
    }
    return Answer;
  }
  // Declines without touching the edit; the named action test takes these picks away and runs the
  // real list instead.
  bool PickNamedAction(TFormPresenter*, TEditState&) override {
    ++Calls;
    return false;
  }
};

class ActionEditor : public ::testing::Test, public browse_test::TBrowseTestSetup {
 protected:
  // The setup is filled before the dialog is given it and created. Checks in here are EXPECT ones
  // because the ASSERT macros return from the function, which a constructor does not allow.
  ActionEditor() {
    // Video input 12 "Gate" with a PTZ head and no sensor, user 5 "anna",
    // client 6 "io" (an interface of type 10), time range 3 "Night".
    auto* io = new CTIO_SO_Client(&Model(), 100, "Rack", "", "");
    EXPECT_TRUE(Model().Users().AddUser(io, true));
    // The interface is added with the global AddInterface; the leading colons are needed because
    // the fixture has its own AddInterface, used further down, which would hide it.
    auto* tel = new CTaviTelInterface(io, 101, "Tel", "", "");
    ::AddInterface(io->Interfaces(), tel);
    // The input exists and the link is in its list before ResolveReferences runs, so that number
    // 12 can be matched to "Gate".
    AddInput(tel, 12, "Gate");
    auto* link = new TVideoInputLink(tel, 1, 12, true, true);
    tel->VideoInputLinks.AddLink(link);
    link->ResolveReferences();
    AddUser(5, "anna");
    AddInterface(6, 10, "io");
    AddTimeRange(3, "Night", 1);

    dialog.SetSetup(&Model());
    dialog.SetPicks(&picks);
    dialog.Create();
  }

  TFormState& Form() { return dialog.Form(); }
  TSpinEditState& Spin(const char* name) { return Form().Get<TSpinEditState>(name); }
  TEditState& Edit(const char* name) { return Form().Get<TEditState>(name); }
  bool OkEnabled() { return Form().Get<TButtonState>("OkButton").Enabled; }
  // Gives the position in the list as it is filled now, or -1 when the type is not in it. The
  // position is what SelectItem wants, so look it up after the list has been filled.
  int IndexOfType(int32_t typeId) {
    TListViewState& list = dialog.ActionList().ActionBox();
    for (int i = 0; i < list.Count(); ++i)
      if (TActionListModel::TypeIdOf(list.Item(i)) == typeId) return i;
    return -1;
  }
  // Shows the dialog as NewActionTemplate does and leaves it open.
  void Show(bool delayShown = false, bool namedActionsAllowed = true) {
    // The flags are set before BeginShow because showing acts on them. The null Template takes the
    // new-entry path of LoadTemplate, which keeps a selection left by an earlier showing.
    dialog.DelayShown = delayShown;
    dialog.NamedActionsAllowed = namedActionsAllowed;
    dialog.Template = nullptr;
    dialog.BeginShow(true);
  }
  // A browse row laid out as the per-type layouts do.
  TSpinEditState& BrowseRow(int n, uint32_t kind, const char* valueName, int32_t category = 1,
                            TSpinEditState* linkedNumber = nullptr, TEditState* linkedName = nullptr) {
    auto& value = Spin(valueName);
    // Button, name field and check box share the number n. The box ends up checked, so in the
    // tests the first click on it switches the row off.
    dialog.SetupBrowseRow(&dialog.BrowseButton(n), &dialog.NameField(n), kind, category, linkedNumber, &value);
    dialog.ShowRowCheckBox(dialog.CheckBox(n), 50200, 50200);
    dialog.LinkValueControl(&value, dialog.CheckBox(n), linkedName);
    return value;
  }

  // A row without a browse button holding an edit.
  TEditState& PlainRow(int n, const char* valueName) {
    // SetupBrowseRow is not called here, so the row's record keeps its old contents and only the
    // link made by LinkValueControl ties the edit to the box.
    auto& value = Edit(valueName);
    value.Visible = true;
    dialog.ShowRowCheckBox(dialog.CheckBox(n), 50200, 50200);
    dialog.LinkValueControl(&value, dialog.CheckBox(n), nullptr);
    return value;
  }

  // Members are destroyed in reverse order, so the dialog goes first, while the picks it points to
  // still exist.
  TScriptedDialogServices dialogs;
  TRecordingPicks picks;
  TTestDialog dialog;
};

TEST_F(ActionEditor, OkNeedsASelectedItemAndACaptionThatIsNotBlank) {
  Show();
  ASSERT_NE(dialog.ActionList().SelectedAction(), nullptr);
  EXPECT_FALSE(OkEnabled());
  // Three blanks must count as an empty caption, although the text has a length.
  dialog.Type("CommentField", "   ");
  EXPECT_FALSE(OkEnabled());
  dialog.Type("CommentField", "x");
  EXPECT_TRUE(OkEnabled());
  dialog.ActionList().SelectAction(nullptr);
  // The selection was changed directly on the list and not by a user event, so the button has to
  // be refreshed by hand.
  dialog.UpdateOkButton();
  EXPECT_FALSE(OkEnabled());
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST_F(ActionEditor, NamedActionTypeNeedsNamedActionsAllowed) {
  // The caption is filled and the type is selected in both rounds, which leaves the flag as the
  // one thing that can decide the button. EndShow closes the round so that the next Show starts
  // with the other flag.
  for (bool allowed : {false, true}) {
    Show(false, allowed);
    dialog.Type("CommentField", "call");
    const int index = IndexOfType(kNamedActionTypeId);
    ASSERT_GE(index, 0);
    dialog.SelectItem("ActionBox", index);
    EXPECT_EQ(OkEnabled(), allowed) << "allowed " << allowed;
    dialog.EndShow();
  }
}

TEST_F(ActionEditor, DefaultLeavesOkDisabled) {
  Show();
  dialog.Type("CommentField", "x");
  ASSERT_TRUE(OkEnabled());
  // The action stays selected; OK goes off because Default empties the caption.
  dialog.Click("Button1");
  EXPECT_FALSE(OkEnabled());
  EXPECT_EQ(Edit("CommentField").Text, "");
}

TEST_F(ActionEditor, DelayControlsFollowTheCallersFlag) {
  // The second false shows that the controls are hidden again after a showing that had them
  // visible.
  for (bool shown : {false, true, false}) {
    Show(shown);
    for (const char* name : {"DELab1", "DELab2"}) EXPECT_EQ(Form().Get<TLabelState>(name).Visible, shown) << name;
    EXPECT_EQ(Spin("DESpin").Visible, shown);
    EXPECT_EQ(Spin("DESpin").Increment, 100);
    dialog.EndShow();
  }
}

TEST_F(ActionEditor, NameLookUpsByKind) {
  struct Case {
    uint32_t kind;
    int32_t number;
    const char* name;
  };
  // Input 12 has a PTZ head but no sensor, so the same number is found under one kind and not the
  // other. Client searches both people and interfaces: 5 gives "anna" and 6 gives "io", while User
  // does not find 6. Time range 0 has a fixed name although the setup holds no such range, and -12
  // must not match 12.
  const Case cases[] = {
      {BrowseKind::VideoInput, 12, "Gate"},  {BrowseKind::PTZHead, 12, "Gate"},    {BrowseKind::VideoSensor, 12, ""},
      {BrowseKind::User, 5, "anna"},         {BrowseKind::User, 6, ""},            {BrowseKind::VSInterface, 6, "io"},
      {BrowseKind::PTZInterface, 6, ""},     {BrowseKind::Client, 6, "io"},        {BrowseKind::Client, 5, "anna"},
      {BrowseKind::TimeRange, 3, "Night"},   {BrowseKind::TimeRange, 0, "rest of time"},
      {BrowseKind::VideoOutput, 0, ""},      {BrowseKind::VideoInput, 99, ""},     {BrowseKind::VideoInput, -12, ""},
  };
  for (const Case& c : cases) {
    TSpinEditState& value = BrowseRow(1, c.kind, "VA_9_OldNumber", 1);
    ASSERT_EQ(dialog.Row(1).BrowseKind, c.kind);
    // An empty result has to be written over the old name; without this text a look-up that did
    // nothing would pass the cases that expect "".
    dialog.NameField(1).Text = "stale";
    // Four backspaces are more than the longest number left by the case before, so the new one
    // starts from an empty field.
    dialog.Type("VA_9_OldNumber", "\b\b\b\b" + std::to_string(c.number));
    EXPECT_EQ(value.Text, std::to_string(c.number));
    EXPECT_EQ(dialog.NameField(1).Text, c.name) << "kind " << c.kind << " number " << c.number;
  }
}

TEST_F(ActionEditor, UserIdsAreWidenedWithTheirSign) {
  // -2 stands for the id -2, not for 0xFFFFFFFE.
  AddUser(0xFFFFFFFEll, "high");
  BrowseRow(1, BrowseKind::Client, "VA_9_OldNumber");
  dialog.Type("VA_9_OldNumber", "\b-2");
  // Widened without its sign, -2 would become 4294967294 and the field would show "high".
  EXPECT_EQ(dialog.NameField(1).Text, "");
  dialog.Type("VA_9_OldNumber", "\b\b5");
  EXPECT_EQ(dialog.NameField(1).Text, "anna");
}

TEST_F(ActionEditor, ANumberThatNamesNothingEmptiesTheLinkedNameEdit) {
  // Row 1 a video input whose name row 2 mirrors it.
  TEditState& mirror = PlainRow(2, "VA_75_TimerName");
  TSpinEditState& value = BrowseRow(1, BrowseKind::VideoInput, "VA_9_OldNumber", 1, nullptr, &mirror);
  dialog.Type("VA_9_OldNumber", "\b12");
  EXPECT_EQ(mirror.Text, "Gate");
  // The 3 is appended to 12 and gives 123, which no input has, so both the row's own name and the
  // linked edit are emptied.
  dialog.Type("VA_9_OldNumber", "3");
  EXPECT_EQ(value.Text, "123");
  EXPECT_EQ(dialog.NameField(1).Text, "");
  EXPECT_EQ(mirror.Text, "");
  // 0 leaves the mirror as it is.
  auto enter = [&](int32_t number) {
    // SetValue changes the text without running the change handler, so the handler is called here
    // as the control would do it.
    value.SetValue(number);
    dialog.CSpinEditChange(value);
  };
  // 12 fills the mirror again, so that the following 0 has a text it could wrongly erase.
  enter(12);
  enter(0);
  EXPECT_EQ(mirror.Text, "Gate");
  // An unchecked mirror row is not written.
  dialog.Click("CB_2");
  // 99 names no input and would have emptied the mirror had row 2 still been checked.
  enter(99);
  EXPECT_EQ(mirror.Text, "Gate");
}

TEST_F(ActionEditor, SpinTextThatIsNoIntegerCountsAsZero) {
  // The whole text must be a 32-bit integer: "12x" does not count as 12, and 99999999999 does not
  // fit and is not clipped to the largest value.
  for (const char* text : {"abc", "", "12x", "99999999999", "-"}) {
    TSpinEditState spin("s");
    spin.Text = text;
    EXPECT_EQ(TActAuxPresenter::SpinNumber(spin), 0) << text;
  }
  TSpinEditState spin("s");
  // The lowest value still fits, so it must come back unchanged and not fall under the zero rule.
  spin.Text = "-2147483648";
  EXPECT_EQ(TActAuxPresenter::SpinNumber(spin), INT32_MIN);
  // A time range makes the zero visible, because 0 has a name of its own there: "abc" is read as 0
  // and shows "rest of time".
  BrowseRow(1, BrowseKind::TimeRange, "VA_9_OldNumber");
  Spin("VA_9_OldNumber").Text = "abc";
  dialog.CSpinEditChange(Spin("VA_9_OldNumber"));
  EXPECT_EQ(dialog.NameField(1).Text, "rest of time");
}

TEST_F(ActionEditor, CheckBoxEnablesItsRow) {
  BrowseRow(1, BrowseKind::VideoInput, "VA_9_OldNumber");
  dialog.Click("CB_1");
  EXPECT_FALSE(Spin("VA_9_OldNumber").Enabled);
  EXPECT_FALSE(dialog.BrowseButton(1).Enabled);
  EXPECT_FALSE(dialog.NameField(1).Enabled);
  // A plain row: its value control follows its box, the record stays as it was.
  TParamRow before = dialog.Row(2);
  TEditState& plain = PlainRow(2, "VA_61_ErrorText");
  dialog.Click("CB_2");
  EXPECT_FALSE(plain.Enabled);
  EXPECT_EQ(dialog.Row(2).ValueControl, before.ValueControl);
  EXPECT_EQ(dialog.Row(2).BrowseKind, before.BrowseKind);
  dialog.Click("CB_2");
  EXPECT_TRUE(plain.Enabled);
}

TEST_F(ActionEditor, SubCodePickTakesTheCodeOfACheckedCodeRow) {
  TSpinEditState& code = BrowseRow(2, BrowseKind::ErrorCode, "VA_61_ErrorCode");
  // The code spin is passed as the linked number, which is how the sub code row finds the code it
  // belongs to.
  TSpinEditState& sub = BrowseRow(3, BrowseKind::ErrorSubCode, "VA_61_ErrorSubCode", 1, &code);
  code.SetValue(5);
  dialog.Click("CB_2");  // the code row unchecked
  dialog.Type("VA_61_ErrorSubCode", "\b4");
  EXPECT_EQ(dialog.NameField(3).Text, "");
  picks.ChosenCode = 7;
  picks.ChosenSubCode = 3;
  dialog.Click("BT_3");
  // The code control holds 5, but its row is unchecked, so the pick is given 0.
  EXPECT_EQ(picks.Code, 0);
  EXPECT_EQ(picks.SubCode, 4);
  EXPECT_EQ(sub.Text, "3");
  EXPECT_EQ(code.Text, "5");  // not used, not written

  dialog.Click("CB_2");  // checked again
  picks.ChosenCode = 7;
  picks.ChosenSubCode = 3;
  // Moves the sub code away from 3, so that finding 3 again proves the second pick wrote it.
  sub.SetValue(1);
  // With the code row checked the link works both ways: 5 goes into the pick and the chosen 7
  // comes back into the control.
  dialog.Click("BT_3");
  EXPECT_EQ(picks.Code, 5);
  EXPECT_EQ(picks.SubCode, 1);
  EXPECT_EQ(sub.Text, "3");
  EXPECT_EQ(code.Text, "7");
}

TEST_F(ActionEditor, QsmEventPickUsesTheServerNameRowWhenTheNumberRowIsNotGiven) {
  TEditState& serverName = PlainRow(2, "VA_411_QsmServerName");
  // This row ties the server number to the name edit, and the event row below is tied to the
  // server number.
  TSpinEditState& server = BrowseRow(1, BrowseKind::QsmServer, "VA_411_QsmServerID", 1, nullptr, &serverName);
  TSpinEditState& event = BrowseRow(3, BrowseKind::QsmEvent, "VA_411_QsmEventRef", 1, &server);
  server.SetValue(4);
  dialog.Click("CB_1");  // the server number row unchecked
  serverName.Text = "Q1";
  picks.ChosenEvent = 9;
  picks.ChosenServerName = "Q2";
  picks.ChosenServerId = 8;
  dialog.Click("BT_3");
  EXPECT_EQ(picks.ServerName, "Q1");
  // The number row is off, so its 4 is passed as 0 and the name alone identifies the server. The
  // chosen name is written back, while the number control keeps its 4.
  EXPECT_EQ(picks.ServerId, 0);
  EXPECT_EQ(event.Text, "9");
  EXPECT_EQ(serverName.Text, "Q2");
  EXPECT_EQ(server.Text, "4");

  dialog.Click("CB_1");  // given: the number takes the chosen server
  dialog.Click("BT_3");
  EXPECT_EQ(picks.ServerId, 4);
  EXPECT_EQ(server.Text, "8");
}

TEST_F(ActionEditor, WidePicksKeepTheLowBitsAndCancelChangesNothing) {
  TSpinEditState& value = BrowseRow(1, BrowseKind::User, "VA_9_OldNumber");
  dialog.Type("VA_9_OldNumber", "\b5");
  // Only the low 32 bits fit the spin control: 0x700000006 is cut to 6.
  picks.ChosenValue = 0x700000006ll;
  dialog.Click("BT_1");
  EXPECT_EQ(picks.Kind, BrowseKind::User);
  EXPECT_EQ(picks.Value, 5);
  EXPECT_EQ(value.Text, "6");
  EXPECT_EQ(dialog.NameField(1).Text, "");  // 6 is no person

  // The chosen value is still set, so an unchanged control shows that the dialog respected the
  // answer.
  picks.Answer = false;
  dialog.Click("BT_1");
  EXPECT_EQ(value.Text, "6");
  EXPECT_EQ(dialog.NameField(1).Text, "");
  // Clicking a button of one of these kinds opens no pick. The call counter shows this even though
  // Answer is false by now, since cancelled picks are counted too.
  for (uint32_t kind : {0u, 9u, 31u}) {
    BrowseRow(1, kind, "VA_9_OldNumber");
    const int calls = picks.Calls;
    dialog.Click("BT_1");
    EXPECT_EQ(picks.Calls, calls) << kind;
  }
}

TEST_F(ActionEditor, NamedActionPickPreselectsWithoutRegardToCase) {
  // A cast to a reference throws when the type does not fit, so a setup with another kind of lists
  // ends the test here.
  auto& actions = dynamic_cast<CMatchSetupActionLists&>(Model().ActionLists()).NamedActions();
  actions.Add(new TNamedAction("alarm on", nullptr));
  actions.Add(new TNamedAction("open gate", nullptr));
  dialog.SetPicks(nullptr);  // the setup program's browse functions
  TEditState& name = Edit("VA_77_ActionName");
  dialog.SetupBrowseRow(&dialog.BrowseButton(1), &dialog.NameField(1), BrowseKind::NamedAction, 1, nullptr, &name);
  dialog.ShowRowCheckBox(dialog.CheckBox(1), 50200, 50200);
  dialog.LinkValueControl(&name, dialog.CheckBox(1), nullptr);
  // The value control already holds the name, so the row needs no separate name field.
  EXPECT_FALSE(dialog.NameField(1).Visible);
  // The match is the second action added, so a list that simply selected its first entry would
  // fail.
  name.Text = "OPEN GATE";
  dialogs.ExpectModal("TDlgBrowseList", [](TFormPresenter& form) {
    auto& list = form.Form().Get<TListViewState>("ListView");
    ASSERT_NE(list.Selected(), nullptr);
    EXPECT_EQ(list.Selected()->Caption, "open gate");
    form.Click("BT_Ok");
  });
  dialog.Click("BT_1");
  // OK writes the name as the setup spells it, replacing the capitals that were typed.
  EXPECT_EQ(name.Text, "open gate");
  dialogs.ExpectModal("TDlgBrowseList", ModalResult::Cancel);
  dialog.Click("BT_1");
  EXPECT_EQ(name.Text, "open gate");
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST_F(ActionEditor, SetupBrowseRowRefinesTheKindByCategory) {
  struct Case {
    uint32_t kind;
    int32_t category;
    uint32_t final;
  };
  // Each entry is the kind asked for, the category and the kind stored. Kind 1 becomes 2, 3 or 30
  // in categories 3, 8 and 12; kind 13 becomes 14 in 8 and 15 in 3, while 12 changes in 8 but not
  // in 3. Kind 2 stays 2 even in category 8.
  const Case cases[] = {{1, 3, 2},  {1, 8, 3},   {1, 12, 30}, {1, 1, 1},   {13, 8, 14},
                        {13, 3, 15}, {12, 8, 14}, {12, 3, 12}, {13, 12, 13}, {2, 8, 2}};
  for (const Case& c : cases) {
    BrowseRow(1, c.kind, "VA_9_OldNumber", c.category);
    EXPECT_EQ(dialog.Row(1).BrowseKind, c.final) << c.kind << " in " << c.category;
    EXPECT_EQ(dialog.Row(1).ValueControl, &Spin("VA_9_OldNumber"));
  }
  // The hint follows the refined kind: 12 in category 8 is stored as 14, and the text is that of
  // 14.
  BrowseRow(1, 12, "VA_9_OldNumber", 8);
  EXPECT_EQ(dialog.BrowseButton(1).Hint, "Select VS interface...");
  BrowseRow(1, 31, "VA_9_OldNumber");
  EXPECT_EQ(dialog.BrowseButton(1).Hint, "");
  EXPECT_EQ(BrowseKindHint(30), "Select illuminator...");
  EXPECT_EQ(BrowseKindHint(18), "Select right profile...");
  // A row without a name field or value control is left alone.
  dialog.SetupBrowseRow(&dialog.BrowseButton(2), nullptr, 1, 1, nullptr, &Spin("VA_9_OldNumber"));
  // Row 2 is used because row 1 already has a value control from the cases above; here a null
  // proves that nothing was recorded.
  EXPECT_EQ(dialog.Row(2).ValueControl, nullptr);
}

TEST_F(ActionEditor, EditWithCancelKeepsTheCallersTemplate) {
  CMatchAction* mine = FreshTemplate(5);
  // A new template starts with one reference, which belongs to the slot. The second belongs to the
  // test and lets it look at the object whatever the call does with the slot.
  mine->AddRef();
  CMatchAction* slot = mine;
  dialogs.ExpectModal(TActAuxPresenter::kFormName, ModalResult::Cancel);
  EXPECT_FALSE(EditActionTemplate(slot, false, true));
  EXPECT_EQ(slot, mine);
  // Neither reference was given up on Cancel, so both have to be released below.
  EXPECT_EQ(mine->RefCount(), 2);
  EXPECT_EQ(dialogs.Problems(), "");
  mine->Release();
  mine->Release();
}

TEST_F(ActionEditor, EditWithOkSwapsTheTemplate) {
  CMatchAction* mine = FreshTemplate(5);
  mine->AddRef();
  CMatchAction* slot = mine;
  dialogs.ExpectModal(TActAuxPresenter::kFormName, [](TFormPresenter& form) {
    form.Type("CommentField", "gate open");
    form.Click("OkButton");
  });
  EXPECT_TRUE(EditActionTemplate(slot, true, true));
  // The test's own reference keeps the old object alive, so its address cannot have been reused
  // and different pointers really mean different templates.
  ASSERT_NE(slot, mine);
  // The slot's reference to the old template was released, from 2 to 1, and the new one arrives
  // with a single reference that the caller must release.
  EXPECT_EQ(mine->RefCount(), 1);
  EXPECT_EQ(slot->RefCount(), 1);
  EXPECT_EQ(slot->GetName(), "gate open");
  EXPECT_EQ(dialogs.Problems(), "");
  slot->Release();
  mine->Release();
}

TEST_F(ActionEditor, OkWithoutTemplateReportsAndStaysOpen) {
  // The entry point works on the fixture's dialog, which is why this flag and the build counter
  // apply to the call below.
  dialog.BuildFails = true;
  // An empty slot is allowed and asks for a new template.
  CMatchAction* slot = nullptr;
  dialogs.ExpectModal(TActAuxPresenter::kFormName, [this](TFormPresenter& form) {
    form.Type("CommentField", "x");
    form.Click("OkButton");
    // After the failed build the dialog has no result and stays open, so the second click can
    // succeed within the same showing.
    EXPECT_EQ(form.ModalResult(), ModalResult::None);
    EXPECT_TRUE(form.IsShowing());
    dialog.BuildFails = false;
    form.Click("OkButton");
  });
  // Announced before the call, because the message appears while the modal dialog is running.
  dialogs.ExpectMessage("", "The action could not be created.", ModalResult::Ok);
  EXPECT_TRUE(EditActionTemplate(slot, false, true));
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(dialog.Builds, 2);
  slot->Release();
}

TEST_F(ActionEditor, NewEntriesStartFromTheFirstActionThenKeepTheLastOne) {
  dialogs.ExpectModal(TActAuxPresenter::kFormName, [this](TFormPresenter& form) {
    TListItem* item = dialog.ActionList().SelectedAction();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Caption, "AckAlarmByInstance");
    EXPECT_EQ(Edit("CommentField").Text, "");
    EXPECT_EQ(Spin("DESpin").Text, "0");
    // The type is chosen before the values are set, so its layout is already in place when they
    // are entered.
    form.SelectItem("ActionBox", IndexOfType(61));
    Spin("VA_61_ErrorCode").SetValue(42);  // no layout shows it yet
    form.Type("CommentField", "error");
    form.Type("DESpin", "\b300");
    form.Click("Button2");
  });
  // Button2 closes the dialog without a template, but the selection and the entered values stay in
  // the controls.
  EXPECT_EQ(NewActionTemplate(true, true), nullptr);
  dialogs.ExpectModal(TActAuxPresenter::kFormName, [this](TFormPresenter& form) {
    TListItem* item = dialog.ActionList().SelectedAction();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(TActionListModel::TypeIdOf(*item), 61);
    // LoadTemplate returns early when an action is still selected and so leaves the values of the
    // abandoned entry alone.
    EXPECT_EQ(Spin("VA_61_ErrorCode").Text, "42");
    EXPECT_EQ(Edit("CommentField").Text, "error");
    EXPECT_EQ(Spin("DESpin").Text, "300");
    form.Click("OkButton");
  });
  CMatchAction* made = NewActionTemplate(true, true);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->RefCount(), 1);
  EXPECT_EQ(made->GetName(), "error");
  // The build hook sets neither name nor delay, so both were copied from the controls after the
  // build.
  EXPECT_EQ(made->GetDelay(), 300);
  EXPECT_EQ(dialogs.Problems(), "");
  made->Release();
}

TEST_F(ActionEditor, DefaultResetsEveryValueControlAndTheRows) {
  // Before the first showing the date and time pickers hold a fixed moment, which differs from the
  // test clock's, so the later change can be seen.
  for (const TValueCell& cell : dialog.Cells())
    if (cell.Info->Kind == TValueKind::Date || cell.Info->Kind == TValueKind::Time) {
      auto& picker = static_cast<TDateTimePickerState&>(*cell.Control);
      EXPECT_EQ(picker.Date, (TDateValue{2001, 1, 1})) << cell.Info->Name;
      EXPECT_EQ(picker.Time, (TTimeValue{12, 0, 0, 0})) << cell.Info->Name;
    }
  int reads = 0;
  // A fixed moment replaces the current time, so the expected values do not depend on when the
  // test runs, and the counter shows how often it was asked for.
  dialog.SetClock([&reads] {
    ++reads;
    return TPickerMoment{TDateValue{2026, 12, 30}, TTimeValue{3, 4, 5, 0}};
  });
  Show();
  // Values of other types changed, combos moved, rows unchecked.
  Spin("VA_61_ErrorCode").SetValue(9);
  Edit("VA_61_ErrorText").Text = "disk";
  Form().Get<TComboBoxState>("VA_9_ResourceType").Select(3);
  Form().Get<TComboBoxState>("VA_613_MeasureTime").Select(4);
  Form().Get<TComboBoxState>("VA_343_FirstTime").Select(1);
  BrowseRow(1, BrowseKind::VideoInput, "VA_9_OldNumber");
  dialog.Type("VA_9_OldNumber", "\b12");
  dialog.Click("CB_1");
  // Changed without a click, so no handler runs and Default has to restore the box itself.
  dialog.CheckBox(7).SetChecked(false);
  Spin("DESpin").SetValue(500);
  dialog.Type("CommentField", "x");

  dialog.Click("Button1");
  int combos = 0;
  for (const TValueCell& cell : dialog.Cells()) {
    const std::string name = cell.Info->Name;
    switch (cell.Info->Kind) {
      case TValueKind::Spin: EXPECT_EQ(static_cast<TSpinEditState&>(*cell.Control).Text, "0") << name; break;
      case TValueKind::Edit: EXPECT_EQ(static_cast<TEditState&>(*cell.Control).Text, "") << name; break;
      case TValueKind::Combo: {
        auto& combo = static_cast<TComboBoxState&>(*cell.Control);
        ++combos;
        EXPECT_EQ(combo.ItemIndex, 0) << name;
        // Index 0 alone would not show that the text was refreshed too. A True/False combo starts
        // with "True", two others have first items of their own, and the rest begin with an empty
        // item.
        const char* first = cell.Info->Items == TValueItems::TrueFalse ? "True" : "";
        if (name == "VA_9_ResourceType") first = "Digital input";
        if (name == "VA_613_MeasureTime") first = "A";
        EXPECT_EQ(combo.Text, first) << name;
        break;
      }
      // Covers the date and time kinds. Both parts of the moment are set in either picker,
      // whichever one it displays.
      default: {
        auto& picker = static_cast<TDateTimePickerState&>(*cell.Control);
        EXPECT_EQ(picker.Date, (TDateValue{2026, 12, 30})) << name;
        EXPECT_EQ(picker.Time, (TTimeValue{3, 4, 5, 0})) << name;
      }
    }
  }
  EXPECT_EQ(combos, 36);
  // One read for each of the ten pickers; showing the dialog added none.
  EXPECT_EQ(reads, 10);
  for (int n = 1; n <= kParamRowCount; ++n) EXPECT_TRUE(dialog.CheckBox(n).Checked()) << n;
  EXPECT_TRUE(Spin("VA_9_OldNumber").Enabled);
  EXPECT_TRUE(dialog.BrowseButton(1).Enabled);
  EXPECT_TRUE(dialog.NameField(1).Enabled);
  // The number went back to 0, so "Gate" must not remain beside it.
  EXPECT_EQ(dialog.NameField(1).Text, "");
  EXPECT_EQ(Spin("DESpin").Text, "0");
  EXPECT_EQ(Edit("CommentField").Text, "");
  ASSERT_NE(dialog.ActionList().SelectedAction(), nullptr);  // the selection stays
}

TEST_F(ActionEditor, FormCarriesTheGeneratedValueControls) {
  std::map<TControlKind, int> kinds;
  for (const TValueCell& cell : dialog.Cells()) {
    ++kinds[cell.Control->Kind];
    EXPECT_EQ(cell.Control->Parent, "GBPar");
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(cell.Control->Name.rfind("VA_", 0), 0u);
    EXPECT_FALSE(cell.Control->Visible) << cell.Control->Name;  // HideAllRows at creation
  }
  // The four counts below add up to this: 404 + 132 + 36 + 10 = 582, so no cell has another
  // control kind.
  EXPECT_EQ(dialog.Cells().size(), 582u);
  EXPECT_EQ(kinds[TControlKind::SpinEdit], 404);
  EXPECT_EQ(kinds[TControlKind::Edit], 132);
  EXPECT_EQ(kinds[TControlKind::ComboBox], 36);
  EXPECT_EQ(kinds[TControlKind::DateTimePicker], 10);
  auto& spin = Spin("VA_61_ErrorCode");
  // Both ends of the 32-bit range must be shown in full, without a narrower limit of the control.
  spin.SetValue(INT32_MIN);
  EXPECT_EQ(spin.Text, "-2147483648");
  spin.SetValue(INT32_MAX);
  EXPECT_EQ(spin.Text, "2147483647");
  // One date and time value is split over two pickers, each with its own mode.
  EXPECT_EQ(Form().Get<TDateTimePickerState>("VA_72_DateAndTime_T").Mode, TPickerKind::Time);
  EXPECT_EQ(Form().Get<TDateTimePickerState>("VA_72_DateAndTime_D").Mode, TPickerKind::Date);
  // The category combo holds the fifteen fixed items, the first one chosen on showing.
  EXPECT_EQ(dialog.ActionList().Category().Items.size(), 15u);
  Show();
  EXPECT_EQ(dialog.ActionList().Category().Text, "All Halcyra actions");
  // The first category shows the whole table, so this equals kSystemActionTypeCount.
  EXPECT_EQ(dialog.ActionList().ActionBox().Count(), 258);
}

TEST_F(ActionEditor, SelectingAnotherTypeHidesTheRowsAndRefreshesTheirNames) {
  Show();
  BrowseRow(1, BrowseKind::VideoInput, "VA_9_OldNumber");
  Spin("VA_9_OldNumber").SetValue(12);
  dialog.NameField(1).Text = "";
  // Set before the type is chosen and without a change event, so the name expected at the end can
  // come only from the look-up made by the selection.
  Spin("VA_61_ClientID").SetValue(5);
  dialog.SelectItem("ActionBox", IndexOfType(61));
  EXPECT_FALSE(Spin("VA_9_OldNumber").Visible);
  EXPECT_TRUE(dialog.CheckBox(1).Visible);
  // Row 1 is the client row of the new type, its name looked up again.
  EXPECT_EQ(dialog.Row(1).ValueControl, &Spin("VA_61_ClientID"));
  EXPECT_EQ(dialog.NameField(1).Text, "anna");
}

// Parts that record their making and freeing.
std::vector<std::string> g_partLog;
// Logs "+name" when made and "-name" when freed, which puts the lifetimes of the parts into one
// ordered list.
class TLoggedPart : public IActionEditorModulePart {
 public:
  explicit TLoggedPart(std::string name) : m_name(std::move(name)) { g_partLog.push_back("+" + m_name); }
  ~TLoggedPart() override { g_partLog.push_back("-" + m_name); }

 private:
  std::string m_name;
};

TEST(ActionEditorModule, StartUpIsCountedAndShutdownFreesInReverse) {
  // The position in this array is cast to TModulePart below, so the order has to follow that
  // enumeration.
  const char* names[] = {"MrvClasses", "MrvActions", "MrvEnums", "PlxClasses", "PlxActions", "PlxEnums"};
  for (int i = 0; i < kModulePartCount; ++i)
    SetModulePartBuilder(static_cast<TModulePart>(i), [name = std::string(names[i])] {
      return std::make_unique<TLoggedPart>(name);
    });
  g_partLog.clear();
  // A shutdown with nothing started must not push the count below zero, or the start-up that
  // follows would be cancelled out.
  ActionEditorShutdown();  // without a start-up: nothing
  ActionEditorStartup();
  MirraneAlias() = "m";
  // The second start-up only raises the count to 2; the shutdown after it brings it back to 1, so
  // the parts and the alias stay.
  ActionEditorStartup();
  ActionEditorShutdown();
  // Each part was made once and none was freed, despite two start-ups and one shutdown.
  EXPECT_EQ(g_partLog, (std::vector<std::string>{"+MrvClasses", "+MrvActions", "+MrvEnums", "+PlxClasses",
                                                 "+PlxActions", "+PlxEnums"}));
  EXPECT_NE(ModulePart(TModulePart::PlavikEnumValues), nullptr);
  EXPECT_EQ(MirraneAlias(), "m");
  g_partLog.clear();
  // The count reaches zero here. The parts go in the reverse of the order they were made in, and
  // the aliases are emptied with them.
  ActionEditorShutdown();
  EXPECT_EQ(g_partLog, (std::vector<std::string>{"-PlxEnums", "-PlxActions", "-PlxClasses", "-MrvEnums",
                                                 "-MrvActions", "-MrvClasses"}));
  EXPECT_EQ(ModulePart(TModulePart::MirraneClasses), nullptr);
  EXPECT_EQ(MirraneAlias(), "");
  // The builders are shared by the whole program, so they are taken out again and later tests do
  // not get logging parts.
  for (int i = 0; i < kModulePartCount; ++i) SetModulePartBuilder(static_cast<TModulePart>(i), nullptr);
}

TEST(ActionEditorModule, RegisteredFormIsTheEntryPointsDialog) {
  TFormRegistry registry;
  RegisterActionEditorForms(registry);
  // Registering only announces the form; it has to be created before Find can return it.
  registry.CreateAll();
  TFormPresenter* form = registry.Find(TActAuxPresenter::kFormName);
  ASSERT_NE(form, nullptr);
  // The same object and not merely the same type: the entry points and the registry must share one
  // dialog and its state.
  EXPECT_EQ(&ActionEditorForm(), form);
  EXPECT_EQ(form->Form().Caption, "Action settings...");
}

}  // namespace
