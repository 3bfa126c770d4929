// The alarm, monitor group and event lists: rows, removal with Yes to all,
// the monitor group's reference questions and the events kept for their
// relations, Activate and Deactivate.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dialogs/common/string_table.h"
#include "setup/logic/cycle_config_dialog.h"
#include "setup/logic/event_config_dialog.h"
#include "setup/logic/logic_list_dialogs.h"
#include "setup/logic/tests/alarm_fixture.h"
#include "setup/toolkit/current_setup.h"
#include "setupmodel/events.h"
#include "setupmodel/registry.h"
#include "setupmodel/relations.h"
#include "setupmodel/server_setup.h"

namespace {

// Shows the alarm, monitor group and event lists over one shared setup and checks that a click
// changes the setup's objects and the rows together. The dialogs are opened in the constructor,
// while the tests add their objects later and therefore call FillList before they look at rows. A
// removal test selects rows, scripts the questions in the order they will be asked, and clicks
// Remove last. Object ids grow from case to case in the looped tests, because what one case leaves
// behind is still in the setup for the next.
class AlarmLists : public alarm_test::TAlarmDialogsTest {
 protected:
  AlarmLists() {
    // The setup is fetched through Model() at each call, so the dialogs keep no pointer taken at
    // construction.
    TSetupSource setup = [this] { return &Model(); };
    alarms.emplace(forms, setup);
    groups.emplace(forms, setup);
    events.emplace(forms, setup);
    alarms->BeginShow(true);
    groups->BeginShow(true);
    events->BeginShow(true);
  }
  // The numbers are row positions after the refill, not ids. SelectItem adds to the selection, so
  // whatever the refill selected is cleared first; otherwise that row would be acted on too.
  static void Select(TResourceListDlg& list, const char* name, const std::vector<int>& rows) {
    list.FillList();
    list.Form().Get<TListViewState>(name).SelectOnly(nullptr);
    for (int row : rows) list.SelectItem(name, row);
  }
  // Name and id are part of the expected text, so the question has to be about this very object
  // and come in this order.
  void ExpectQuestion(uint32_t text, const std::string& name, int32_t id, int answer) {
    dialogs.ExpectMessage(TaviSetString(10950), FormatText(TaviSetString(text), {name, std::to_string(id)}), answer);
  }

