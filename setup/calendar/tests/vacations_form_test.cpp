// The company vacations dialog over a time model built in memory: the list's
// texts, names, the day and month editor, removal guarded by use and leaving
// the dialog.
#include "setup/calendar/vacations_form.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "dialogs/common/regional_settings.h"
#include "dialogs/common/scripted_dialog_services.h"
#include "setup/calendar/tests/calendar_fixture.h"

namespace {

constexpr const char* kVacationList = "lvVacations";

// English month names with "." between the parts of a date.
class TDottedEnglish : public TFixedRegionalSettings {
 public:
  TDottedEnglish() : TFixedRegionalSettings("en_US") {}
  std::string DateSeparator() const override { return "."; }
};

class VacationsDialog : public testing::Test {
 protected:
  VacationsDialog() { m_former = SetRegionalSettings(&m_regional); }
  ~VacationsDialog() override { SetRegionalSettings(m_former); }
  void TearDown() override { EXPECT_EQ(dialogs.Problems(), ""); }

  void Open() {
    form = std::make_unique<TVacationsModel>(model);
    form->Create();
    form->BeginShow(true);
  }
  TFormState& F() { return form->Form(); }
  TListViewState& List() { return F().Get<TListViewState>(kVacationList); }
  TEditState& Edit(const char* name) { return F().Get<TEditState>(name); }
  std::vector<std::string> Captions() {
    std::vector<std::string> captions;
    for (int i = 0; i < List().Count(); ++i) captions.push_back(List().Item(i).Caption);
    return captions;
  }
  int Index(const std::string& caption) {
    for (int i = 0; i < List().Count(); ++i)
      if (List().Item(i).Caption == caption) return i;
    throw std::out_of_range(caption);
  }
  void Select(std::initializer_list<const char*> captions) {
    for (int i = 0; i < List().Count(); ++i)
      if (List().Item(i).Selected) form->SelectItem(kVacationList, i, false);
    for (const char* caption : captions) form->SelectItem(kVacationList, Index(caption));
  }
  const TVacation& Selected() {
    const TListItem* item = List().Selected();
    if (item == nullptr) throw std::logic_error("no vacation selected");
    return *static_cast<const TVacation*>(item->Data);
  }
  // Replaces the field's text key by key and leaves the field.
  void TypeInto(const char* name, const std::string& text) {
    auto& edit = Edit(name);
    form->Focus(name);
    edit.SelStart = static_cast<int>(edit.Text.size());
    form->Type(name, std::string(edit.Text.size(), '\b'));
    form->Type(name, text);
    form->Focus(kVacationList);
  }
  void ChooseMonth(const char* combo, int month) { form->ChooseItem(combo, month - 1); }
  void ExpectError(const std::string& text) { dialogs.ExpectMessage("TaviSet", text, ModalResult::Ok); }

  TTimeRanges model;
  TScriptedDialogServices dialogs;
  std::unique_ptr<TVacationsModel> form;

