// The right profile list and settings dialogs in the setup program: rows in
// ascending id with their counts, the proposals of a new profile and what it
// stores, several profiles at once, the checks of OK, the groups' buttons and
// working lists, removal with the users' check, and Activate and Deactivate.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "setup/logic/right_profile_list_dialog.h"
#include "setup/logic/tests/logic_dialog_fixture.h"
#include "setup/toolkit/current_setup.h"
#include "setup/toolkit/taviset_string.h"
#include "setupmodel/interface_setup.h"
#include "setupmodel/right_profile.h"
#include "setupmodel/server_setup.h"
#include "setupmodel/users.h"
#include "setupmodel/video_resource.h"

namespace {

// Works the right profile list and its settings dialog against the profiles, inputs and users of
// the current setup. The constructor opens the list; a test fills the model, selects rows and
// clicks a list button, and the settings dialog then runs the lambda queued for it. Browsers and
// questions are queued inside that lambda, ahead of the click or key that needs them. The settings
// dialog edits working lists of its own, so the tests look at those during a showing and at the
// profile's lists after it.
class RightProfiles : public logic_test::TLogicDialogTest {
 protected:
  RightProfiles() {
    list = forms.FindAs<TRightProfileListDlg>(kRightProfileListDialogName);
    settings = forms.FindAs<TRightProfileDlg>(kRightProfileDialogName);
    list->BeginShow(true);
  }

  CServerSetupObject& Model() { return *CurrentSetup(); }
  CRightProfile* AddProfile(int32_t id, const std::string& name, const std::string& description = "",
                            bool enabled = true) {
    auto* profile = new CRightProfile(&Model().ServerInterface(), id, name, description, enabled);
    EXPECT_TRUE(Model().RightProfiles().Add(profile));
    return profile;
  }
  TVideoInput* AddInput(int32_t globalId, const std::string& name) {
    // One device serves all inputs and is made with the first of them. Tests that add no input
    // therefore have no device among the setup's users.
    if (m_device == nullptr) {
      m_device = new CTK_SO_Keyboard(nullptr, 9, 100, "Matrix", "", "");
      EXPECT_TRUE(Model().Users().AddUser(m_device, true));
    }
    auto* input = new TVideoInput(m_device, globalId, globalId, name, "", true, false, 0, false, 0);
    EXPECT_TRUE(Model().VideoInputs().Add(input));
    return input;
  }
  TListViewState& Rows() { return list->Form().Get<TListViewState>("RP_LV_ProfileList"); }
  // FillList picks up profiles added directly to the model. The selection is then cleared, so
  // exactly the given rows are selected.
  void Select(const std::vector<int>& rows) {
    list->FillList();
    Rows().SelectOnly(nullptr);
    for (int row : rows) list->SelectItem("RP_LV_ProfileList", row);
  }
  static std::string Field(TFormPresenter& f, const char* name) { return f.Form().Get<TEditState>(name).Text; }
  static bool Enabled(TFormPresenter& f, const char* name) { return f.Form().Control(name).Enabled; }
  // The adder's browser: the offered captions, then the rows picked and OK.
  void ExpectPicks(const std::string& title, const std::vector<std::string>& offered, const std::vector<int>& picks) {
    // Captures by value, because the lambda runs after this method has returned, when its
    // reference parameters may no longer be valid.
    dialogs.ExpectModal("TDlgBrowseList", [=](TFormPresenter& browser) {
      EXPECT_EQ(browser.Form().Caption, title);
      const auto& rows = browser.Form().Get<TListViewState>("ListView");
      std::vector<std::string> captions;
      for (int i = 0; i < rows.Count(); ++i) captions.push_back(rows.Item(i).Caption);
      // The captions are the resources' ids as text, and their order counts as well.
      EXPECT_EQ(captions, offered);
      for (int row : picks) browser.SelectItem("ListView", row);
      browser.Click("BT_Ok");
    });
  }
  // The ids come in list order, so a comparison covers the order too.
  static std::vector<int32_t> Ids(CProfileVideoInputList& entries) {
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < entries.Count(); ++i) ids.push_back(entries.Get(i)->GetGlobalID());
    return ids;
  }

