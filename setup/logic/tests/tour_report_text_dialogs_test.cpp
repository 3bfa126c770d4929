// The camera tour and report text lists with their settings dialogs over a
// current setup: the name proposal, buttons of an empty list, removal with
// Yes to all and the tour's state profile question, several entries at once,
// the id checks, the position list and its 99 rows and the help area.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "dialogs/common/string_table.h"
#include "setup/logic/position_dialogs.h"
#include "setup/logic/report_text_dialog.h"
#include "setup/logic/tests/alarm_fixture.h"
#include "setup/logic/tour_config_dialog.h"
#include "setup/logic/tour_text_list_dialogs.h"
#include "setup/toolkit/current_setup.h"
#include "setupmodel/report_texts.h"
#include "setupmodel/server_setup.h"
#include "setupmodel/state_profile.h"
#include "setupmodel/tours_cycles.h"

namespace {

constexpr char kTours[] = "CT_LV_TourList";
constexpr char kTexts[] = "RT_LV_ReportText";
constexpr char kPositions[] = "CT_LV_PositionList";

class TourAndTextDialogs : public alarm_test::TAlarmDialogsTest {
 protected:
  TourAndTextDialogs() {
    TSetupSource setup = [this] { return &Model(); };
    const TFormRegistry* registry = &forms;
    forms.Register(kAddPositionDialogName, [] { return std::make_unique<TAddPositionDlg>(); });
    forms.Register(kTourConfigDialogName, [registry, setup] { return std::make_unique<TTourConfigDlg>(*registry, setup); });
    forms.Register(kReportTextDialogName, [setup] { return std::make_unique<TReportTextDlg>(setup); });
    forms.CreateAll({});
    tours.emplace(forms, setup);
    texts.emplace(forms, setup);
    tours->BeginShow(true);
    texts->BeginShow(true);
  }
  ~TourAndTextDialogs() override {
    tours->EndShow();
    texts->EndShow();
  }
  TTourConfigDlg& Tour() { return *forms.FindAs<TTourConfigDlg>(kTourConfigDialogName); }
  TReportTextDlg& Text() { return *forms.FindAs<TReportTextDlg>(kReportTextDialogName); }

  CCameraTour* AddTour(int32_t id, const std::string& name, int32_t milliseconds = 5000, bool enabled = true,
                       const std::string& description = "", const std::vector<int>& positions = {}) {
    auto* tour = new CCameraTour(&Model().ServerInterface(), id, name, description, enabled, milliseconds);
    EXPECT_TRUE(Model().CameraTours().Add(tour));
    for (int position : positions) tour->Positions().AddEntry(new CCameraPositionEntry(position, true));
    return tour;
  }
  CReportText* AddText(int32_t id, const std::string& name, const std::string& text, bool enabled = true) {
    auto* made = new CReportText(&Model().ServerInterface(), id, name, text, enabled);
    EXPECT_TRUE(Model().ReportTexts().Add(made));
    return made;
  }
  static std::vector<int> Positions(CCameraTour& tour) {
    std::vector<int> numbers;
    tour.Positions().ForEach([&numbers](CCameraPositionEntry* e) { numbers.push_back(e->GetPosition()); });
    return numbers;
  }
  static void Select(TResourceListDlg& list, const char* name, const std::vector<int>& rows) {
    list.FillList();
    list.Form().Get<TListViewState>(name).SelectOnly(nullptr);
    for (int row : rows) list.SelectItem(name, row);
  }
  void ExpectQuestion(uint32_t text, const std::string& name, int32_t id, int answer) {
    dialogs.ExpectMessage(TaviSetString(10950), FormatText(TaviSetString(text), {name, std::to_string(id)}), answer);
  }
  // The next position dialog: starts at 1 and focused; typed (none: Cancel) then OK.
  void ExpectPosition(const char* typed) {
    dialogs.ExpectModal(kAddPositionDialogName, [typed](TFormPresenter& f) {
      EXPECT_EQ(f.Form().Get<TSpinEditState>("NP_SE_Position").Text, "1");
      EXPECT_EQ(f.Form().ActiveControl, "NP_SE_Position");
      if (typed == nullptr) {
        f.Click("NP_BT_Cancel");
        return;
      }
      f.Form().Get<TSpinEditState>("NP_SE_Position").UserText(typed);
      f.Click("NP_BT_Ok");
    });
  }
  // A source list with every tour (or text) given selected, as the list dialog passes it.
  template <class Object>
  static void SelectAll(TListViewState& source, const std::vector<Object*>& objects) {
    for (Object* object : objects) {
      TListItem& row = source.Add();
      row.Data = object;
      row.Selected = true;
    }
  }

