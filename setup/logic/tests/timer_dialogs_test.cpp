// The system timer list and settings over a current setup: the proposal of a
// new timer, the coupling of the two tick times, the two actions through a
// kind change, the columns, several timers at once, Cancel after a new
// action, the order of the OK checks, the writes by kind and the removal.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "server/match/setup_templates.h"
#include "setup/logic/condition_editing_dialog.h"
#include "setup/logic/event_relation_list_dialog.h"
#include "setup/logic/simultaneity_condition_dialog.h"
#include "setup/logic/tests/match_lists_fixture.h"
#include "setup/logic/timer_config_dialog.h"
#include "setup/logic/timer_list_dialog.h"
#include "setup/toolkit/current_setup.h"
#include "setup/toolkit/message_dialogs.h"
#include "setup/toolkit/taviset_string.h"
#include "setupmodel/server_setup.h"
#include "setupmodel/timers.h"

namespace {

// Checks the timer list and the timer settings dialog against the timers in the current setup.
// Most tests add timers, select rows, queue a script for the settings dialog and click Add or Edit
// in the list, which runs the script; the timers and the refilled rows are compared afterwards.
// The tick test opens the settings dialog directly to press single keys and arrows. A thread
// through the tests is the mapping between the dialog's two actions and the timer's two slots,
// which swaps with the kind of timer.
constexpr char kList[] = "ST_LV_TimerList";
constexpr char kType[] = "ST_RG_Type";
constexpr char kPeriod[] = "ST_SE_Period";
constexpr char kEmbedded[] = "ST_SE_EmbeddedTime";
constexpr char kOnStart[] = "ST_CB_ActionMain_OnStart";

class TimerDialogs : public match_lists_test::TMatchListsTest {
 protected:
  TimerDialogs() {
    // The dialogs get a function that yields the setup when they call it. It captures this
    // fixture, so it must not be called after the fixture is gone.
    TSetupSource setup = [this] { return &Model(); };
    forms.Register(kTimerConfigDialogName, [setup] { return std::make_unique<TTimerConfigDlg>(setup); });
    forms.Register(kTimerListDialogName, [this, setup] { return std::make_unique<TTimerListDlg>(forms, setup); });
    // Creation comes after both registrations because List() and the settings lookups need the
    // finished forms.
    forms.CreateAll({});
    List().BeginShow(true);
  }
  // Ends the showing while the forms and the setup of the base fixture still exist, since a
  // derived destructor runs before those of its bases.
  ~TimerDialogs() override { List().EndShow(); }

  TTimerListDlg& List() { return Form<TTimerListDlg>(kTimerListDialogName); }
  TListViewState& Rows() { return List().Form().Get<TListViewState>(kList); }