  TRightProfileListDlg* list = nullptr;
  TRightProfileDlg* settings = nullptr;

 private:
  // Null until the first AddInput, then shared by all later inputs.
  CTK_SO_Keyboard* m_device = nullptr;
};

// Profile 7 is added before 3, yet 3 must be in the first row: the rows follow the ids, not the
// order of adding.
TEST_F(RightProfiles, RowsInAscendingIdWithCountsEmptyForNone) {
  CRightProfile* seven = AddProfile(7, "Night", "after hours", false);
  AddProfile(3, "Day");
  TVideoInput* input = AddInput(11, "Gate");
  // The same input goes into two lists of the profile, each with an entry of its own.
  seven->VideoInputs().AddEntry(new CVideoInputEntry(input));
  seven->PTZHeads().AddEntry(new CVideoInputEntry(input));
  list->FillList();
  ASSERT_EQ(Rows().Count(), 2);
  EXPECT_EQ(Rows().Item(0).Caption, "3");
  EXPECT_EQ(Rows().Item(0).SubItems, (std::vector<std::string>{"Day", "", "", "", "", "", ""}));
  EXPECT_EQ(Rows().Item(0).StateIndex, 0);
  // After name and description come five counts. The first is for video inputs and the fourth for
  // PTZ heads; a list without entries gives an empty text, not "0".
  EXPECT_EQ(Rows().Item(1).SubItems, (std::vector<std::string>{"Night", "after hours", "1", "", "", "1", ""}));
  // The state index is 0 for an enabled profile and -1 for a disabled one.
  EXPECT_EQ(Rows().Item(1).StateIndex, -1);
  EXPECT_FALSE(Rows().Item(1).Checked);
  // Activate and Deactivate change the profiles at once.
  Select({0, 1});
  list->Click("RP_PU_Activate");
  EXPECT_TRUE(seven->IsEnabled());
  EXPECT_EQ(Rows().Item(1).StateIndex, 0);
  list->Click("RP_PU_Deactivate");
  // Checked on profile 3, which was enabled from the start, so only Deactivate can have switched
  // it off.
  EXPECT_FALSE(Model().RightProfiles().Find(3)->IsEnabled());
}

TEST_F(RightProfiles, AddProposesTheNextIdAndStoresEmptyBlockingListsNotInForce) {
  // The first pass has no profiles and gets id 1 with the plain name. The second has 3 and 7, so
  // the id is 8, one above the highest, and the taken name gets "(1)".
  for (bool withProfiles : {false, true}) {
    SCOPED_TRACE(withProfiles);
    if (withProfiles) {
      AddProfile(3, "New right profile");
      AddProfile(7, "Seven");
    }
    const std::string name = withProfiles ? "New right profile(1)" : "New right profile";
    dialogs.ExpectModal(kRightProfileDialogName, [&](TFormPresenter& f) {
      EXPECT_EQ(Field(f, "RP_E_ProfileID"), withProfiles ? "8" : "1");
      EXPECT_EQ(Field(f, "RP_E_Name"), name);
      EXPECT_EQ(Field(f, "RP_E_Description"), name);
      EXPECT_FALSE(f.Form().Get<TEditState>("RP_E_ProfileID").ReadOnly);
      EXPECT_TRUE(f.Form().Get<TCheckBoxState>("RP_CB_Enabled").Checked());
      for (const auto& group : settings->Groups()) {
        EXPECT_TRUE(f.Form().Get<TRadioButtonState>(group.Block).Checked) << group.Box;
        EXPECT_TRUE(f.Form().Get<TCheckBoxState>(group.Disabled).Checked()) << group.Box;
      }
      f.Click("RP_BT_Ok");
    });
    list->Click("RP_BT_Add");
    CRightProfile* made = Model().RightProfiles().Find(withProfiles ? 8 : 1);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetName(), name);
    EXPECT_TRUE(made->IsEnabled());
    // The lambda is generic so that it can take each of the profile's lists, whatever its type.
    // "Disabled" is stored as Enabled false and "Block" as Allowed false.
    made->ForEachList([](const char* key, auto& entries) {
      EXPECT_EQ(entries.Count(), 0) << key;
      EXPECT_FALSE(entries.Enabled) << key;
      EXPECT_FALSE(entries.Allowed) << key;
    });
    EXPECT_EQ(Rows().Selected()->SubItems[0], name);
    // Takes the new profile out again, so the second pass finds just the two profiles it adds
    // itself.
    Model().RightProfiles().Remove(made);
  }
}

