// The monitor group settings dialog over a current setup: which outputs and
// groups the browsers offer, the removals that act at once, the auto cycle
// and timeout controls, the checks and writes of OK, several groups at once
// and the proposals of a new group.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "setup/logic/tests/alarm_fixture.h"
#include "setupmodel/monitor_group.h"
#include "setupmodel/video_resource.h"

namespace {

// Works the monitor group dialog through its named controls and then checks the groups and outputs
// behind it. The tests build outputs and groups, open the dialog with Show and act on it in the
// lambda they hand in. Browser picks and message answers are queued before the click that needs
// them, because that click runs the browser or the message itself. State shared between showings,
// such as an output's group mark or the last tick of a box, is why several tests open the dialog
// more than once.
class MonitorGroupDialog : public alarm_test::TAlarmDialogsTest {
 protected:
  // The ids belong to the outputs, not to the entries, and come in list order, so comparing with a
  // vector checks the order as well as the content.
  static std::vector<int32_t> MonitorIds(CMonitorGroup& group) {
    std::vector<int32_t> ids;
    group.Monitors().ForEach([&ids](CMonitorEntry* e) { ids.push_back(e->GetVideoOutput()->GetGlobalID()); });
    return ids;
  }
  // Goes through each reference to the group it resolves to, so every reference in the list must
  // have a living group.
  static std::vector<int32_t> DivertIds(CMonitorGroup& group) {
    std::vector<int32_t> ids;
    group.ExchangeGroups().ForEach([&ids](CMonitorGroupRef* r) { ids.push_back(r->GetGroup()->GetGlobalID()); });
    return ids;
  }
  static bool Checked(TFormPresenter& f, const char* box) { return f.Form().Get<TCheckBoxState>(box).Checked(); }
};

TEST_F(MonitorGroupDialog, AnOutputOfAnotherGroupIsOfferedOnlyAfterItsRemoval) {
  TVideoOutput* screen = AddOutput(device, 21, "Screen");
  AddOutput(device, 22, "Wall");
  CMonitorGroup* a = AddGroup(1, "A", {screen});
  CMonitorGroup* b = AddGroup(2, "B");
  Show(Group(), b, [&](TFormPresenter& f) {
    // The second argument is what the browser must offer, the third the rows to pick. Output 21 is
    // missing because it belongs to A, and the empty pick list adds nothing.
    ExpectPicks(TaviSetString(10708), {"22"}, {});
    f.Click("MG_BT_AddMonitor");
    f.Click("MG_BT_Cancel");
  });
  // The removal from A acts at once, even though A's dialog is cancelled.
  Show(Group(), a, [&](TFormPresenter& f) {
    f.SelectItem("MG_LV_Monitors", 0);
    ExpectMessage(10218, ModalResult::Yes);
    f.Click("MG_BT_RemoveMonitor");
    EXPECT_EQ(f.Form().Get<TListViewState>("MG_LV_Monitors").Count(), 0);
    f.Click("MG_BT_Cancel");
  });
  EXPECT_EQ(a->Monitors().Count(), 0);
  // The cleared mark goes with the output being free again: the next showing of B offers 21 beside
  // 22.
  EXPECT_EQ(screen->GetMonitorGroupMark(), 0);
  Show(Group(), b, [&](TFormPresenter& f) {
    // Row 1 is picked before row 0, that is 22 before 21, yet B ends up with 21, 22. The order of
    // picking does not decide the order of the entries.
    ExpectPicks(TaviSetString(10708), {"21", "22"}, {1, 0});
    f.Click("MG_BT_AddMonitor");
    f.Click("MG_BT_Ok");
  });
  EXPECT_EQ(MonitorIds(*b), (std::vector<int32_t>{21, 22}));
  EXPECT_EQ(screen->GetMonitorGroupMark(), 1);
}

// Adding marks the output while the dialog is still open, before any OK. Leaving without OK has to
// take that mark back, or the output would stay claimed by a group that does not list it.
TEST_F(MonitorGroupDialog, CancelUnmarksTheOutputsAddedInTheShowing) {
  TVideoOutput* screen = AddOutput(device, 21, "Screen");
  CMonitorGroup* b = AddGroup(2, "B");
  Show(Group(), b, [&](TFormPresenter& f) {
    ExpectPicks(TaviSetString(10708), {"21"}, {0});
    f.Click("MG_BT_AddMonitor");
    EXPECT_EQ(screen->GetMonitorGroupMark(), 1);
    f.Close();
  });
  EXPECT_EQ(screen->GetMonitorGroupMark(), 0);
  EXPECT_EQ(b->Monitors().Count(), 0);
}

// The group stores milliseconds and the control shows whole seconds: 2500 appears as 2, and 5 is
// written back as 5000.
TEST_F(MonitorGroupDialog, AutoCycleTakesTryToFillAndTheCycleTimeIsInSeconds) {
  TVideoOutput* screen = AddOutput(device, 21, "Screen");
  CMonitorGroup* group = AddGroup(1, "A", {screen});
  group->AutoCycleTime = 2500;
  group->TryToFill = true;
  Show(Group(), group, [&](TFormPresenter& f) {
    EXPECT_EQ(f.Form().Get<TSpinEditState>("MG_SE_AutoCycleTime").Value, 2);
    EXPECT_TRUE(Checked(f, "MG_CB_TryToFill"));
    EXPECT_FALSE(Usable(f, "MG_SE_AutoCycleTime"));
    // The box is clicked three times: on, off, on. Switching on clears and locks "try to fill";
    // switching off unlocks it but does not bring the old tick back.
    f.Click("MG_CB_AutoCycleActive");
    EXPECT_FALSE(Checked(f, "MG_CB_TryToFill"));
    EXPECT_FALSE(Usable(f, "MG_CB_TryToFill"));
    EXPECT_TRUE(Usable(f, "MG_RG_OnlyIfAllAck"));
    f.Click("MG_CB_AutoCycleActive");
    EXPECT_TRUE(Usable(f, "MG_CB_TryToFill"));
    EXPECT_FALSE(Checked(f, "MG_CB_TryToFill"));
    // Auto cycle has to be on again here, since OK is expected to store it as active.
    f.Click("MG_CB_AutoCycleActive");
    f.Form().Get<TSpinEditState>("MG_SE_AutoCycleTime").SetValue(5);
    f.Click("MG_BT_Ok");
  });
  EXPECT_EQ(group->AutoCycleTime, 5000);
  EXPECT_TRUE(group->AutoCycleActive);
  EXPECT_FALSE(group->TryToFill);
}

TEST_F(MonitorGroupDialog, TimeoutReactionsNeedTheirTargetAndEnableTheirControls) {
  CMonitorGroup* a = AddGroup(1, "A", {AddOutput(device, 21, "Screen")});
  AddGroup(2, "B");
  Show(Group(), a, [&](TFormPresenter& f) {
    // Starting on page 0 makes the jump visible: the refused OK must bring page 1, with the
    // missing target, to the front.
    f.Form().Get<TPageControlState>("MG_PC_Parameters").ActivePage = 0;
    EXPECT_FALSE(Usable(f, "MG_RB_CopyTo"));
    f.Click("MG_CB_PresentdedActive");
    f.Click("MG_RB_CopyTo");
    EXPECT_TRUE(Usable(f, "MG_BT_ToAction"));
    EXPECT_FALSE(f.Form().Control("NotAckLV.ListView").Enabled);
    // "Copy to" is chosen but no target group is set, so OK is refused with 10306 and the dialog
    // stays open for the rest of the steps.
    ExpectMessage(10306, ModalResult::Ok);
    f.Click("MG_BT_Ok");
    EXPECT_TRUE(f.IsShowing());
    EXPECT_EQ(f.Form().Get<TPageControlState>("MG_PC_Parameters").ActivePage, 1);
    // "User specific:" enables the frame alone; the target button goes.
    f.Click("MG_RB_UserSpecific");
    EXPECT_TRUE(f.Form().Control("NotAckLV.ListView").Enabled);
    EXPECT_FALSE(Usable(f, "MG_BT_ToAction"));
    EXPECT_FALSE(f.Form().Control("NeverLV.ListView").Enabled);
    // The target browser offers every group but the edited one.
    f.Click("MG_RB_MoveTo");
    // Only group 2 is on offer, since group 1 is the one being edited. Row 0 is therefore B.
    ExpectPicks(TaviSetString(10710), {"2"}, {0});
    f.Click("MG_BT_ToAction");
    EXPECT_EQ(Text(f, "MG_E_ToAction"), "B");
    f.Click("MG_BT_Ok");
  });
  EXPECT_TRUE(a->TimeoutNotAckActive);
  EXPECT_EQ(a->TimeoutNotAckWhatToDo, TIMEOUT_MOVE);
  // The target is kept as the id 2, and GetNotAckTarget must lead from there to the group object
  // itself.
  EXPECT_EQ(a->TimeoutNotAckMGID, 2);
  ASSERT_NE(a->GetNotAckTarget(), nullptr);
  EXPECT_EQ(a->GetNotAckTarget()->GetName(), "B");
}

TEST_F(MonitorGroupDialog, DivertGroupsExcludeTheOwnAndTheListedOnes) {
  CMonitorGroup* a = AddGroup(1, "A", {AddOutput(device, 21, "Screen")});
  AddGroup(2, "B");
  AddGroup(3, "C");
  Show(Group(), a, [&](TFormPresenter& f) {
    // Row 1 of {2, 3} is group 3. It is then listed, so the second browser has only group 2 left
    // to offer.
    ExpectPicks(TaviSetString(10710), {"2", "3"}, {1});
    f.Click("MG_BT_AddMonitorGroup");
    ExpectPicks(TaviSetString(10710), {"2"}, {0});
    f.Click("MG_BT_AddMonitorGroup");
    f.Click("MG_BT_Ok");
  });
  // Unlike the monitors above, diverted groups stay in the order they were added: 3 first, then 2.
  EXPECT_EQ(DivertIds(*a), (std::vector<int32_t>{3, 2}));
  Show(Group(), a, [&](TFormPresenter& f) {
    f.SelectItem("MG_LV_MonitorGroups", 0);
    // Row 0 is group 3. Once confirmed, its removal acts on the group at once, so closing the
    // dialog without OK still leaves only 2.
    ExpectMessage(10352, ModalResult::Yes);
    f.Click("MG_BT_RemoveMonitorGroup");
    f.Close();
  });
  EXPECT_EQ(DivertIds(*a), (std::vector<int32_t>{2}));
}

TEST_F(MonitorGroupDialog, SeveralGroupsChangeOnlyActiveAndDescription) {
  CMonitorGroup* a = AddGroup(1, "A");
  CMonitorGroup* b = AddGroup(2, "B");
  b->SetEnabled(false);
  a->SetDescription("first");
  b->SetDescription("second");
  a->AutoCycleTime = 3000;
  // One showing with both groups selected: what is changed in it, and what each group must hold
  // afterwards. A null description leaves the stars in the field.
  struct TCase {
    const char* Description;
    bool ClickActive;
    bool Enabled[2];
    const char* Descriptions[2];
  };
  // The cases run on the same two groups, so the second starts from what the first left. With
  // nothing touched, OK keeps true/false and both descriptions; one click on the active box and a
  // typed text then give both groups the same values.
  const TCase cases[] = {{nullptr, false, {true, false}, {"first", "second"}},
                         {"both", true, {true, true}, {"both", "both"}}};
  for (const TCase& c : cases) {
    // The source list tells the dialog which groups are edited together: each selected row carries
    // its group in Data.
    TListViewState source("Source");
    for (CMonitorGroup* g : {a, b}) {
      TListItem& row = source.Add();
      row.Data = g;
      row.Selected = true;
    }
    Show(Group(), a, [&](TFormPresenter& f) {
      for (const char* edit : {"MG_E_Name", "MG_E_MonitorGroupID", "MG_E_Description"}) EXPECT_EQ(Text(f, edit), "***");
      EXPECT_FALSE(Usable(f, "MG_PC_Parameters"));
      if (c.Description != nullptr) f.Form().Get<TEditState>("MG_E_Description").Text = c.Description;
      if (c.ClickActive) f.Click("MG_CB_Enabled");
      f.Click("MG_BT_Ok");
    }, &source);
    EXPECT_EQ(a->IsEnabled(), c.Enabled[0]);
    EXPECT_EQ(b->IsEnabled(), c.Enabled[1]);
    EXPECT_EQ(a->GetDescription(), c.Descriptions[0]);
    EXPECT_EQ(b->GetDescription(), c.Descriptions[1]);
    // The parameter pages are locked for several groups, so OK must not write their contents over
    // A's 3000.
    EXPECT_EQ(a->AutoCycleTime, 3000);
  }
}

TEST_F(MonitorGroupDialog, NewGroupProposalsChecksAndDefaults) {
  // The first pass starts without any group and leaves "Hall" with id 1. The second adds group 7,
  // so the proposed id is 8, one above the highest, although 2 is free.
  for (bool existing : {false, true}) {
    SCOPED_TRACE(existing);
    if (existing) AddGroup(7, "New monitor group");
    Show(Group(), static_cast<CMonitorGroup*>(nullptr), [&](TFormPresenter& f) {
      EXPECT_EQ(Text(f, "MG_E_Name"), existing ? "New monitor group(1)" : "New monitor group");
      EXPECT_EQ(Text(f, "MG_E_Description"), Text(f, "MG_E_Name"));
      EXPECT_EQ(Text(f, "MG_E_MonitorGroupID"), existing ? "8" : "1");
      EXPECT_TRUE(Checked(f, "MG_CB_SecondAcknowledge"));
      EXPECT_TRUE(f.Form().Get<TRadioButtonState>("MG_RB_AcknowledgeNever").Checked);
      EXPECT_EQ(f.Form().Get<TSpinEditState>("MG_SE_TimeoutNot").Value, 100);
      // "Present newest alarm after quit" keeps the state it showed last.
      EXPECT_EQ(Checked(f, "MG_CB_LastAfterQuit"), existing);
      // Clicked in the first pass only. The second showing finds the box ticked already, so both
      // new groups get LastToFirst.
      if (!existing) f.Click("MG_CB_LastAfterQuit");
      // In the second pass the name differs from that of group 7 in case alone. It still counts as
      // a duplicate: OK is refused with 10142 and puts the focus on the name.
      f.Form().Get<TEditState>("MG_E_Name").Text = existing ? "new MONITOR group" : "Hall";
      if (existing) {
        ExpectMessage(10142, ModalResult::Ok);
        f.Click("MG_BT_Ok");
        EXPECT_EQ(f.Form().ActiveControl, "MG_E_Name");
        f.Form().Get<TEditState>("MG_E_Name").Text = "Lobby";
      }
      ExpectMessage(10308, ModalResult::Yes);
      f.Click("MG_BT_Ok");
    });
    // After OK the dialog's Current points to the group it has just made.
    CMonitorGroup* made = Group().Current;
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetGlobalID(), existing ? 8 : 1);
    EXPECT_TRUE(made->LastToFirst);
    EXPECT_EQ(made->TimeoutNotPresentedValue, 100);
    EXPECT_EQ(made->TimeoutNotPresentedWhatToDo, TIMEOUT_ACKNOWLEDGE);
    // Never touched in the dialog, so a new group starts with a cycle of one second.
    EXPECT_EQ(made->AutoCycleTime, 1000);
  }
}

}  // namespace