  // A timer; slot actions captioned as given (empty: none).
  CSystemTimer* AddTimer(int32_t id, const std::string& name, bool oneTime, bool aperiodic, const std::string& slot1 = "",
                         const std::string& slot2 = "") {
    auto* timer = new CSystemTimer(&Model().ServerInterface(), id, name, "about " + name, true);
    timer->OneTime = oneTime;
    timer->Aperiodic = aperiodic;
    // Every timer made here starts with 4000 and 1500, two values that differ from the dialog's
    // proposal of 1000, so a test can tell kept times from written ones.
    timer->Period = 4000;
    timer->HalfTime = 1500;
    // An empty caption leaves the slot unset instead of filling it with an action without a name.
    // Slot 1 is the start action, slot 2 the second action.
    if (!slot1.empty()) timer->SetStartAction(std::make_unique<CSetupMatchTemplate>(Template(slot1)));
    if (!slot2.empty()) timer->SetSecondAction(std::make_unique<CSetupMatchTemplate>(Template(slot2)));
    EXPECT_TRUE(Model().SystemTimers().Add(timer));
    return timer;
  }
  static std::string Slot(const TMatchTemplate* slot) {
    // A slot without a match action gives an empty text, so comparing with "" covers an empty slot
    // and tests that must see a null pointer ask the timer itself.
    const CMatchAction* action = MatchActionOf(slot);
    return action != nullptr ? action->GetName() : std::string();
  }
  void SelectRows(const std::vector<int>& rows) {
    // Timers are added to the model directly, so the rows are filled before they are selected by
    // position, and an earlier selection is cleared.
    List().FillList();
    Rows().SelectOnly(nullptr);
    for (int row : rows) List().SelectItem(kList, row);
  }
  void ExpectInfo(uint32_t text) { dialogs.ExpectMessage(TaviSetString(10950), TaviSetString(text), ModalResult::Ok); }
  // The settings dialog's next showing runs script.
  void ExpectSettings(std::function<void(TFormPresenter&)> script) {
    dialogs.ExpectModal(kTimerConfigDialogName, std::move(script));
  }
  static TSpinEditState& Spin(TFormPresenter& f, const char* name) { return f.Form().Get<TSpinEditState>(name); }
};

TEST_F(TimerDialogs, NewTimerProposesOnceWithEqualTicksAndNoOnStart) {
  // The first pass stores New Timer, so the second finds that name taken and must propose it with
  // (1).
  for (const char* expected : {"New Timer", "New Timer(1)"}) {
    ExpectSettings([&](TFormPresenter& f) {
      const TFormState& form = f.Form();
      EXPECT_EQ(form.Get<TEditState>("ST_E_Name").Text, expected);
      EXPECT_EQ(form.Get<TEditState>("ST_E_Description").Text, expected);
      EXPECT_FALSE(form.Get<TEditState>("ST_E_Name").ReadOnly);
      EXPECT_EQ(form.Get<TRadioGroupState>(kType).ItemIndex, TTimerConfigDlg::Once);
      EXPECT_EQ(Spin(f, kPeriod).Value, 1000);
      EXPECT_EQ(Spin(f, kEmbedded).Value, 1000);
      // A timer that runs once has no embedded tick and no use for the on-start option, so both
      // controls are locked although the tick field shows a value.
      EXPECT_FALSE(form.Control(kEmbedded).Enabled);
      EXPECT_FALSE(form.Control(kOnStart).Enabled);
      EXPECT_FALSE(form.Get<TCheckBoxState>(kOnStart).Checked());
      EXPECT_EQ(form.Get<TLabelState>("ST_L_Action1").Caption, "On start:");
      EXPECT_EQ(form.Get<TButtonState>("ST_BT_Action1_New").Caption, "New ...");
      EXPECT_TRUE(form.Control("ST_BT_Action1_New").Enabled);
      EXPECT_TRUE(form.Control("ST_BT_Action2_New").Enabled);
      // Nothing is held for action 1 yet, so there is nothing to remove and the other button reads
      // New instead of Edit.
      EXPECT_FALSE(form.Control("ST_BT_Action1_Remove").Enabled);
      f.Click("ST_BT_Ok");
    });
    List().Click("ST_BT_Add");
  }
  ASSERT_EQ(Rows().Count(), 2);
  EXPECT_EQ(Rows().Item(1).Caption, "2");
  // The id is the caption, so the subitems begin with the name. The last three are the main tick
  // action, the on-start mark and the auxiliary action, all blank for this timer.
  EXPECT_EQ(Rows().Item(1).SubItems, (std::vector<std::string>{"New Timer(1)", "New Timer(1)", "Once", "1000", "", "", ""}));
  EXPECT_TRUE(Rows().Item(1).Selected);
  const auto* made = static_cast<const CSystemTimer*>(Model().SystemTimers().FindByGlobalID(1));
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->OneTime);
  EXPECT_FALSE(made->FirstTick);
}