  std::optional<TTourListDlg> tours;
  std::optional<TReportTextListDlg> texts;
};

TEST_F(TourAndTextDialogs, AddingProposesTheFirstFreeNumberedNameAndTheNextId) {
  AddTour(3, "New tour");
  AddTour(8, "new TOUR(1)");
  dialogs.ExpectModal(kTourConfigDialogName, [](TFormPresenter& f) {
    EXPECT_EQ(f.Form().Get<TEditState>("CT_E_Name").Text, "New tour(2)");
    EXPECT_EQ(f.Form().Get<TEditState>("CT_E_Description").Text, "New tour(2)");
    EXPECT_EQ(f.Form().Get<TEditState>("CT_E_TourID").Text, "9");
    EXPECT_EQ(f.Form().Get<TSpinEditState>("CT_SE_DwellTime").Value, 5);
    EXPECT_TRUE(f.Form().Get<TCheckBoxState>("CT_CB_Enabled").Checked());
    EXPECT_EQ(f.Form().ActiveControl, "CT_CB_Enabled");
    f.Click("CT_BT_Ok");
  });
  tours->Click("CT_BT_Add");
  CCameraTour* made = Model().CameraTours().Find(9);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetWaitingTime(), 5000);
  const auto& rows = tours->Form().Get<TListViewState>(kTours);
  EXPECT_EQ(rows.Selected()->Data, made);
  EXPECT_EQ(rows.Selected()->SubItems, (std::vector<std::string>{"New tour(2)", "New tour(2)", "5", ""}));
}

TEST_F(TourAndTextDialogs, AnEmptyListDisablesEditAndRemoveAndADoubleClickAdds) {
  for (TResourceListDlg* list : {static_cast<TResourceListDlg*>(&*tours), static_cast<TResourceListDlg*>(&*texts)}) {
    list->FillList();
    const std::string prefix = list == &*tours ? "CT" : "RT";
    EXPECT_TRUE(list->Form().Control(prefix + "_BT_Add").Enabled);
    EXPECT_FALSE(list->Form().Control(prefix + "_BT_Edit").Enabled);
    EXPECT_FALSE(list->Form().Control(prefix + "_BT_Remove").Enabled);
    const char* dialog = list == &*tours ? kTourConfigDialogName : kReportTextDialogName;
    dialogs.ExpectModal(dialog, [prefix](TFormPresenter& f) {
      EXPECT_TRUE(f.Form().Get<TEditState>((prefix + "_E_Name").c_str()).Enabled);
      f.Click(prefix + "_BT_Cancel");
    });
    list->DoubleClick(prefix == "CT" ? kTours : kTexts);
  }
  EXPECT_EQ(Model().CameraTours().Count(), 0);
  EXPECT_EQ(Model().ReportTexts().Count(), 0);
}

TEST_F(TourAndTextDialogs, NoThenYesToAllRemovesTheSecondAndThirdWithoutAnotherQuestion) {
  AddText(1, "One", "a");
  AddText(2, "Two", "b");
  AddText(3, "Three", "c");
  Select(*texts, kTexts, {0, 1, 2});
  ExpectQuestion(10412, "One", 1, ModalResult::No);
  ExpectQuestion(10412, "Two", 2, ModalResult::YesToAll);
  texts->Click("RT_BT_Remove");
  EXPECT_NE(Model().ReportTexts().Find(1), nullptr);
  EXPECT_EQ(Model().ReportTexts().Count(), 1);
  EXPECT_EQ(Captions(texts->Form().Get<TListViewState>(kTexts)), (std::vector<std::string>{"1"}));
}

TEST_F(TourAndTextDialogs, RemovalQuestionNamesTheTextWithItsId) {
  AddText(3, "Alarm text", "x");
  texts->FillList();
  dialogs.ExpectMessage(TaviSetString(10950), "Are you sure you want to remove report text: Alarm text(3)?",
                        ModalResult::Yes);
  texts->Click("RT_BT_Remove");
  EXPECT_EQ(Model().ReportTexts().Count(), 0);
}