TEST_F(RightProfiles, OkChecksTheIdAndNameInOrder) {
  AddProfile(3, "Day");
  AddProfile(7, "Night");
  // The cases show the order of the checks. With both fields empty the id is reported first; id 7
  // and "NIGHT" are duplicates of the second profile, the name without regard to case. Just the
  // last case is accepted.
  const struct {
    const char* Id;
    const char* Name;
    uint32_t Refused;
    const char* Focus;
  } cases[] = {
      {"", "", 10206, "RP_E_ProfileID"},      {"-0", "Evening", 10206, "RP_E_ProfileID"},
      {"9", "", 10144, "RP_E_Name"},
      {"7", "Other", 10140, "RP_E_ProfileID"}, {"9", "NIGHT", 10142, "RP_E_Name"},
      {"9", "Evening", 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Id) + "/" + c.Name);
    dialogs.ExpectModal(kRightProfileDialogName, [&](TFormPresenter& f) {
      // Setting the text directly goes past the filter for typed keys, so an entry such as "-0"
      // reaches the check made by OK.
      f.Form().Get<TEditState>("RP_E_ProfileID").Text = c.Id;
      f.Form().Get<TEditState>("RP_E_Name").Text = c.Name;
      if (c.Refused) dialogs.ExpectMessage(TaviSetString(10950), TaviSetString(c.Refused), ModalResult::Ok);
      f.Click("RP_BT_Ok");
      // An accepted OK ends the showing itself; a refused one leaves the dialog open until the
      // Cancel below.
      if (!c.Refused) return;
      EXPECT_TRUE(f.IsShowing());
      EXPECT_EQ(f.Form().ActiveControl, c.Focus);
      f.Click("RP_BT_Cancel");
    });
    list->Click("RP_BT_Add");
  }
  ASSERT_NE(Model().RightProfiles().Find(9), nullptr);
  EXPECT_EQ(Model().RightProfiles().Find(9)->GetName(), "Evening");
  // Two profiles from the start and the one accepted: the refused attempts have added nothing.
  EXPECT_EQ(Model().RightProfiles().Count(), 3);
}

TEST_F(RightProfiles, SeveralProfilesShowStarsAndKeepTheirDescriptions) {
  CRightProfile* day = AddProfile(3, "Day", "daytime", true);
  CRightProfile* night = AddProfile(7, "Night", "after hours", false);
  Select({0, 1});
  dialogs.ExpectModal(kRightProfileDialogName, [&](TFormPresenter& f) {
    for (const char* field : {"RP_E_Name", "RP_E_ProfileID", "RP_E_Description"}) EXPECT_EQ(Field(f, field), "***");
    // One profile is enabled and the other is not, so the box is grey. Left alone, OK keeps each
    // profile's own state.
    EXPECT_EQ(f.Form().Get<TCheckBoxState>("RP_CB_Enabled").State, TCheckState::Grayed);
    // With several profiles selected the resource lists cannot be edited, so no group may offer
    // its Add button.
    for (const auto& group : settings->Groups()) EXPECT_FALSE(f.Form().IsUsable(group.Add)) << group.Box;
    f.Click("RP_BT_Ok");
  });
  list->Click("RP_BT_Edit");
  EXPECT_EQ(day->GetDescription(), "daytime");
  EXPECT_EQ(night->GetDescription(), "after hours");
  EXPECT_TRUE(day->IsEnabled());
  EXPECT_FALSE(night->IsEnabled());
}