TEST_F(TimerDialogs, TheTickTimesPushEachOtherOnlyOneWay) {
  TTimerConfigDlg& dialog = Form<TTimerConfigDlg>(kTimerConfigDialogName);
  // The dialog is opened without the list here, so the preparation that the Add button would
  // trigger has to be done first.
  dialog.PrepareAdd();
  dialog.BeginShow(true);
  // This is the kind that opens the embedded tick for input; the coupling of the two times can
  // only be tried with it.
  dialog.ChooseItem(kType, TTimerConfigDlg::PeriodicalEmbedded);
  ASSERT_TRUE(dialog.Form().Control(kEmbedded).Enabled);
  // The period's down arrow lowers the embedded tick with it.
  Spin(dialog, kPeriod).SetValue(600);
  // SetValue placed 600 without moving the embedded tick from 1000. The arrow takes the period to
  // 500, and the embedded tick must follow down to 500 because it may not be longer.
  ASSERT_TRUE(dialog.SpinButton(kPeriod, false));
  EXPECT_EQ(Spin(dialog, kPeriod).Value, 500);
  EXPECT_EQ(Spin(dialog, kEmbedded).Value, 500);
  // Its up arrow and the embedded tick's down arrow leave the other one.
  dialog.SpinButton(kPeriod, true);
  dialog.SpinButton(kEmbedded, false);
  // The two moves widen the gap, 500 to 600 for the period and 500 to 400 for the embedded tick,
  // so neither has to push the other.
  EXPECT_EQ(Spin(dialog, kPeriod).Value, 600);
  EXPECT_EQ(Spin(dialog, kEmbedded).Value, 400);
  // Typing a longer embedded tick raises the period on the key's release.
  Spin(dialog, kPeriod).SetValue(2000);
  // The field is emptied first so that the typed digits form 3000 by themselves and are not added
  // to the old 400.
  Spin(dialog, kEmbedded).UserText("");
  dialog.Type(kEmbedded, "3000");
  EXPECT_EQ(Spin(dialog, kEmbedded).Value, 3000);
  EXPECT_EQ(Spin(dialog, kPeriod).Value, 3000);
  // The embedded tick's up arrow too; a shorter period typed lowers the embedded tick.
  dialog.SpinButton(kEmbedded, true);
  // From 3000 the arrow goes to 3100, above the period, which is raised to the same value.
  EXPECT_EQ(Spin(dialog, kPeriod).Value, 3100);
  // Each key's release applies: the last one leaves 1200.
  Spin(dialog, kPeriod).UserText("120");
  // The last digit turns 120 into 1200, and its release brings the embedded tick down from 3100.
  dialog.Type(kPeriod, "0");
  EXPECT_EQ(Spin(dialog, kEmbedded).Value, 1200);
  dialog.Click("ST_BT_Cancel");
  EXPECT_FALSE(dialog.IsShowing());
}

TEST_F(TimerDialogs, AKindChangeKeepsTheHeldActionAndOkMovesItToItsSlot) {
  CSystemTimer* timer = AddTimer(5, "Shift", true, false, "Start bell");
  SelectRows({0});
  ExpectSettings([&](TFormPresenter& f) {
    const TFormState& form = f.Form();
    // For a one-shot timer action 1 is the start action, so the text comes from slot 1.
    EXPECT_EQ(form.Get<TEditState>("ST_E_Action1_Name").Text, "Start bell");
    EXPECT_EQ(form.Get<TButtonState>("ST_BT_Action1_New").Caption, "Edit ...");
    f.ChooseItem(kType, TTimerConfigDlg::Periodical);
    // Action 1 now stands for the embedded tick, which this kind does not have, so it cannot be
    // edited. The held action stays and can still be removed.
    EXPECT_FALSE(form.Control("ST_BT_Action1_New").Enabled);
    EXPECT_TRUE(form.Control("ST_BT_Action1_Remove").Enabled);
    EXPECT_EQ(form.Get<TLabelState>("ST_L_Action1").Caption, "On embedded tick:");
    EXPECT_TRUE(form.Control(kOnStart).Enabled);
    EXPECT_FALSE(form.Control(kEmbedded).Enabled);
    f.Click("ST_BT_Ok");
  });
  List().Click("ST_BT_Edit");
  EXPECT_FALSE(timer->OneTime);
  EXPECT_FALSE(timer->Aperiodic);
  // For both periodical kinds action 1 is written to slot 2 and action 2 to slot 1. Action 2 was
  // empty, so slot 1 ends empty and the bell moves to slot 2.
  EXPECT_EQ(Slot(timer->GetStartAction()), "");
  EXPECT_EQ(Slot(timer->GetSecondAction()), "Start bell");
  // A count of 1 shows that the action was moved: neither the old slot nor the closed dialog still
  // holds it.
  EXPECT_EQ(MatchActionOf(timer->GetSecondAction())->RefCount(), 1);
  EXPECT_EQ(Rows().Item(0).SubItems[2], "Period");
  EXPECT_EQ(Rows().Item(0).SubItems[6], "Start bell");
}

