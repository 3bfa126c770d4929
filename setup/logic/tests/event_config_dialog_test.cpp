// The event settings: the time ranges a new or edited event lives in, the
// trigger boxes kept while disabled, and the name checks of OK.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "setup/logic/event_config_dialog.h"
#include "setup/logic/tests/alarm_fixture.h"
#include "setupmodel/events.h"
#include "setupmodel/server_setup.h"

namespace {

class EventDialog : public alarm_test::TAlarmDialogsTest {
 protected:
  EventDialog() {
    for (auto [id, name] : {std::pair<int64_t, const char*>{4, "Day"}, {9, "Night"}}) {
      auto* range = new TTimeRange;
      range->TimeRangeID = id;
      range->Order = id;
      range->Name = name;
      Model().TimeRanges.TimeRanges.Insert(range);
    }
  }
  CTaviEvent* AddEvent(int32_t id, const std::string& name) {
    auto* event = new CTaviEvent(&Model().ServerInterface(), id, name, "", true, Model().ServerFactory());
    EXPECT_TRUE(Model().Events().Add(event));
    return event;
  }
  static std::vector<int64_t> LivesIn(CTaviEvent& event) {
    std::vector<int64_t> ids;
    event.LivesIn().ForEach([&ids](int64_t* id) { ids.push_back(*id); });
    return ids;
  }
  static std::vector<std::string> RangeRows(TFormPresenter& f) {
    const auto& rows = f.Form().Get<TListViewState>("SE_LV_TimeRanges");
    std::vector<std::string> shown;
    for (int i = 0; i < rows.Count(); ++i) shown.push_back(rows.Item(i).Caption + (rows.Item(i).Checked ? "+" : "-"));
    return shown;
  }
};

TEST_F(EventDialog, ANewEventLivesInEveryTimeRangeAndTheRestOfTime) {
  struct TCase {
    bool UncheckRest;
    std::vector<int64_t> Stored;
  };
  const TCase cases[] = {{false, {4, 9, 0}}, {true, {4, 9}}};
  for (const TCase& c : cases) {
    const int result = Show(Event(), static_cast<CTaviEvent*>(nullptr), [&](TFormPresenter& f) {
      EXPECT_EQ(f.Form().Caption, "Event settings");
      EXPECT_EQ(RangeRows(f), (std::vector<std::string>{"Day+", "Night+", "rest of time+"}));
      EXPECT_FALSE(f.Form().Get<TCheckBoxState>("SE_CB_TriggerEnabled").Checked());
      EXPECT_TRUE(f.Form().Get<TCheckBoxState>("SE_CB_AutoStopEnabled").Checked());
      EXPECT_EQ(f.Form().Get<TSpinEditState>("SE_SP_StopAfter").Text, "100");
      if (c.UncheckRest) f.Form().Get<TListViewState>("SE_LV_TimeRanges").Item(2).Checked = false;
      f.Click("SE_BT_Ok");
    });
    ASSERT_EQ(result, ModalResult::Ok);
    ASSERT_NE(Event().Current, nullptr);
    EXPECT_EQ(Event().Current->GetName(), c.UncheckRest ? "New Event(1)" : "New Event");
    EXPECT_EQ(LivesIn(*Event().Current), c.Stored);
    EXPECT_TRUE(Event().Current->AutoStopOnLeave);
    EXPECT_EQ(Event().Current->AutoStopTime, 100);
  }
}

TEST_F(EventDialog, AVanishedTimeRangeShowsNoRowAndIsDroppedOnOk) {
  CTaviEvent* event = AddEvent(3, "Door");
  for (int64_t id : {9, 77, 0}) event->LivesIn().AddID(id);
  Show(Event(), event, [&](TFormPresenter& f) {
    EXPECT_EQ(RangeRows(f), (std::vector<std::string>{"Day-", "Night+", "rest of time+"}));
    f.Click("SE_BT_Ok");
  });
  EXPECT_EQ(LivesIn(*event), (std::vector<int64_t>{9, 0}));
}

TEST_F(EventDialog, TheTriggerBoxesKeepTheirStatesWhileDisabled) {
  CTaviEvent* event = AddEvent(3, "Door");
  event->Retriggerable = true;
  event->RepeateActions = false;
  event->AdjustStartTime = true;
  event->AdjustAutoStopTime = false;
  event->StopBefore = true;
  Show(Event(), event, [&](TFormPresenter& f) {
    const char* boxes[] = {"SE_CB_RepeatActions", "SE_CB_AdjustStartTime", "SE_CB_AdjustAutoStopTime",
                           "SE_CB_StopBefore"};
    for (const char* box : boxes) EXPECT_TRUE(f.Form().Control(box).Enabled) << box;
    f.Click("SE_CB_TriggerEnabled");
    for (const char* box : boxes) EXPECT_FALSE(f.Form().Control(box).Enabled) << box;
    f.Click("SE_BT_Ok");
  });
  EXPECT_FALSE(event->Retriggerable);
  EXPECT_FALSE(event->RepeateActions);
  EXPECT_TRUE(event->AdjustStartTime);
  EXPECT_FALSE(event->AdjustAutoStopTime);
  EXPECT_TRUE(event->StopBefore);
}

TEST_F(EventDialog, ANameThatDiffersOnlyInCaseIsRefused) {
  AddEvent(1, "New Event");
  Show(Event(), static_cast<CTaviEvent*>(nullptr), [&](TFormPresenter& f) {
    f.Form().Get<TEditState>("SE_E_Name").Text = "new event";
    ExpectMessage(10142, ModalResult::Ok);
    f.Click("SE_BT_Ok");
    EXPECT_TRUE(f.IsShowing());
    EXPECT_EQ(f.Form().ActiveControl, "SE_E_Name");
    f.Click("SE_BT_Cancel");
  });
  EXPECT_EQ(Model().Events().Count(), 1);
}

TEST_F(EventDialog, SeveralEventsShareOnlyActiveAndDescription) {
  CTaviEvent* first = AddEvent(1, "A");
  CTaviEvent* second = AddEvent(2, "B");
  first->AutoStopTime = 500;
  TListViewState source("Source");
  for (CTaviEvent* event : {first, second}) {
    TListItem& row = source.Add();
    row.Data = event;
    row.Checked = true;
    row.Selected = true;
  }
  Show(
      Event(), first,
      [&](TFormPresenter& f) {
        EXPECT_EQ(Text(f, "SE_E_Name"), "***");
        EXPECT_TRUE(RangeRows(f).empty());
        EXPECT_FALSE(f.Form().Control("SE_GB_Trigger").Enabled);
        EXPECT_FALSE(f.Form().Control("SE_GB_TimeRanges").Enabled);
        f.Form().Get<TEditState>("SE_E_Description").Text = "both";
        f.Click("SE_BT_Ok");
      },
      &source);
  EXPECT_EQ(second->GetDescription(), "both");
  EXPECT_EQ(first->AutoStopTime, 500);
}

}  // namespace
