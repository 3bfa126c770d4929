// The time range list over a time model built in memory: "rest of time" below
// the time ranges, the buttons' states, adding, editing, removing and moving
// with dense orders, and the keys and double clicks on "rest of time".
#include "setup/calendar/time_ranges_form.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dialogs/common/scripted_dialog_services.h"
#include "setup/calendar/tests/calendar_fixture.h"

namespace {

constexpr const char* kTimeRangeList = "lbTimeRanges";

class TimeRangeList : public testing::Test {
 protected:
  TTimeRanges model;
  TScriptedDialogServices dialogs;
  std::unique_ptr<TTimeRangesModel> form;
  std::vector<std::string> asked;  // the time ranges the removal check was asked for
  bool approve = true;

  void TearDown() override { EXPECT_EQ(dialogs.Problems(), ""); }
  void Open() {
    form = std::make_unique<TTimeRangesModel>(model, [this](const TTimeRange& range) {
      asked.push_back(range.Name);
      return approve;
    });
    form->Create();
    form->BeginShow(true);
  }
  TListViewState& List() { return form->Form().Get<TListViewState>(kTimeRangeList); }
  std::vector<std::string> Shown() {
    std::vector<std::string> captions;
    for (int i = 0; i < List().Count(); ++i) captions.push_back(List().Item(i).Caption);
    return captions;
  }
  std::vector<int64_t> Orders() {
    std::vector<int64_t> orders;
    for (int32_t i = 0; i < model.TimeRanges.Count(); ++i) orders.push_back(model.TimeRanges.At(i)->Order);
    return orders;
  }
  int SelectedIndex() { return List().IndexOf(List().Selected()); }
  void Select(int index) { form->SelectItem(kTimeRangeList, index); }
  // Edit, Remove, Up and Down enabled as they are.
  std::vector<bool> Buttons() {
    TFormState& f = form->Form();
    return {f.Get<TActionState>("EditAction").Enabled, f.Get<TActionState>("RemoveAction").Enabled,
            f.Get<TButtonState>("btnUp").Enabled, f.Get<TButtonState>("btnDown").Enabled};
  }
  bool Press(int key) {
    int character = 0;
    return form->Key(kTimeRangeList, key, character);
  }
  // The editor of a new time range, named and left with OK.
  void ExpectNewTimeRange(const std::string& name) {
    dialogs.ExpectModal("TTimeRangeSettingsForm", [name](TFormPresenter& f) {
      f.Type("edtName", name);
      f.Click("btnOK");
    });
  }
  void AddABC() {
    for (const char* name : {"A", "B", "C"}) AddTimeRange(model, model.TimeRanges.Count() + 1, name);
    model.TimeRanges.NextTimeRangeID = 4;
  }
};

TEST_F(TimeRangeList, AnEmptyModelShowsRestOfTimeSelectedWithOnlyAddEnabled) {
  Open();
  EXPECT_EQ(Shown(), (std::vector<std::string>{"rest of time"}));
  EXPECT_EQ(SelectedIndex(), 0);
  EXPECT_EQ(Buttons(), (std::vector<bool>{false, false, false, false}));
  EXPECT_TRUE(form->Form().Get<TActionState>("AddAction").Enabled);
  // Neither a double click nor Delete does anything on "rest of time".
  form->DoubleClick(kTimeRangeList, 0);
  EXPECT_FALSE(Press(VirtualKey::Delete));
  EXPECT_TRUE(asked.empty());
  EXPECT_FALSE(form->Changed());
}

TEST_F(TimeRangeList, UpAndDownStopAtTheEndsOfTheTimeRanges) {
  AddABC();
  Open();
  EXPECT_EQ(Shown(), (std::vector<std::string>{"A", "B", "C", "rest of time"}));
  EXPECT_EQ(SelectedIndex(), 0);
  EXPECT_EQ(Buttons(), (std::vector<bool>{true, true, false, true}));
  Select(1);
  EXPECT_EQ(Buttons(), (std::vector<bool>{true, true, true, true}));
  Select(2);
  EXPECT_EQ(Buttons(), (std::vector<bool>{true, true, true, false}));
  form->Click("btnDown");  // disabled: the neighbour is "rest of time"
  EXPECT_EQ(Shown(), (std::vector<std::string>{"A", "B", "C", "rest of time"}));
  Select(3);
  EXPECT_EQ(Buttons(), (std::vector<bool>{false, false, false, false}));
}

TEST_F(TimeRangeList, UpSwapsTheOrdersAndKeepsTheMovedOneSelected) {
  AddABC();
  Open();
  Select(2);
  form->Click("btnUp");
  EXPECT_EQ(Shown(), (std::vector<std::string>{"A", "C", "B", "rest of time"}));
  EXPECT_EQ(Orders(), (std::vector<int64_t>{0, 1, 2}));
  EXPECT_EQ(List().Selected()->Caption, "C");
  EXPECT_TRUE(form->Changed());
  form->Click("btnDown");
  EXPECT_EQ(Shown(), (std::vector<std::string>{"A", "B", "C", "rest of time"}));
  EXPECT_EQ(SelectedIndex(), 2);
}

TEST_F(TimeRangeList, AddTakesTheNextOrderAndIdAndRemovalRenumbers) {
  AddABC();
  Open();
  ExpectNewTimeRange("D");
  form->Execute("AddAction");
  ASSERT_EQ(Shown(), (std::vector<std::string>{"A", "B", "C", "D", "rest of time"}));
  const TTimeRange& added = *model.TimeRanges.At(3);
  EXPECT_EQ(added.Order, 3);
  EXPECT_EQ(added.TimeRangeID, 4);
  EXPECT_EQ(model.TimeRanges.NextTimeRangeID, 5);
  EXPECT_EQ(SelectedIndex(), 3);
  EXPECT_TRUE(form->Changed());

  Select(1);
  EXPECT_FALSE(Press(VirtualKey::Delete));  // consumed
  EXPECT_EQ(asked, (std::vector<std::string>{"B"}));
  EXPECT_EQ(Shown(), (std::vector<std::string>{"A", "C", "D", "rest of time"}));
  EXPECT_EQ(Orders(), (std::vector<int64_t>{0, 1, 2}));
  EXPECT_EQ(List().Selected()->Caption, "C");
  EXPECT_EQ(SelectedIndex(), 1);
  EXPECT_EQ(Buttons(), (std::vector<bool>{true, true, true, true}));

  // Removing the last time range leaves "rest of time" selected.
  for (int i = 0; i < 3; ++i) {
    Select(0);
    form->Execute("RemoveAction");
  }
  EXPECT_EQ(Shown(), (std::vector<std::string>{"rest of time"}));
  EXPECT_EQ(SelectedIndex(), 0);
  EXPECT_EQ(Buttons(), (std::vector<bool>{false, false, false, false}));
}

TEST_F(TimeRangeList, ARefusedRemovalKeepsTheTimeRangeAndChangesNothing) {
  AddABC();
  approve = false;
  Open();
  Select(1);
  form->Execute("RemoveAction");
  EXPECT_EQ(asked, (std::vector<std::string>{"B"}));
  EXPECT_EQ(Shown(), (std::vector<std::string>{"A", "B", "C", "rest of time"}));
  EXPECT_EQ(SelectedIndex(), 1);
  EXPECT_FALSE(form->Changed());
}

TEST_F(TimeRangeList, ACancelledNewTimeRangeLeavesTheListAsItWas) {
  AddABC();
  Open();
  dialogs.ExpectModal("TTimeRangeSettingsForm", ModalResult::Cancel);
  EXPECT_FALSE(Press(VirtualKey::Insert));
  EXPECT_EQ(Shown(), (std::vector<std::string>{"A", "B", "C", "rest of time"}));
  EXPECT_EQ(model.TimeRanges.NextTimeRangeID, 4);
  EXPECT_FALSE(form->Changed());
}

TEST_F(TimeRangeList, OrdersWithGapsStillPutTheNewTimeRangeAtTheEnd) {
  AddABC();
  for (int32_t i = 0; i < 3; ++i) model.TimeRanges.At(i)->Order = 5 + 2 * i;
  Open();
  ExpectNewTimeRange("D");
  form->Execute("AddAction");
  EXPECT_EQ(Shown(), (std::vector<std::string>{"A", "B", "C", "D", "rest of time"}));
  EXPECT_EQ(Orders(), (std::vector<int64_t>{0, 1, 2, 3}));
}

TEST_F(TimeRangeList, EditAndDoubleClickOpenTheEditorOfTheSelectedTimeRange) {
  AddABC();
  Open();
  dialogs.ExpectModal("TTimeRangeSettingsForm", [](TFormPresenter& f) { f.Click("btnOK"); });
  Select(1);
  form->DoubleClick(kTimeRangeList, 1);
  EXPECT_FALSE(form->Changed());  // OK without a change
  EXPECT_EQ(SelectedIndex(), 1);
  dialogs.ExpectModal("TTimeRangeSettingsForm", [](TFormPresenter& f) {
    auto& name = f.Form().Get<TEditState>("edtName");
    name.SelStart = static_cast<int>(name.Text.size());
    f.Type("edtName", "2");
    f.Click("btnOK");
  });
  form->Execute("EditAction");
  EXPECT_TRUE(form->Changed());
  EXPECT_EQ(Shown(), (std::vector<std::string>{"A", "B2", "C", "rest of time"}));
  EXPECT_EQ(SelectedIndex(), 1);
}

TEST_F(TimeRangeList, TheVacationAndHolidayDialogsCountOnlyWhenTheyChangedSomething) {
  Open();
  dialogs.ExpectModal("TVacationsForm", ModalResult::Ok);
  form->Click("btnVacations");
  EXPECT_FALSE(form->Changed());
  dialogs.ExpectModal("TVacationsForm", [](TFormPresenter& f) {
    f.Execute("AddAction");
    f.Click("btnOK");
  });
  form->Click("btnVacations");
  EXPECT_TRUE(form->Changed());
  EXPECT_EQ(model.Vacations.Count(), 1);
  dialogs.ExpectModal("THolidaysForm", ModalResult::Ok);
  form->Click("btnHolidays");
  dialogs.ExpectModal("TTimeRangeCheckForm", ModalResult::Cancel);
  form->Click("btnCheck");
}

TEST(ShowTimeRanges, AnswersTheChangeWhateverClosedTheDialog) {
  TScriptedDialogServices dialogs;
  TTimeRanges model;
  AddTimeRange(model, 1, "A");
  AddTimeRange(model, 2, "B");
  dialogs.ExpectModal("TTimeRangesForm", [](TFormPresenter& f) {
    f.SelectItem(kTimeRangeList, 1);
    f.Click("btnUp");
    f.Click("btnClose");
  });
  EXPECT_TRUE(ShowTimeRanges(model, nullptr));
  EXPECT_EQ(model.TimeRanges.At(0)->Name, "B");
  dialogs.ExpectModal("TTimeRangesForm", [](TFormPresenter& f) { f.Click("btnClose"); });
  EXPECT_FALSE(ShowTimeRanges(model, nullptr));
  EXPECT_EQ(dialogs.Problems(), "");
}

}  // namespace