TEST_F(TimerDialogs, TheColumnsNameTheMainTickActionByKind) {
  // The slots are given in the same order for all three timers, but for this kind the main tick is
  // slot 2, so tick lands in the main column and start in the last one.
  CSystemTimer* once = AddTimer(1, "Once", true, false, "start", "tick");
  once->FirstTick = false;
  // The periodical kinds have the main tick action in slot 1. These timers keep the first-tick
  // flag they were made with, which gives the X.
  AddTimer(2, "Periodic", false, false, "main", "embedded");
  AddTimer(3, "Embedded", false, true, "main", "");
  List().FillList();
  const std::vector<std::vector<std::string>> expected = {
      {"Once", "about Once", "Once", "4000", "tick", "", "start"},
      {"Periodic", "about Periodic", "Period", "4000", "main", "X", "embedded"},
      {"Embedded", "about Embedded", "Period+", "4000", "main", "X", ""},
  };
  ASSERT_EQ(Rows().Count(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Rows().Item(i).SubItems, expected[i]) << i;
  // Columns count the id, subitems do not: column 4 is subitem 3, the period, and column 7 is
  // subitem 6.
  EXPECT_EQ(Rows().Columns.size(), 8u);
  EXPECT_EQ(Rows().Columns[4].Caption, "MainTick [ms]");
  EXPECT_EQ(Rows().Columns[7].Caption, "Aux Action");
}

TEST_F(TimerDialogs, EditOneShowsTheSlotsByKind) {
  AddTimer(4, "Periodic", false, true, "main", "embedded");
  SelectRows({0});
  ExpectSettings([&](TFormPresenter& f) {
    const TFormState& form = f.Form();
    EXPECT_EQ(form.Get<TRadioGroupState>(kType).ItemIndex, TTimerConfigDlg::PeriodicalEmbedded);
    // The reverse of what OK writes for periodical kinds: action 1 is read from slot 2 and action
    // 2 from slot 1. Reading and writing must swap alike, or an edit without changes would
    // exchange the actions.
    EXPECT_EQ(form.Get<TEditState>("ST_E_Action1_Name").Text, "embedded");
    EXPECT_EQ(form.Get<TEditState>("ST_E_Action2_Name").Text, "main");
    EXPECT_EQ(Spin(f, kPeriod).Value, 4000);
    EXPECT_EQ(Spin(f, kEmbedded).Value, 1500);
    // Name and id can be typed for a new timer only; for an existing one both are fixed.
    EXPECT_TRUE(form.Get<TEditState>("ST_E_Name").ReadOnly);
    EXPECT_TRUE(form.Get<TEditState>("ST_E_TimerID").ReadOnly);
    f.Click("ST_BT_Cancel");
  });
  List().Click("ST_BT_Edit");
}

TEST_F(TimerDialogs, SeveralTimersTakeOnlyTheActiveFlagAndTheDescription) {
  CSystemTimer* first = AddTimer(1, "A", true, false, "a1", "a2");
  CSystemTimer* second = AddTimer(2, "B", false, true, "b1", "b2");
  // The two flags have to differ for the box to open grayed.
  second->SetEnabled(false);
  SelectRows({0, 1});
  ExpectSettings([&](TFormPresenter& f) {
    const TFormState& form = f.Form();
    EXPECT_EQ(form.Get<TEditState>("ST_E_Name").Text, "***");
    EXPECT_EQ(form.Get<TCheckBoxState>("ST_CB_Enabled").State, TCheckState::Grayed);
    for (const char* control : {kType, kPeriod, kEmbedded, kOnStart, "ST_BT_Action1_New", "ST_BT_Action2_New",
                                "ST_BT_Action1_Remove", "ST_BT_Action2_Remove"})
      EXPECT_FALSE(form.Control(control).Enabled) << control;
    // One click takes the box from grayed to checked, which makes it a real choice that OK writes
    // to both timers.
    f.Click("ST_CB_Enabled");
    f.Form().Get<TEditState>("ST_E_Description").Text = "both";
    f.Click("ST_BT_Ok");
  });
  List().Click("ST_BT_Edit");
  for (CSystemTimer* timer : {first, second}) {
    EXPECT_TRUE(timer->IsEnabled());
    EXPECT_EQ(timer->GetDescription(), "both");
    EXPECT_EQ(timer->Period, 4000);
    EXPECT_EQ(timer->HalfTime, 1500);
  }
  // The kinds, times and actions differ between the two timers and must survive OK, although the
  // dialog can show just one value for each.
  EXPECT_TRUE(first->OneTime);
  EXPECT_FALSE(second->OneTime);
  EXPECT_TRUE(second->Aperiodic);
  EXPECT_EQ(Slot(first->GetStartAction()), "a1");
  EXPECT_EQ(Slot(second->GetSecondAction()), "b2");
}

TEST_F(TimerDialogs, CancelAfterANewActionLeavesTheSlots) {
  CSystemTimer* timer = AddTimer(3, "Gate", true, false, "", "tick");
  // Remembered so that the end of the test can tell the very same action from an equal copy.
  CMatchAction* tick = MatchActionOf(timer->GetSecondAction());
  SelectRows({0});
  ExpectSettings([&](TFormPresenter& f) {
    // Both editor answers are queued in the order of the clicks: action 1 is empty and gets a new
    // action, action 2 is filled and gets edited.
    ExpectEditor("Made and dropped");
    ExpectEditor("Tick edited");
    f.Click("ST_BT_Action1_New");
    EXPECT_EQ(f.Form().Get<TEditState>("ST_E_Action1_Name").Text, "Made and dropped");
    f.Click("ST_BT_Action2_New");
    EXPECT_EQ(f.Form().Get<TEditState>("ST_E_Action2_Name").Text, "Tick edited");
    f.Click("ST_BT_Cancel");
  });
  List().Click("ST_BT_Edit");
  // The edited tick lived only in the dialog. The slot still holds the same object, and its count
  // of 1 shows that the dialog has let go of it.
  EXPECT_EQ(MatchActionOf(timer->GetSecondAction()), tick);
  EXPECT_EQ(tick->RefCount(), 1);
  EXPECT_EQ(timer->GetStartAction(), nullptr);
  const auto& dialog = Form<TTimerConfigDlg>(kTimerConfigDialogName);
  // The dialog object outlives its showing, so actions left in it would linger into the next one.
  EXPECT_EQ(dialog.Action1(), nullptr);
  EXPECT_EQ(dialog.Action2(), nullptr);
  // An assertion, because the calls are read by index below.
  ASSERT_EQ(editorCalls.size(), 2u);
  for (const auto& call : editorCalls) {
    EXPECT_FALSE(call.DelayShown);
    EXPECT_TRUE(call.NamedActionsAllowed);
  }
  // An empty slot opens the editor for a new action, a filled one for editing.
  EXPECT_FALSE(editorCalls[0].Editing);
  EXPECT_TRUE(editorCalls[1].Editing);
}

TEST_F(TimerDialogs, OkChecksTheNameBeforeTheId) {
  AddTimer(7, "Taken", true, false);
  ExpectSettings([&](TFormPresenter& f) {
    auto& form = f.Form();
    // The first row has two faults, an empty name and the taken id 7, and the name is reported. An
    // empty id and 7x count as no number; 7 alone is a number but taken. In the last row the id is
    // free and taken collides with Taken, so names are compared without regard to case.
    const struct {
      const char* name;
      const char* id;
      uint32_t text;
      const char* focus;
    } cases[] = {
        {"", "7", 10144, "ST_E_Name"},      {"Free", "", 10206, "ST_E_TimerID"},
        {"Free", "7x", 10206, "ST_E_TimerID"}, {"Free", "7", 10140, "ST_E_TimerID"},
        {"taken", "8", 10142, "ST_E_Name"},
    };
    for (const auto& c : cases) {
      form.Get<TEditState>("ST_E_Name").Text = c.name;
      form.Get<TEditState>("ST_E_TimerID").Text = c.id;
      ExpectInfo(c.text);
      f.Click("ST_BT_Ok");
      // A refused OK keeps the dialog open, which lets all cases run in one showing before the
      // valid pair ends it.
      EXPECT_TRUE(f.IsShowing()) << c.text;
      EXPECT_EQ(form.ActiveControl, c.focus) << c.text;
    }
    form.Get<TEditState>("ST_E_Name").Text = "Free";
    form.Get<TEditState>("ST_E_TimerID").Text = "8";
    f.Click("ST_BT_Ok");
  });
  List().Click("ST_BT_Add");
  ASSERT_NE(Model().SystemTimers().FindByGlobalID(8), nullptr);
  EXPECT_EQ(Model().SystemTimers().FindByGlobalID(8)->GetName(), "Free");
}

TEST_F(TimerDialogs, OkWritesEachKindIntoItsFlagsAndSlots) {
  // The same input is given for each kind, so the rows show what a kind lets through. The embedded
  // time 700 is stored only for the kind that has one; the others keep 1500. The on-start tick
  // counts for the periodical kinds only, and there the two actions change slots.
  const struct {
    int kind;
    bool oneTime, aperiodic, firstTick;
    int32_t halfTime;
    const char *slot1, *slot2;
  } cases[] = {
      {TTimerConfigDlg::Once, true, false, false, 1500, "first", "second"},
      {TTimerConfigDlg::Periodical, false, false, true, 1500, "second", "first"},
      {TTimerConfigDlg::PeriodicalEmbedded, false, true, true, 700, "second", "first"},
  };
  int32_t id = 1;
  for (const auto& c : cases) {
    // A one-shot timer: action 1 is slot 1, action 2 slot 2.
    CSystemTimer* timer = AddTimer(id++, "T" + std::to_string(c.kind), true, false, "first", "second");
    // The earlier timers stay in the list, so the new one is passed along to be the row that Edit
    // opens.
    List().FillList(timer);
    ExpectSettings([&](TFormPresenter& f) {
      f.ChooseItem(kType, c.kind);
      // The state is set directly, which works even while the control is locked. For the one-shot
      // kind OK must therefore disregard it.
      f.Form().Get<TCheckBoxState>(kOnStart).SetChecked(true);
      Spin(f, kPeriod).SetValue(900);
      // Both times are set without key events, so the coupling stays out of play; 700 fits into
      // 900 anyway.
      Spin(f, kEmbedded).SetValue(700);
      f.Click("ST_BT_Ok");
    });
    List().Click("ST_BT_Edit");
    EXPECT_EQ(timer->OneTime, c.oneTime) << c.kind;
    EXPECT_EQ(timer->Aperiodic, c.aperiodic) << c.kind;
    EXPECT_EQ(timer->FirstTick, c.firstTick) << c.kind;
    EXPECT_EQ(timer->Period, 900) << c.kind;
    EXPECT_EQ(timer->HalfTime, c.halfTime) << c.kind;
    EXPECT_EQ(Slot(timer->GetStartAction()), c.slot1) << c.kind;
    EXPECT_EQ(Slot(timer->GetSecondAction()), c.slot2) << c.kind;
  }
}

TEST_F(TimerDialogs, RemoveActionEmptiesTheSlotAndRemovalAsksItsQuestion) {
  CSystemTimer* timer = AddTimer(9, "Night", true, false, "start", "tick");
  SelectRows({0});
  ExpectSettings([&](TFormPresenter& f) {
    f.Click("ST_BT_Action1_Remove");
    EXPECT_EQ(f.Form().Get<TEditState>("ST_E_Action1_Name").Text, "");
    // With the action gone the controls look as they do for a slot that was empty from the start.
    // The timer itself changes only at OK.
    EXPECT_FALSE(f.Form().Control("ST_BT_Action1_Remove").Enabled);
    EXPECT_EQ(f.Form().Get<TButtonState>("ST_BT_Action1_New").Caption, "New ...");
    f.Click("ST_BT_Ok");
  });
  List().Click("ST_BT_Edit");
  // The slot must be null, not a template without an action, and the other slot keeps its tick.
  EXPECT_EQ(timer->GetStartAction(), nullptr);
  EXPECT_EQ(Slot(timer->GetSecondAction()), "tick");
  SelectRows({0});
  List().Focus(kList);
  // The question names the timer with its id in brackets, and the timer leaves both the model and
  // the list after Yes.
  dialogs.ExpectMessage(TaviSetString(10950), "Are you sure you want to remove system timer: Night(9)?",
                        ModalResult::Yes);
  List().Click("ST_BT_Remove");
  EXPECT_EQ(Model().SystemTimers().FindByGlobalID(9), nullptr);
  EXPECT_EQ(Rows().Count(), 0);
}

}  // namespace