TEST_F(RightProfiles, DisabledGroupsKeepTheirEntriesAndCancelKeepsTheLists) {
  CRightProfile* day = AddProfile(3, "Day");
  TVideoInput* gate = AddInput(11, "Gate");
  AddInput(12, "Yard");
  AddInput(13, "Hall");
  day->VideoInputs().AddEntry(new CVideoInputEntry(gate));
  const auto& cameras = settings->Groups()[0];
  // The cancelled pass comes first and must leave the profile untouched, so the second pass starts
  // again from Gate alone.
  for (bool ok : {false, true}) {
    SCOPED_TRACE(ok);
    Select({0});
    dialogs.ExpectModal(kRightProfileDialogName, [&](TFormPresenter& f) {
      EXPECT_FALSE(f.Form().Get<TCheckBoxState>(cameras.Disabled).Checked());
      EXPECT_TRUE(Enabled(f, cameras.Add));
      // Add Yard and Hall, remove Gate.
      ExpectPicks(TaviSetString(10704), {"12", "13"}, {0, 1});
      f.Click(cameras.Add);
      // Gate and the two picked inputs. Gate itself was not on offer, being in the list already.
      EXPECT_EQ(settings->WorkVideoInputs.Count(), 3);
      f.Focus(cameras.List);
      // Clears the selection before row 0 is picked, so that Gate is the only entry removed and 12
      // and 13 stay.
      f.Form().Get<TListViewState>(cameras.List).SelectOnly(nullptr);
      f.SelectItem(cameras.List, 0);
      EXPECT_TRUE(Enabled(f, cameras.Remove));
      dialogs.ExpectMessage(TaviSetString(10950), TaviSetString(10216), ModalResult::Yes);
      f.Click(cameras.Remove);
      // Up to here only the working list has changed; the profile gets these entries at OK.
      EXPECT_EQ(Ids(settings->WorkVideoInputs), (std::vector<int32_t>{12, 13}));
      // "Disabled" takes the group out of use but keeps the entries.
      f.Click(cameras.Disabled);
      for (const char* name : {cameras.List, cameras.Block, cameras.Allowed, cameras.Add, cameras.Remove,
                               cameras.RemoveAll})
        EXPECT_FALSE(Enabled(f, name)) << name;
      f.Click(ok ? "RP_BT_Ok" : "RP_BT_Cancel");
    });
    list->Click("RP_BT_Edit");
    if (!ok) {
      // After Cancel the profile still has its one entry and is still in force, although the
      // working list had been changed and disabled.
      EXPECT_EQ(Ids(day->VideoInputs()), std::vector<int32_t>{11});
      EXPECT_TRUE(day->VideoInputs().Enabled);
    } else {
      EXPECT_EQ(Ids(day->VideoInputs()), (std::vector<int32_t>{12, 13}));
      EXPECT_FALSE(day->VideoInputs().Enabled);
    }
    // The working list is emptied after OK and after Cancel alike, so nothing of one showing is
    // carried into the next.
    EXPECT_EQ(settings->WorkVideoInputs.Count(), 0);
  }
  // Remove All after its question empties the working list.
  Select({0});
  dialogs.ExpectModal(kRightProfileDialogName, [&](TFormPresenter& f) {
    // The pass with OK stored the group as disabled. This click puts it back in use, since its
    // buttons are off while it is disabled.
    f.Click(cameras.Disabled);
    dialogs.ExpectMessage(TaviSetString(10950), TaviSetString(10210), ModalResult::Yes);
    f.Click(cameras.RemoveAll);
    EXPECT_EQ(f.Form().Get<TListViewState>(cameras.List).Count(), 0);
    f.Click("RP_BT_Ok");
  });
  list->Click("RP_BT_Edit");
  EXPECT_EQ(day->VideoInputs().Count(), 0);
}