TEST_F(TourAndTextDialogs, ATourOfAStateProfileAsksAgainAfterTheRemovalQuestion) {
  struct TCase {
    int Removal;
    std::optional<int> Profile;  // the answer to 10456; none: not asked
    bool Removed;
  };
  const TCase cases[] = {{ModalResult::Yes, ModalResult::No, false},
                         {ModalResult::Yes, ModalResult::Yes, true},
                         {ModalResult::YesToAll, std::nullopt, true}};
  TVideoInput* camera = AddInput(device, 1, "Dome");
  int32_t next = 1;
  for (const TCase& c : cases) {
    CCameraTour* tour = AddTour(next, "T" + std::to_string(next));
    auto* profile = new CStateProfile(&Model().ServerInterface(), next, "SP" + std::to_string(next), "", true);
    ASSERT_TRUE(Model().StateProfiles().Add(profile));
    auto* entry = new CPTZEntry(camera);
    entry->SetTour(tour);
    profile->PTZHeads().AddEntry(entry);
    tours->FillList(tour);
    ExpectQuestion(10454, tour->GetName(), next, c.Removal);
    if (c.Profile) dialogs.ExpectMessage(TaviSetString(10950), TaviSetString(10456), *c.Profile);
    tours->Click("CT_BT_Remove");
    EXPECT_EQ(Model().CameraTours().Find(next) == nullptr, c.Removed);
    EXPECT_EQ(entry->GetTour() == nullptr, c.Removed);
    ++next;
  }
}

TEST_F(TourAndTextDialogs, SeveralEntriesKeepFlagsAndTextsLeftAlone) {
  struct TCase {
    const char* Typed;  // none: "***" stays
    bool ClickActive;  // grey becomes checked
    std::vector<bool> Active;
    std::vector<std::string> Texts;
  };
  const TCase cases[] = {
      {nullptr, false, {true, false}, {"%AN\\n", "Gate %TH"}},
      {"Typed %DD", true, {true, true}, {"Typed %DD", "Typed %DD"}},
  };
  int32_t next = 1;
  for (const TCase& c : cases) {
    std::vector<CReportText*> objects = {AddText(next, "A" + std::to_string(next), "%AN\\n", true),
                                         AddText(next + 1, "B" + std::to_string(next), "Gate %TH", false)};
    next += 2;
    TListViewState source("Source");
    SelectAll(source, objects);
    Show(Text(), objects[0], [&](TFormPresenter& f) {
      EXPECT_EQ(f.Form().Get<TEditState>("RT_E_Name").Text, "***");
      EXPECT_EQ(f.Form().Get<TEditState>("RT_E_Description").Text, "***");
      EXPECT_EQ(f.Form().Get<TCheckBoxState>("RT_CB_Enabled").State, TCheckState::Grayed);
      if (c.ClickActive) f.Click("RT_CB_Enabled");
      if (c.Typed != nullptr) f.Form().Get<TEditState>("RT_E_Description").Text = c.Typed;
      f.Click("RT_BT_Ok");
    }, &source);
    for (size_t i = 0; i < objects.size(); ++i) {
      EXPECT_EQ(objects[i]->IsEnabled(), c.Active[i]) << i;
      EXPECT_EQ(objects[i]->GetText(), c.Texts[i]) << i;
    }
  }
}

TEST_F(TourAndTextDialogs, TextsAreStoredAsTypedAndTakenIdsAreRefused) {
  AddText(4, "Old", "x");
  Show(Text(), static_cast<CReportText*>(nullptr), [&](TFormPresenter& f) {
    EXPECT_EQ(f.Form().Get<TEditState>("RT_E_Name").Text, "New report text");
    EXPECT_EQ(f.Form().Get<TEditState>("RT_E_Description").Text, "New report text");
    f.Form().Get<TEditState>("RT_E_TextID").Text = "4";
    ExpectMessage(10140, ModalResult::Ok);
    f.Click("RT_BT_Ok");
    EXPECT_EQ(f.Form().ModalResult, ModalResult::None);
    EXPECT_EQ(f.Form().ActiveControl, "RT_E_TextID");
    f.Form().Get<TEditState>("RT_E_TextID").Text = "5";
    f.Form().Get<TEditState>("RT_E_Description").Text = "%AN at %TH:%TM\\n\\x07";
    f.Click("RT_BT_Ok");
  });
  CReportText* made = Model().ReportTexts().Find(5);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetText(), "%AN at %TH:%TM\\n\\x07");
  EXPECT_EQ(made->GetName(), "New report text");
}

