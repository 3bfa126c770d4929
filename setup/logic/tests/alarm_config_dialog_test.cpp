// The alarm settings dialog over a current setup: the proposals and checks
// of a new alarm, several alarms at once, the retrigger controls, the camera
// list and what OK stores, and the close box dropping a showing's changes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/match/setup_templates.h"
#include "setup/logic/tests/alarm_fixture.h"
#include "setupmodel/monitor_group.h"

namespace {

// The helpers flatten a stored alarm's lists into plain ids and names in list order, so one
// comparison checks content, order and duplicates together.
class AlarmDialog : public alarm_test::TAlarmDialogsTest {
 protected:
  static std::vector<int32_t> CameraIds(CAlarm& alarm) {
    std::vector<int32_t> ids;
    alarm.Cameras().ForEach([&ids](CCameraListEntry* e) { ids.push_back(e->GetVideoInput()->GetGlobalID()); });
    return ids;
  }
  static std::vector<std::string> Names(TMatchTemplateList& list) {
    std::vector<std::string> names;
    MatchActionListOf(list)->ForEach([&names](CMatchAction* a) { names.push_back(a->GetName()); });
    return names;
  }
};

// Walks one add showing through its refusals: no group, then two cameras against the single
// monitor of "Hall" answered with Yes, then the same question answered with No. The proposed id is
// 4 because the setup already holds alarm 3.
TEST_F(AlarmDialog, NewAlarmWithMoreCamerasThanMonitorsAsksAndNoStoresIt) {
  AddInput(device, 11, "Gate");
  AddInput(device, 12, "Yard");
  CMonitorGroup* group = AddGroup(5, "Hall", {AddOutput(device, 21, "Screen")});
  AddAlarm(3, "Old");
  // Taken before the dialog opens, so the final comparison counts only the reference gained
  // through the new alarm, whatever the setup itself holds.
  const int32_t groupRefs = group->RefCount();
  const int result = Show(Alarm(), static_cast<CAlarm*>(nullptr), [&](TFormPresenter& f) {
    EXPECT_EQ(Text(f, "AL_E_Name"), "New Alarm");
    EXPECT_EQ(Text(f, "AL_E_Description"), "New Alarm");
    EXPECT_EQ(Text(f, "AL_E_AlarmID"), "4");
    EXPECT_FALSE(f.Form().Get<TEditState>("AL_E_Name").ReadOnly);
    EXPECT_TRUE(f.Form().Get<TCheckBoxState>("AL_CB_Enabled").Checked());
    EXPECT_TRUE(f.Form().Get<TCheckBoxState>("AL_CB_Popup").Checked());
    EXPECT_EQ(f.Form().Get<TComboBoxState>("AL_CB_Priority").Text, "1");
    // Without a group OK is refused first.
    ExpectMessage(10312, ModalResult::Ok);
    f.Click("AL_BT_Ok");
    EXPECT_EQ(f.Form().ActiveControl, "AL_BT_MonitorGroup");
    // The browser script has to be queued before the click, because the click opens the browser
    // and runs the script to its end before returning.
    dialogs.ExpectModal("TDlgBrowseList", [](TFormPresenter& browser) {
      browser.SelectItem("ListView", 0);
      browser.Click("BT_Ok");
    });
    f.Click("AL_BT_MonitorGroup");
    EXPECT_EQ(Text(f, "AL_E_MonitorGroup"), "Hall");
    ExpectPicks(TaviSetString(10704), {"11", "12"}, {0, 1});
    f.Click("AL_BT_AddCamera");
    // The item index is one below the priority: index 2 is stored as priority 3, which is checked
    // after the dialog closes.
    f.ChooseItem("AL_CB_Priority", 2);
    // Yes goes back to the cameras, No stores.
    ExpectMessage(10304, ModalResult::Yes);
    f.Click("AL_BT_Ok");
    EXPECT_TRUE(f.IsShowing());
    EXPECT_EQ(f.Form().ActiveControl, "AL_BT_AddCamera");
    ExpectMessage(10304, ModalResult::No);
    f.Click("AL_BT_Ok");
  });
  EXPECT_EQ(result, ModalResult::Ok);
  // Show passed a null Current for the new alarm, and after OK the dialog leaves the alarm it made
  // there.
  CAlarm* made = Alarm().Current;
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(Model().Alarms().FindByGlobalID(4), made);
  EXPECT_EQ(made->GetName(), "New Alarm");
  EXPECT_EQ(made->GetMonitorGroup(), group);
  EXPECT_EQ(made->Priority, 3);
  EXPECT_EQ(CameraIds(*made), (std::vector<int32_t>{11, 12}));
  EXPECT_TRUE(made->Popup);
  // The alarm holds the group; the dialog's reference passed to it.
  EXPECT_EQ(group->RefCount(), groupRefs + 1);
}

// Each case starts a fresh add showing, gets one refusal with its focus, then corrects the fields
// and leaves by Cancel. Nothing is stored, so the cases do not influence one another.
TEST_F(AlarmDialog, OkChecksInTheirOrder) {
  AddInput(device, 11, "Gate");
  AddGroup(5, "Hall", {AddOutput(device, 21, "Screen")});
  // This alarm takes both id 3 and the default name. The proposal therefore becomes "New
  // Alarm(1)", and the typed "new alarm" is refused as a duplicate although its case differs.
  AddAlarm(3, "New Alarm");
  struct TCase {
    const char* Name;
    const char* Id;
    uint32_t Refused;
    const char* Focus;
  };
  // An empty id and "12x" get the same refusal, so both count as not a number, while "3" is well
  // formed but taken. The name checks use the free id 9, so that the id cannot be the cause of the
  // refusal.
  const TCase cases[] = {
      {"Other", "", 10206, "AL_E_AlarmID"},        {"", "9", 10144, "AL_E_Name"},
      {"Other", "3", 10140, "AL_E_AlarmID"},       {"new alarm", "9", 10142, "AL_E_Name"},
      {"Other", "12x", 10206, "AL_E_AlarmID"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name + std::string("/") + c.Id);
    Show(Alarm(), static_cast<CAlarm*>(nullptr), [&](TFormPresenter& f) {
      EXPECT_EQ(Text(f, "AL_E_Name"), "New Alarm(1)");
      // A group is picked first in every case, since a missing group would be refused before the
      // name and id are looked at.
      dialogs.ExpectModal("TDlgBrowseList", [](TFormPresenter& browser) {
        browser.SelectItem("ListView", 0);
        browser.Click("BT_Ok");
      });
      f.Click("AL_BT_MonitorGroup");
      f.Form().Get<TEditState>("AL_E_Name").Text = c.Name;
      f.Form().Get<TEditState>("AL_E_AlarmID").Text = c.Id;
      ExpectMessage(c.Refused, ModalResult::Ok);
      f.Click("AL_BT_Ok");
      EXPECT_TRUE(f.IsShowing());
      EXPECT_EQ(f.Form().ActiveControl, c.Focus);
      // Without cameras: No stays, Yes stores.
      f.Form().Get<TEditState>("AL_E_Name").Text = "Fine";
      // "Fine" and 9 pass the name and id checks, so OK gets as far as the question about the
      // empty camera list. Answering No keeps the dialog open.
      f.Form().Get<TEditState>("AL_E_AlarmID").Text = "9";
      ExpectMessage(10310, ModalResult::No);
      f.Click("AL_BT_Ok");
      EXPECT_TRUE(f.IsShowing());
      f.Click("AL_BT_Cancel");
    });
  }
  // Only the alarm added at the start remains, so neither the refused nor the cancelled showings
  // left one behind.
  EXPECT_EQ(Model().Alarms().Count(), 1);
}

// Values that differ between the alarms appear as "***" or a grey check box. Left untouched they
// must leave every alarm as it was, and once changed they apply to all three.
TEST_F(AlarmDialog, SeveralAlarmsShareActiveAndDescription) {
  struct TCase {
    const char* Description;  // typed; none keeps "***"
    bool ClickActive;         // grey becomes checked
    std::vector<bool> Enabled;
    std::vector<std::string> Descriptions;
  };
  // The first row changes nothing and expects the mixed states back, the second only the
  // description, the third only the active state. A field that wrongly overwrote the other would
  // show up in one of the last two.
  const TCase cases[] = {
      {nullptr, false, {true, false, false}, {"a", "b", "c"}},
      {"shared", false, {true, false, false}, {"shared", "shared", "shared"}},
      {nullptr, true, {true, true, true}, {"a", "b", "c"}},
  };
  int next = 1;
  for (const TCase& c : cases) {
    std::vector<CAlarm*> alarms = {AddAlarm(next, "A" + std::to_string(next), true, "a"),
                                   AddAlarm(next + 1, "A" + std::to_string(next + 1), false, "b"),
                                   AddAlarm(next + 2, "A" + std::to_string(next + 2), false, "c")};
    // The alarms of earlier cases stay in the setup, so ids and names move on by three: 1 to 3,
    // then 4 to 6, then 7 to 9.
    next += 3;
    // The dialog finds its alarms through the Data of the selected rows. With three rows selected,
    // Show switches to editing several at once.
    TListViewState source("Source");
    for (CAlarm* alarm : alarms) {
      TListItem& row = source.Add();
      row.Data = alarm;
      row.Selected = true;
    }
    Show(Alarm(), alarms[0], [&](TFormPresenter& f) {
      EXPECT_EQ(Text(f, "AL_E_Name"), "***");
      EXPECT_EQ(Text(f, "AL_E_AlarmID"), "***");
      EXPECT_EQ(Text(f, "AL_E_Description"), "***");
      EXPECT_EQ(f.Form().Get<TCheckBoxState>("AL_CB_Enabled").State, TCheckState::Grayed);
      EXPECT_FALSE(Usable(f, "AL_PC_AlarmSettings"));
      if (c.Description != nullptr) f.Form().Get<TEditState>("AL_E_Description").Text = c.Description;
      if (c.ClickActive) f.Click("AL_CB_Enabled");
      f.Click("AL_BT_Ok");
    }, &source);
    for (size_t i = 0; i < alarms.size(); ++i) {
      EXPECT_EQ(alarms[i]->IsEnabled(), c.Enabled[i]) << i;
      EXPECT_EQ(alarms[i]->GetDescription(), c.Descriptions[i]) << i;
    }
  }
}

TEST_F(AlarmDialog, UserSpecificEnablesTheRetriggerListOnlyWhileRetriggerable) {
  Show(Alarm(), static_cast<CAlarm*>(nullptr), [&](TFormPresenter& f) {
    // A lambda, so that the state is read anew after each click instead of once at the start.
    auto frame = [&f] { return f.Form().Control("OnTriggerLV.ListView").Enabled; };
    EXPECT_FALSE(Usable(f, "AL_GB_Retriggerable"));
    EXPECT_FALSE(Usable(f, "AL_CB_ActionList"));
    EXPECT_FALSE(frame());
    f.Click("AL_CB_Retriggerable");
    EXPECT_TRUE(Usable(f, "AL_CB_ActionList"));
    EXPECT_TRUE(Usable(f, "AL_CB_UndoAcknowledge"));
    EXPECT_FALSE(frame());
    f.Click("AL_CB_ActionList");
    EXPECT_TRUE(frame());
    // The user specific box is still checked here, so the list going disabled shows that it needs
    // both boxes, not just its own.
    f.Click("AL_CB_Retriggerable");
    EXPECT_FALSE(frame());
    EXPECT_FALSE(Usable(f, "AL_CB_Popup"));
    f.Click("AL_BT_Cancel");
  });
}

TEST_F(AlarmDialog, SingleEditStoresCamerasTwiceInOrderFlagsAndActionLists) {
  AddInput(device, 11, "Gate");
  AddInput(device, 12, "Yard");
  // Three monitors match the three cameras added below, so OK raises no question about too many
  // cameras and none has to be scripted.
  CMonitorGroup* group = AddGroup(5, "Hall", {AddOutput(device, 21, "Screen"), AddOutput(device, 22, "Wall"),
                                              AddOutput(device, 23, "Desk")});
  CAlarm* alarm = AddAlarm(3, "Door");
  alarm->SetMonitorGroup(group);
  alarm->Priority = 4;
  Show(Alarm(), alarm, [&](TFormPresenter& f) {
    EXPECT_TRUE(f.Form().Get<TEditState>("AL_E_Name").ReadOnly);
    EXPECT_EQ(Text(f, "AL_E_MonitorGroup"), "Hall");
    EXPECT_EQ(f.Form().Get<TComboBoxState>("AL_CB_Priority").ItemIndex, 3);
    ExpectPicks(TaviSetString(10704), {"11", "12"}, {0});
    f.Click("AL_BT_AddCamera");
    // Camera 11 is offered again although it is already in the list, and picking it adds a second
    // row: 11 followed by 11 and 12 gives 11, 11, 12.
    ExpectPicks(TaviSetString(10704), {"11", "12"}, {0, 1});
    f.Click("AL_BT_AddCamera");
    // A reference to the live list, so the later caption checks see the rows after the moves.
    auto& rows = f.Form().Get<TListViewState>("AL_LV_Cameras");
    EXPECT_EQ(Captions(rows), (std::vector<std::string>{"11", "11", "12"}));
    // The last camera moves to the top; the first is taken out again.
    f.SelectItem("AL_LV_Cameras", 2);
    EXPECT_FALSE(Usable(f, "AL_BB_Down"));
    f.Click("AL_BB_Up");
    // The selection travels with the moved row, so a second click without selecting again carries
    // camera 12 on: 11, 11, 12 becomes 11, 12, 11 and then 12, 11, 11.
    f.Click("AL_BB_Up");
    EXPECT_EQ(Captions(rows), (std::vector<std::string>{"12", "11", "11"}));
    EXPECT_FALSE(Usable(f, "AL_BB_Up"));
    f.Click("AL_CB_Retriggerable");
    f.Click("AL_CB_UndoAcknowledge");
    // Both editor scripts go through the same form, so each is queued just before its own click to
    // pair the right caption with the right list.
    ExpectEditor("Light on");
    f.Click("OnStartLV.ButtonAdd");
    ExpectEditor("Contact closed");
    f.Click("StartByLV.ButtonAdd");
    f.Click("AL_BT_Ok");
  });
  EXPECT_EQ(CameraIds(*alarm), (std::vector<int32_t>{12, 11, 11}));
  EXPECT_EQ(alarm->Priority, 4);
  EXPECT_TRUE(alarm->Rettrigerable);
  EXPECT_TRUE(alarm->UndoAck);
  EXPECT_FALSE(alarm->RepeateOnStart);
  EXPECT_EQ(Names(alarm->OnStart()), (std::vector<std::string>{"Light on"}));
  EXPECT_EQ(Names(alarm->StartBy()), (std::vector<std::string>{"Contact closed"}));
  // Each entry is held by the alarm alone once the dialog has closed.
  alarm->Cameras().ForEach([](CCameraListEntry* e) { EXPECT_EQ(e->RefCount(), 1); });
  // Delete in the list removes the selected rows without a question.
  Show(Alarm(), alarm, [&](TFormPresenter& f) {
    // Row 1 is the first of the two rows for camera 11. Deleting it must leave the other, so
    // removal goes by row and not by camera id.
    f.SelectItem("AL_LV_Cameras", 1);
    int key = VirtualKey::Delete, character = 0;
    f.Key("AL_LV_Cameras", key, character);
    EXPECT_EQ(Captions(f.Form().Get<TListViewState>("AL_LV_Cameras")), (std::vector<std::string>{"12", "11"}));
    f.Click("AL_BT_Ok");
  });
  EXPECT_EQ(CameraIds(*alarm), (std::vector<int32_t>{12, 11}));
}

// Changes the group, a camera, an action list and the description in one showing, then checks that
// none of them reached the alarm.
TEST_F(AlarmDialog, CloseBoxDropsEveryChangeOfTheShowing) {
  AddInput(device, 11, "Gate");
  CMonitorGroup* hall = AddGroup(5, "Hall", {AddOutput(device, 21, "Screen")});
  CMonitorGroup* yard = AddGroup(6, "Yard", {AddOutput(device, 22, "Wall")});
  CAlarm* alarm = AddAlarm(3, "Door", true, "front");
  alarm->SetMonitorGroup(hall);
  // The baseline for "Yard", the group that is chosen but never stored; the count must return to
  // it once the dialog has closed.
  const int32_t yardRefs = yard->RefCount();
  const int result = Show(Alarm(), alarm, [&](TFormPresenter& f) {
    dialogs.ExpectModal("TDlgBrowseList", [](TFormPresenter& browser) {
      // Row 1 is the second group, "Yard"; row 0 would pick the group the alarm already has and
      // prove nothing.
      browser.SelectItem("ListView", 1);
      browser.Click("BT_Ok");
    });
    f.Click("AL_BT_MonitorGroup");
    EXPECT_EQ(Text(f, "AL_E_MonitorGroup"), "Yard");
    ExpectPicks(TaviSetString(10704), {"11"}, {0});
    f.Click("AL_BT_AddCamera");
    ExpectEditor("Light on");
    f.Click("OnQuitLV.ButtonAdd");
    f.Form().Get<TEditState>("AL_E_Description").Text = "changed";
    // Closes the form directly instead of clicking Cancel, and the showing must still answer
    // Cancel.
    f.Close();
  });
  EXPECT_EQ(result, ModalResult::Cancel);
  EXPECT_EQ(alarm->GetMonitorGroup(), hall);
  EXPECT_EQ(alarm->GetDescription(), "front");
  EXPECT_EQ(alarm->Cameras().Count(), 0);
  EXPECT_EQ(alarm->OnQuit().Count(), 0);
  EXPECT_EQ(yard->RefCount(), yardRefs);
  // The dialog object outlives the showing, so a group left here would carry over into the next
  // one.
  EXPECT_EQ(Alarm().ChosenGroup, nullptr);
}

}  // namespace