  // Optional because the dialogs are built in the constructor body from the base's forms. As
  // members of the derived class they are also destroyed before those forms.
  std::optional<TAlarmListDlg> alarms;
  std::optional<TMonitorGroupListDlg> groups;
  std::optional<TEventListDlg> events;
};

class EventLists : public AlarmLists {
 protected:
  CTaviEvent* AddEvent(int32_t id, const std::string& name) {
    auto* event = new CTaviEvent(&Model().ServerInterface(), id, name, "", true, Model().ServerFactory());
    EXPECT_TRUE(Model().Events().Add(event));
    return event;
  }
  // A relation whose condition is the event.
  void UseInRelation(int32_t id, CTaviEvent* event) {
    // The condition node points to the event, and this reference is what the removal has to
    // respect.
    Model().EventRelations.Append(new CSimultaneityRelation(&Model().ServerInterface(), id, "Rel", "", true,
                                                            std::make_unique<CEventConditionNode>(event, true, 0, false)));
  }
  // Fills a template list with count stored templates.
  static void Fill(TMatchTemplateList& list, int count) {
    // Builds a small tree with keys "1" to "count" and lets the list load it, so the entries pass
    // through the list's own reading code. With a count of 2 the list gets t1 and t2. The tree is
    // local and gone when this returns.
    TQsmRegistry tree("Templates");
    for (int n = 1; n <= count; ++n) {
      TQsmRegNode& child = *tree.Root().OpenKey(std::to_string(n), true);
      child.WriteInt("@@", 1);
      child.WriteInt("@!", 0);
      child.WriteString("@", "t" + std::to_string(n));
    }
    list.Load(tree.Root());
  }
};

TEST_F(AlarmLists, RowsInAscendingIdCheckedWhileActive) {
  // Added as 7 and then 2, so the expected order 2, 7 cannot come from the order of adding.
  AddAlarm(7, "Back door", false, "rear");
  AddAlarm(2, "Front door", true, "main");
  alarms->FillList();
  const auto& rows = alarms->Form().Get<TListViewState>("AL_LV_AlarmList");
  ASSERT_EQ(rows.Count(), 2);
  EXPECT_EQ(Captions(rows), (std::vector<std::string>{"2", "7"}));
  EXPECT_EQ(rows.Item(1).SubItems, (std::vector<std::string>{"Back door", "rear"}));
  EXPECT_TRUE(rows.Item(0).Checked);
  EXPECT_EQ(rows.Item(0).StateIndex, 0);
  EXPECT_EQ(rows.Item(1).StateIndex, -1);
  const auto& columns = rows.Columns;
  ASSERT_EQ(columns.size(), 3u);
  EXPECT_EQ(columns[2].Caption, "Description");
  EXPECT_EQ(columns[2].Width, 475);
}

TEST_F(AlarmLists, YesToAllRemovesEverySelectedAlarmWithoutAnotherQuestion) {
  AddAlarm(1, "One");
  AddAlarm(2, "Two");
  AddAlarm(3, "Three");
  Select(*alarms, "AL_LV_AlarmList", {0, 2});
  // Rows 0 and 2 are alarms 1 and 3. One question is scripted, for the first; the answer has to
  // cover "Three" as well.
  ExpectQuestion(10462, "One", 1, ModalResult::YesToAll);
  alarms->Click("AL_BT_Remove");
  EXPECT_EQ(Model().Alarms().Count(), 1);
  EXPECT_NE(Model().Alarms().FindByGlobalID(2), nullptr);
  EXPECT_EQ(Captions(alarms->Form().Get<TListViewState>("AL_LV_AlarmList")), (std::vector<std::string>{"2"}));
}

TEST_F(AlarmLists, RemovingAMonitorGroupAsksForEachAlarmOnIt) {
  struct TCase {
    std::vector<int> Answers;  // to 10356, once per alarm
    bool Removed;
  };
  // A No to the first alarm ends the matter: the second is not asked about, and the group, its
  // alarms and the screen's mark stay. With two times Yes the group goes, the alarm is detached
  // and the mark returns to 0.
  const TCase cases[] = {{{ModalResult::No}, false},
                         {{ModalResult::Yes, ModalResult::Yes}, true}};
  int32_t next = 1;
  for (const TCase& c : cases) {
    TVideoOutput* screen = AddOutput(device, 100 + next, "Screen" + std::to_string(next));
    CMonitorGroup* group = AddGroup(next, "Hall" + std::to_string(next), {screen});
    CAlarm* first = AddAlarm(next * 10, "A" + std::to_string(next));
    CAlarm* second = AddAlarm(next * 10 + 1, "B" + std::to_string(next));
    first->SetMonitorGroup(group);
    second->SetMonitorGroup(group);
    // Passing the group selects its row; in the second case "Hall1" is still listed, since the
    // first case kept it.
    groups->FillList(group);
    ExpectQuestion(10354, group->GetName(), group->GetGlobalID(), ModalResult::Yes);
    for (int answer : c.Answers) dialogs.ExpectMessage(TaviSetString(10950), TaviSetString(10356), answer);
    groups->Click("MG_BT_Remove");
    // Looked up by id, because the group pointer may no longer be valid after a removal.
    EXPECT_EQ(Model().MonitorGroups().Find(next) != nullptr, !c.Removed);
    EXPECT_EQ(first->GetMonitorGroup() == nullptr, c.Removed);
    EXPECT_EQ(screen->GetMonitorGroupMark(), c.Removed ? 0 : 1);
    next += 1;
  }
}

TEST_F(AlarmLists, DeactivateAndActivateChangeTheObjectsAtOnce) {
  CMonitorGroup* group = AddGroup(4, "Hall");
  groups->FillList();
  Select(*groups, "MG_LV_MonitorGroupList", {0});
  groups->Click("MG_PU_Deactivate");
  // The reference is read again after Activate, so the row has to be updated in place and not
  // rebuilt.
  const auto& row = groups->Form().Get<TListViewState>("MG_LV_MonitorGroupList").Item(0);
  EXPECT_FALSE(group->IsEnabled());
  EXPECT_FALSE(row.Checked);
  EXPECT_EQ(row.StateIndex, -1);
  groups->Click("MG_PU_Activate");
  EXPECT_TRUE(group->IsEnabled());
  EXPECT_EQ(row.StateIndex, 0);
}

TEST_F(EventLists, RowsShowFlagsStopTimeAndListSizes) {
  CTaviEvent* plain = AddEvent(1, "Plain");
  // The stop time is shown even while stopping after it is off. Empty template lists show an empty
  // text, not "0".
  plain->AutoStopTime = 100;
  CTaviEvent* busy = AddEvent(2, "Busy");
  busy->SetDescription("door");
  busy->Retriggerable = true;
  busy->AutoStopAfter = true;
  busy->AutoStopTime = 2500;
  Fill(busy->StartBy(), 2);
  Fill(busy->OnStop(), 1);
  events->FillList();
  const auto& rows = events->Form().Get<TListViewState>("SE_LV_EventList");
  ASSERT_EQ(rows.Count(), 2);
  EXPECT_EQ(rows.Item(0).SubItems, (std::vector<std::string>{"Plain", "", "", "", "100", "", "", "", ""}));
  EXPECT_EQ(rows.Item(1).SubItems, (std::vector<std::string>{"Busy", "door", "X", "X", "2500", "2", "", "", "1"}));
  EXPECT_EQ(events->Form().Caption, "System events");
}

// Three selected events, the second used by a relation.
TEST_F(EventLists, AnEventUsedByARelationIsKept) {
  struct TCase {
    std::vector<int> Answers;  // to 10442, for each question asked
    bool UsedBoxShown;         // 10444 for the second event
    bool KeptBoxShown;         // 10584 after the removal
  };
  // With YesToAll the used event is passed over in silence and one box follows at the end.
  // Answered singly, the box comes right after the second event's question and none follows at the
  // end.
  const TCase cases[] = {
      {{ModalResult::YesToAll}, false, true},
      {{ModalResult::Yes, ModalResult::Yes, ModalResult::Yes}, true, false},
  };
  int32_t base = 0;
  for (const TCase& c : cases) {
    std::vector<CTaviEvent*> made;
    for (int32_t id = base + 1; id <= base + 3; ++id) made.push_back(AddEvent(id, "Event " + std::to_string(id)));
    UseInRelation(base + 1, made[1]);
    events->FillList(made[0]);
    auto& list = events->Form().Get<TListViewState>("SE_LV_EventList");
    list.SelectOnly(nullptr);
    // Rows are matched by their event, not by position: in the second case event 2 of the first is
    // still in the list, ahead of 11, 12 and 13.
    for (int row = 0; row < list.Count(); ++row)
      if (std::find(made.begin(), made.end(), list.Item(row).Data) != made.end()) events->SelectItem("SE_LV_EventList", row);
    for (size_t i = 0; i < c.Answers.size(); ++i) {
      const int32_t id = base + static_cast<int32_t>(i) + 1;
      ExpectQuestion(10442, "Event " + std::to_string(id), id, c.Answers[i]);
      if (i == 1 && c.UsedBoxShown) dialogs.ExpectMessage(TaviSetString(10950), TaviSetString(10444), ModalResult::Ok);
    }
    if (c.KeptBoxShown) dialogs.ExpectMessage(TaviSetString(10950), TaviSetString(10584), ModalResult::Ok);
    events->Click("SE_BT_Remove");
    EXPECT_EQ(Model().Events().FindByGlobalID(base + 1), nullptr);
    EXPECT_EQ(Model().Events().FindByGlobalID(base + 2), made[1]);
    EXPECT_EQ(Model().Events().FindByGlobalID(base + 3), nullptr);
    EXPECT_NE(list.FindData(made[1]), nullptr);
    EXPECT_EQ(list.FindData(made[0]), nullptr);
    EXPECT_EQ(list.FindData(made[2]), nullptr);
    // Checked per case, so that a box left over from one case is not blamed on the next.
    EXPECT_EQ(dialogs.Problems(), "");
    base += 10;
  }
}

}  // namespace