TEST_F(TourAndTextDialogs, HelpAreaStartsHiddenAndKeepsItsStateBetweenShowings) {
  struct TStep {
    std::string_view Press;  // "&Help" button, F1 key or nothing
    bool ShownAtOpening;
    bool ShownAfter;
  };
  const TStep steps[] = {{"HintBt", false, true}, {"", true, true}, {"F1", true, false}, {"", false, false}};
  AddText(1, "One", "a");
  for (const TStep& step : steps) {
    Show(Text(), Model().ReportTexts().Find(1), [&](TFormPresenter& f) {
      EXPECT_EQ(Text().HelpShown(), step.ShownAtOpening);
      if (step.Press == "HintBt") f.Click("HintBt");
      if (step.Press == "F1") {
        int key = VirtualKey::F1, character = 0;
        f.Key("RT_E_Description", key, character);
      }
      EXPECT_EQ(Text().HelpShown(), step.ShownAfter);
      f.Click("RT_BT_Cancel");
    });
  }
  EXPECT_TRUE(Text().Form().Get<TMemoState>("Memo1").FixedPitch);
  EXPECT_TRUE(Text().Form().Get<TMemoState>("Memo2").ReadOnly);
}

TEST_F(TourAndTextDialogs, NinetyNinePositionsRefuseAnotherUntilOneIsRemoved) {
  std::vector<int> many(99, 7);
  CCameraTour* tour = AddTour(1, "Full", 5000, true, "", many);
  Show(Tour(), tour, [&](TFormPresenter& f) {
    auto& rows = f.Form().Get<TListViewState>(kPositions);
    EXPECT_EQ(rows.Count(), 99);
    f.Click("CT_BT_Add");  // no position dialog
    EXPECT_EQ(rows.Count(), 99);
    f.Click("CT_BT_Remove");  // the first row is selected at opening
    ExpectPosition("0");
    f.Click("CT_BT_Add");
    EXPECT_EQ(rows.Count(), 99);
    EXPECT_EQ(rows.Item(98).Caption, "0");
    EXPECT_TRUE(rows.Item(98).Selected);
    f.Click("CT_BT_Ok");
  });
  std::vector<int> expected(98, 7);
  expected.push_back(0);
  EXPECT_EQ(Positions(*tour), expected);
}

TEST_F(TourAndTextDialogs, PositionDialogStartsAtOneAndRefusesNumbersAbove99) {
  TAddPositionDlg& dialog = *forms.FindAs<TAddPositionDlg>(kAddPositionDialogName);
  struct TCase {
    const char* Typed;
    bool Accepted;
  };
  for (const TCase& c : {TCase{"100", false}, TCase{"0", true}, TCase{"99", true}, TCase{"", false}}) {
    dialogs.ExpectModal(kAddPositionDialogName, [&](TFormPresenter& f) {
      EXPECT_EQ(f.Form().Get<TSpinEditState>("NP_SE_Position").Text, "1");
      f.Form().Get<TSpinEditState>("NP_SE_Position").UserText(c.Typed);
      f.Click("NP_BT_Ok");
      EXPECT_EQ(f.Form().ModalResult, c.Accepted ? ModalResult::Ok : ModalResult::None) << c.Typed;
      if (!c.Accepted) f.Click("NP_BT_Cancel");
    });
    EXPECT_EQ(DialogServices().ShowModal(dialog), c.Accepted ? ModalResult::Ok : ModalResult::Cancel);
  }
}

TEST_F(TourAndTextDialogs, MovingTheOnlySelectedRowUpFromRowTwo) {
  CCameraTour* tour = AddTour(1, "T", 5000, true, "", {4, 9, 2});
  Show(Tour(), tour, [&](TFormPresenter& f) {
    auto& rows = f.Form().Get<TListViewState>(kPositions);
    rows.SelectOnly(nullptr);
    f.SelectItem(kPositions, 1);
    EXPECT_TRUE(f.Form().Control("CT_BB_Up").Enabled);
    f.Click("CT_BB_Up");
    EXPECT_EQ(Captions(rows), (std::vector<std::string>{"9", "4", "2"}));
    EXPECT_TRUE(rows.Item(0).Selected);
    EXPECT_FALSE(rows.Item(1).Selected);
    EXPECT_FALSE(f.Form().Control("CT_BB_Up").Enabled);
    EXPECT_TRUE(f.Form().Control("CT_BB_Down").Enabled);
    f.Click("CT_BT_Ok");
  });
  EXPECT_EQ(Positions(*tour), (std::vector<int>{9, 4, 2}));
}