 private:
  TDottedEnglish m_regional;
  const IRegionalSettings* m_former = nullptr;
};

TEST_F(VacationsDialog, NewVacationsRunFromTheFirstOfJanuaryAndCountTheirNamesUp) {
  Open();
  form->Execute("AddAction");
  ASSERT_EQ(List().Count(), 1);
  EXPECT_EQ(List().Item(0).Caption, "New vacation");
  EXPECT_EQ(List().Item(0).SubItems, (std::vector<std::string>{"1. January", "1. January"}));
  EXPECT_EQ(F().ActiveControl, "edtName");
  form->Execute("AddAction");
  EXPECT_EQ(Captions(), (std::vector<std::string>{"New vacation", "New vacation (1)"}));
  EXPECT_EQ(form->WorkingList().NextID, 2);
  EXPECT_EQ(F().Get<TLabelState>("lblFromSeparator").Caption, ".");
}

TEST_F(VacationsDialog, APeriodOverTheTurnOfTheYearMatchesNoDayButTwoPeriodsCoverIt) {
  Open();
  form->Execute("AddAction");
  TypeInto("edtName", "Turn");
  TypeInto("edtFromDay", "24");
  ChooseMonth("cboFromMonth", 12);
  TypeInto("edtToDay", "2");
  EXPECT_EQ(List().Selected()->SubItems, (std::vector<std::string>{"24. December", "2. January"}));
  const TVacation& turn = Selected();
  EXPECT_FALSE(turn.FallsOn(12, 31));
  EXPECT_FALSE(turn.FallsOn(1, 1));
  EXPECT_FALSE(turn.FallsOn(12, 24));

  form->Execute("AddAction");
  TypeInto("edtFromDay", "24");
  ChooseMonth("cboFromMonth", 12);
  TypeInto("edtToDay", "31");
  ChooseMonth("cboToMonth", 12);
  const TVacation& end = Selected();
  form->Execute("AddAction");
  TypeInto("edtToDay", "2");
  const TVacation& start = Selected();
  EXPECT_TRUE(end.FallsOn(12, 31));
  EXPECT_TRUE(start.FallsOn(1, 1));
  EXPECT_FALSE(start.FallsOn(1, 3));
}

TEST_F(VacationsDialog, AChosenMonthLowersADayItCannotHave) {
  AddVacation(model, 1, "Spring", 3, 31, 3, 31);
  Open();
  Select({"Spring"});
  ChooseMonth("cboFromMonth", 4);
  EXPECT_EQ(Edit("edtFromDay").Text, "30");
  EXPECT_EQ(Selected().FromDay, 30);
  EXPECT_EQ(Selected().FromMonth, 4);
  ChooseMonth("cboFromMonth", 2);
  EXPECT_EQ(Edit("edtFromDay").Text, "29");
  EXPECT_EQ(List().Selected()->SubItems[0], "29. February");
  // Typed beyond the month's days: the field keeps the most it may have.
  TypeInto("edtToDay", "35");
  EXPECT_EQ(Edit("edtToDay").Text, "31");
  EXPECT_TRUE(form->Modified());
}

TEST_F(VacationsDialog, DayFieldsTakeDigitsOnlyAndNeverZero) {
  AddVacation(model, 1, "Summer", 7, 10, 8, 20);
  Open();
  Select({"Summer"});
  TypeInto("edtFromDay", "0");
  EXPECT_EQ(Edit("edtFromDay").Text, "1");
  EXPECT_EQ(Selected().FromDay, 1);
  TypeInto("edtToDay", "-5");
  EXPECT_EQ(Edit("edtToDay").Text, "5");
  TypeInto("edtToDay", "x");  // nothing typed: the field was left empty
  EXPECT_EQ(Edit("edtToDay").Text, "1");
}

TEST_F(VacationsDialog, RenamesAreCheckedWithoutRegardToCase) {
  AddVacation(model, 1, "Summer", 7, 1, 7, 31);
  AddVacation(model, 2, "Winter", 2, 1, 2, 14);
  Open();
  Select({"Summer"});
  ExpectError("Vacation with this name allready exists!");
  TypeInto("edtName", "wINTER");
  EXPECT_EQ(Edit("edtName").Text, "Summer");
  TypeInto("edtName", "SUMMER");
  EXPECT_EQ(Selected().Name, "SUMMER");
  ExpectError("Name of vacation may not be empty!");
  TypeInto("edtName", "  ");
  EXPECT_EQ(Edit("edtName").Text, "SUMMER");
  EXPECT_EQ(Captions(), (std::vector<std::string>{"SUMMER", "Winter"}));
}

TEST_F(VacationsDialog, RemovalKeepsAndDeselectsAVacationInUse) {
  AddVacation(model, 1, "Autumn", 10, 1, 10, 7);
  AddVacation(model, 2, "Easter", 4, 1, 4, 7);
  AddVacation(model, 3, "Summer", 7, 1, 7, 31);
  AddVacation(model, 4, "Winter", 2, 1, 2, 7);
  AddTimeRange(model, 1, "Closed")->VacationIDs.Insert(2);
  Open();
  Select({"Autumn", "Easter", "Summer"});
  ExpectError("The vacation 'Easter' is still in use.\nYou can not remove it!");
  form->Execute("RemoveAction");
  EXPECT_EQ(Captions(), (std::vector<std::string>{"Easter", "Winter"}));
  EXPECT_FALSE(List().Item(0).Selected);
  EXPECT_EQ(form->WorkingList().Count(), 2);
  EXPECT_EQ(model.Vacations.Count(), 4);  // nothing written before OK
  EXPECT_TRUE(form->Modified());
}

TEST_F(VacationsDialog, LeavingWritesOnlyAChangeAndAsksBeforeLosingOne) {
  AddVacation(model, 1, "Summer", 7, 1, 7, 31);
  model.Vacations.NextID = 2;
  dialogs.ExpectModal("TVacationsForm", [](TFormPresenter& f) { f.Click("btnOK"); });
  EXPECT_FALSE(ShowVacationsForm(model));
  dialogs.ExpectModal("TVacationsForm", [](TFormPresenter& f) { f.Click("btnCancel"); });
  EXPECT_FALSE(ShowVacationsForm(model));

  dialogs.ExpectModal("TVacationsForm", [](TFormPresenter& f) {
    f.Execute("AddAction");
    f.Click("btnCancel");
    f.Click("btnCancel");
  });
  dialogs.ExpectMessage("TaviSet", "All changes will get lost. Continue?", ModalResult::No);
  dialogs.ExpectMessage("TaviSet", "All changes will get lost. Continue?", ModalResult::Yes);
  EXPECT_FALSE(ShowVacationsForm(model));
  EXPECT_EQ(model.Vacations.Count(), 1);

  dialogs.ExpectModal("TVacationsForm", [](TFormPresenter& f) {
    f.Execute("AddAction");
    f.Click("btnOK");
  });
  EXPECT_TRUE(ShowVacationsForm(model));
  ASSERT_EQ(model.Vacations.Count(), 2);
  EXPECT_EQ(model.Vacations.NextID, 3);
  EXPECT_EQ(model.Vacations.At(1)->Name, "New vacation");
}

TEST_F(VacationsDialog, AStoredMonthOutsideTheYearShowsNoMonthAndStaysUntouched) {
  AddVacation(model, 1, "Odd", 13, 5, 7, 9);
  Open();
  Select({"Odd"});
  EXPECT_EQ(List().Selected()->SubItems, (std::vector<std::string>{"5", "9. July"}));
  EXPECT_EQ(F().Get<TComboBoxState>("cboFromMonth").ItemIndex, -1);
  TypeInto("edtToDay", "10");
  EXPECT_EQ(Selected().FromMonth, 13);
  EXPECT_EQ(Selected().ToDay, 10);
}

}  // namespace