TEST_F(RightProfiles, RemovalOfAProfileAUserHoldsAsksAgain) {
  AddProfile(3, "Day");
  AddProfile(7, "Night");
  // Anna holds profile 7. Removing Night therefore brings a further question, 10508, while Day
  // goes after one.
  auto* anna = new CUser(CurrentSetup(), 20, "Anna", "", "", "", "", 7, 0);
  ASSERT_TRUE(Model().Users().AddUser(anna, true));
  // In the first case Day is removed, but the No to 10508 keeps Night. "Yes to all" answers for
  // everything that follows, so one question is enough to remove both, even the profile Anna
  // holds.
  const struct {
    const char* Name;
    std::vector<std::pair<std::string, int>> Answers;
    std::vector<std::string> Left;
  } cases[] = {
      {"no at the users' question", {{"Day(3)", ModalResult::Yes}, {"Night(7)", ModalResult::Yes}, {"", ModalResult::No}},
       {"7"}},
      {"yes to all at the first", {{"Day(3)", ModalResult::YesToAll}}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Adds back only what the previous case removed. After the first case that is Day, as Night is
    // still there.
    if (Model().RightProfiles().Find(3) == nullptr) AddProfile(3, "Day");
    if (Model().RightProfiles().Find(7) == nullptr) AddProfile(7, "Night");
    Select({0, 1});
    // An answer without a profile name belongs to the question about the users; the others belong
    // to the question naming that profile.
    for (const auto& [profile, answer] : c.Answers) {
      const std::string text = profile.empty() ? TaviSetString(10508)
                                               : "Are you sure you want to remove right profile: " + profile + "?";
      dialogs.ExpectMessage(TaviSetString(10950), text, answer);
    }
    list->Click("RP_BT_Remove");
    std::vector<std::string> left;
    for (int i = 0; i < Rows().Count(); ++i) left.push_back(Rows().Item(i).Caption);
    EXPECT_EQ(left, c.Left);
    // The rows and the model must agree, so a row may not vanish while its profile stays.
    EXPECT_EQ(Model().RightProfiles().Count(), static_cast<int32_t>(c.Left.size()));
  }
}

TEST_F(RightProfiles, EachGroupsAddBrowsesItsResources) {
  AddProfile(3, "Day");
  // In the order of the dialog's groups, which index this array, so a further group needs its
  // title here as well.
  const uint32_t titles[] = {10704, 10708, 10720, 10702, 10706};
  Select({0});
  dialogs.ExpectModal(kRightProfileDialogName, [&](TFormPresenter& f) {
    for (size_t i = 0; i < settings->Groups().size(); ++i) {
      const auto& group = settings->Groups()[i];
      SCOPED_TRACE(group.Box);
      // Capturing i by reference works because the browser runs during the Key call below, within
      // the same round of the loop.
      dialogs.ExpectModal("TDlgBrowseList", [&](TFormPresenter& browser) {
        EXPECT_EQ(browser.Form().Caption, TaviSetString(titles[i]));
        browser.Click("BT_Cancel");
      });
      // Insert in a group's list has to open the same browser as its Add button.
      int key = VirtualKey::Insert, character = 0;
      f.Key(group.List, key, character);
    }
    f.Click("RP_BT_Cancel");
  });
  list->Click("RP_BT_Edit");
}

TEST_F(RightProfiles, TheProfileIdTakesDigitsUpToTwoBillion) {
  dialogs.ExpectModal(kRightProfileDialogName, [&](TFormPresenter& f) {
    auto& id = f.Form().Get<TEditState>("RP_E_ProfileID");
    // Removes the proposed id and sets the caret to the start, so the typed digits make up the
    // whole text.
    id.Text.clear();
    id.SelStart = 0;
    // The x is refused, which leaves 2 and eight zeros, 200000000. A further 1 would make
    // 2000000001, so it is refused as well.
    f.Type("RP_E_ProfileID", "2x00000000");
    EXPECT_EQ(id.Text, "200000000");
    f.Type("RP_E_ProfileID", "1");
    EXPECT_EQ(id.Text, "200000000");  // 2000000001 is above the maximum
    // One beep for the x and one for the last digit.
    EXPECT_GE(dialogs.Beeps(), 2);
    f.Click("RP_BT_Cancel");
  });
  list->Click("RP_BT_Add");
}

}  // namespace