TEST_F(TourAndTextDialogs, CancelAfterAddingAndRemovingKeepsTheTourPositions) {
  CCameraTour* tour = AddTour(1, "T", 5000, true, "", {4, 9});
  Show(Tour(), tour, [&](TFormPresenter& f) {
    ExpectPosition("12");
    f.Click("CT_BT_Add");
    ExpectPosition(nullptr);
    f.Click("CT_BT_Add");
    f.SelectItem(kPositions, 0);
    f.Click("CT_BT_Remove");
    EXPECT_EQ(Captions(f.Form().Get<TListViewState>(kPositions)), (std::vector<std::string>{"9"}));
    f.Click("CT_BT_Cancel");
  });
  EXPECT_EQ(Positions(*tour), (std::vector<int>{4, 9}));
  EXPECT_EQ(Tour().Form().Get<TListViewState>(kPositions).Count(), 0);
}

TEST_F(TourAndTextDialogs, SeveralToursShowTheCommonDwellTimeAndKeepTheirsUnlessChanged) {
  struct TCase {
    int32_t Times[2];
    int Shown;
    const char* Typed;  // none: the field is left alone
    int32_t Stored[2];
  };
  const TCase cases[] = {
      {{5000, 10000}, 1, nullptr, {5000, 10000}},
      {{10000, 10000}, 10, nullptr, {10000, 10000}},
      {{5000, 10000}, 1, "3", {3000, 3000}},
  };
  int32_t next = 1;
  for (const TCase& c : cases) {
    std::vector<CCameraTour*> objects = {AddTour(next, "T" + std::to_string(next), c.Times[0], true, "d", {1}),
                                         AddTour(next + 1, "U" + std::to_string(next), c.Times[1], false, "e")};
    next += 2;
    TListViewState source("Source");
    SelectAll(source, objects);
    Show(Tour(), objects[0], [&](TFormPresenter& f) {
      EXPECT_EQ(f.Form().Get<TSpinEditState>("CT_SE_DwellTime").Value, c.Shown);
      EXPECT_FALSE(f.Form().Control("CT_GB_Positions").Enabled);
      EXPECT_EQ(f.Form().Get<TListViewState>(kPositions).Count(), 0);
      EXPECT_EQ(f.Form().Get<TCheckBoxState>("CT_CB_Enabled").State, TCheckState::Grayed);
      if (c.Typed != nullptr) {
        f.Form().Get<TSpinEditState>("CT_SE_DwellTime").UserText(c.Typed);
        f.Change("CT_SE_DwellTime");
      }
      f.Click("CT_BT_Ok");
    }, &source);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(objects[i]->GetWaitingTime(), c.Stored[i]) << i;
    EXPECT_TRUE(objects[0]->IsEnabled());
    EXPECT_FALSE(objects[1]->IsEnabled());
    EXPECT_EQ(objects[0]->GetDescription(), "d");
    EXPECT_EQ(Positions(*objects[0]), (std::vector<int>{1}));
  }
}

TEST_F(TourAndTextDialogs, TakenIdIsRefusedAndTheDialogStaysOpen) {
  AddTour(2, "Old");
  Show(Tour(), static_cast<CCameraTour*>(nullptr), [&](TFormPresenter& f) {
    f.Form().Get<TEditState>("CT_E_TourID").Text = "2";
    ExpectMessage(10140, ModalResult::Ok);
    f.Click("CT_BT_Ok");
    EXPECT_EQ(f.Form().ModalResult, ModalResult::None);
    f.Click("CT_BT_Cancel");
  });
  EXPECT_EQ(Model().CameraTours().Count(), 1);
}

TEST_F(TourAndTextDialogs, TourRowShowsSecondsAndPositionCount) {
  AddTour(6, "Round", 12000, true, "yard", {3, 1});
  tours->FillList();
  const auto& rows = tours->Form().Get<TListViewState>(kTours);
  ASSERT_EQ(rows.Count(), 1);
  EXPECT_EQ(rows.Item(0).SubItems, (std::vector<std::string>{"Round", "yard", "12", "2"}));
  EXPECT_EQ(rows.Columns[3].Caption, "Dwell time [s]");
}

}  // namespace
