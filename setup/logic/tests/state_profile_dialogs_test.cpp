// The state profile list and settings dialogs and the entry dialogs in the
// setup program: rows with the entries' states and the objects they name,
// removal of profiles and entries, several profiles at once, working copies
// that Cancel drops, the common state of several entries, the blink timing
// that belongs to the contact, and the references the dialogs hand over.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "setup/logic/state_entry_dialogs.h"
#include "setup/logic/state_profile_list_dialog.h"
#include "setup/logic/tests/logic_dialog_fixture.h"
#include "setup/toolkit/current_setup.h"
#include "setup/toolkit/taviset_string.h"
#include "setupmodel/interface_setup.h"
#include "setupmodel/server_setup.h"
#include "setupmodel/state_profile.h"
#include "setupmodel/tours_cycles.h"
#include "setupmodel/users.h"
#include "setupmodel/video_resource.h"

namespace {

// Drives the profile list, the settings dialog it opens and the entry dialogs opened from there,
// all by control name, and compares what they show and store with the model. A test first puts
// objects into the current setup, then selects rows and hands over a script that plays the user
// inside the next modal dialog. Scripts nest: the one for the settings dialog queues another for
// an entry dialog before it clicks the tab's edit button. Entry edits collect in the settings
// dialog's working lists and reach the profile at its OK, so the model is checked after the outer
// call returns. Expected dialogs and messages must be queued before the click that raises them.
class StateProfiles : public logic_test::TLogicDialogTest {
 protected:
  StateProfiles() {
    list = forms.FindAs<TStateProfileListDlg>(kStateProfileListDialogName);
    settings = forms.FindAs<TStateProfileDlg>(kStateProfileDialogName);
    // The list is on screen before a test has added its profiles, so its rows are stale until
    // something fills them again; Select does that.
    list->BeginShow(true);
  }

  CServerSetupObject& Model() { return *CurrentSetup(); }
  CTK_SO_Keyboard* Device() {
    // The keyboard is made at the first call and then reused, so the inputs, outputs and contacts
    // of a test share one device. Tests without such objects leave the setup without it.
    if (m_device == nullptr) {
      m_device = new CTK_SO_Keyboard(nullptr, 9, 100, "Matrix", "", "");
      EXPECT_TRUE(Model().Users().AddUser(m_device, true));
    }
    return m_device;
  }
  CStateProfile* AddProfile(int32_t id, const std::string& name, bool enabled = true,
                            const std::string& description = "") {
    // Profiles, tours and cycles hang on the setup's server interface, while inputs, outputs and
    // contacts need the device from Device().
    auto* profile = new CStateProfile(&Model().ServerInterface(), id, name, description, enabled);
    EXPECT_TRUE(Model().StateProfiles().Add(profile));
    return profile;
  }
  TVideoInput* AddInput(int32_t id, const std::string& name) {
    // The same id fills both number arguments, so a test has to keep just one number per object
    // apart from the others of its kind.
    auto* input = new TVideoInput(Device(), id, id, name, "", true, false, 0, false, 0);
    EXPECT_TRUE(Model().VideoInputs().Add(input));
    return input;
  }
  TVideoOutput* AddOutput(int32_t id, const std::string& name) {
    auto* output = new TVideoOutput(Device(), id, id, name, "", true);
    EXPECT_TRUE(Model().VideoOutputs().Add(output));
    return output;
  }
  TOutputContact* AddContact(int32_t id, const std::string& name, int32_t onTime = 100, int32_t period = 100) {
    // Timing belongs to the contact and not to the entry, which is why on time and period are
    // parameters here and not in the AddEntry overload for contacts. The defaults make both 100.
    auto* contact = new TOutputContact(Device(), id, id, name, "", true, onTime, period, 0);
    EXPECT_TRUE(Model().OutputContacts().Add(contact));
    return contact;
  }
  CCameraTour* AddTour(int32_t id, const std::string& name) {
    auto* tour = new CCameraTour(&Model().ServerInterface(), id, name, "", true, 5);
    EXPECT_TRUE(Model().CameraTours().Add(tour));
    return tour;
  }
  CMonitorCycle* AddCycle(int32_t id, const std::string& name) {
    auto* cycle = new CMonitorCycle(&Model().ServerInterface(), id, name, "", true, 5);
    EXPECT_TRUE(Model().MonitorCycles().Add(cycle));
    return cycle;
  }
  CVideoOutputEntry* AddEntry(CStateProfile& profile, TVideoOutput* output, int32_t state = 1,
                              TVideoInput* camera = nullptr) {
    auto* entry = new CVideoOutputEntry(output, false);
    // State is the stored number, not the position in the combo box. For video outputs 2 shows as
    // Dark and 3 as Camera, while 4 goes with a monitor cycle.
    entry->State = state;
    entry->SetStateCamera(camera);
    EXPECT_TRUE(profile.VideoOutputs().AddEntry(entry));
    return entry;
  }
  COutputContactEntry* AddEntry(CStateProfile& profile, TOutputContact* contact, int32_t state = 1) {
    auto* entry = new COutputContactEntry(contact, false);
    // For contacts 2 shows as Closed and 4 as Blinking; only the blinking state brings the
    // contact's timing into the row.
    entry->State = state;
    EXPECT_TRUE(profile.OutputContacts().AddEntry(entry));
    return entry;
  }
  CPTZEntry* AddEntry(CStateProfile& profile, TVideoInput* input, int32_t state, int32_t position = 0,
                      CCameraTour* tour = nullptr) {
    auto* entry = new CPTZEntry(input);
    // State 2 uses the position and state 3 the tour, so a caller gives the one that fits and
    // leaves the other at its default.
    entry->State = state;
    entry->Position = position;
    entry->SetTour(tour);
    EXPECT_TRUE(profile.PTZHeads().AddEntry(entry));
    return entry;
  }

  TListViewState& Rows() { return list->Form().Get<TListViewState>("SP_LV_ProfileList"); }
  void Select(const std::vector<int>& rows) {
    // Filling comes first because profiles were added behind the dialog's back. The old selection
    // is then cleared, since SelectItem adds rows to it one after the other. Rows count from 0.
    list->FillList();
    Rows().SelectOnly(nullptr);
    for (int row : rows) list->SelectItem("SP_LV_ProfileList", row);
  }
  // Runs script in the settings dialog of the selected profiles.
  void EditProfiles(const std::vector<int>& rows, std::function<void(TFormPresenter&)> script) {
    Select(rows);
    // The click on Edit runs the modal dialog to its end, so the script has to be waiting by then.
    // For the same reason scripts may capture a test's locals by reference.
    dialogs.ExpectModal(kStateProfileDialogName, std::move(script));
    list->Click("SP_BT_Edit");
  }
  // Selects the rows of a tab's list and edits them in the entry dialog.
  void EditEntries(TFormPresenter& f, const TStateProfileDlg::TTab& tab, const std::vector<int>& rows,
                   const char* dialog, std::function<void(TFormPresenter&)> script) {
    f.Focus(tab.List);
    // A script may edit entries several times in one settings dialog, so the rows chosen for the
    // previous call are dropped before the new ones are selected.
    f.Form().Get<TListViewState>(tab.List).SelectOnly(nullptr);
    for (int row : rows) f.SelectItem(tab.List, row);
    dialogs.ExpectModal(dialog, std::move(script));
    f.Click(tab.Edit);
  }
  static std::vector<std::vector<std::string>> Cells(TFormPresenter& f, const char* name) {
    const auto& rows = f.Form().Get<TListViewState>(name);
    std::vector<std::vector<std::string>> cells;
    for (int i = 0; i < rows.Count(); ++i) {
      // The caption leads and the subitems follow, so cell 0 is the object's id as text and cell 1
      // its name. Rows may differ in length.
      std::vector<std::string> row = {rows.Item(i).Caption};
      row.insert(row.end(), rows.Item(i).SubItems.begin(), rows.Item(i).SubItems.end());
      cells.push_back(row);
    }
    return cells;
  }
  // The default name works in the entry dialogs of all four tabs, which call their startup combo
  // box the same.
  static TComboBoxState& Combo(TFormPresenter& f, const char* name = "SP_CB_StartupState") {
    return f.Form().Get<TComboBoxState>(name);
  }
  static bool Enabled(TFormPresenter& f, const char* name) { return f.Form().Control(name).Enabled; }
  // A single-choice browser: picks the row with the caption and OK (or Cancel when empty).
  void ExpectPick(const std::string& title, const std::string& caption) {
    // Title and caption are captured by value because the script runs at a later click, when the
    // arguments of this call are gone.
    dialogs.ExpectModal("TDlgBrowseList", [=](TFormPresenter& browser) {
      EXPECT_EQ(browser.Form().Caption, title);
      const auto& rows = browser.Form().Get<TListViewState>("ListView");
      for (int i = 0; i < rows.Count(); ++i)
        if (rows.Item(i).Caption == caption) browser.SelectItem("ListView", i);
      // An empty caption plays the user who gives up. A caption that matches no row still ends in
      // OK, with nothing selected by this script.
      browser.Click(caption.empty() ? "BT_Cancel" : "BT_Ok");
    });
  }
  // Tabs count from 0: video outputs, output contacts, PTZ heads, video sensors.
  const TStateProfileDlg::TTab& Tab(int i) const { return settings->Tabs()[static_cast<size_t>(i)]; }

  TStateProfileListDlg* list = nullptr;
  TStateProfileDlg* settings = nullptr;

 private:
  CTK_SO_Keyboard* m_device = nullptr;
};

TEST_F(StateProfiles, RowsShowEachStateWithTheObjectItNames) {
  CStateProfile* day = AddProfile(3, "Day");
  TVideoInput* gate = AddInput(11, "Gate");
  TVideoInput* yard = AddInput(12, "Yard");
  CCameraTour* round = AddTour(31, "Round");
  AddEntry(*day, gate, 3, 0, round);
  AddEntry(*day, yard, 2, 7);
  AddEntry(*day, AddOutput(21, "Mon A"), 3, gate);
  AddEntry(*day, AddOutput(22, "Mon B"), 2);
  AddEntry(*day, AddContact(41, "Siren", 200, 900), 4);
  AddEntry(*day, AddContact(42, "Door"), 2);
  Select({0});
  // The id 3 is the row's caption and so is missing here. The three lists with two entries each
  // show 2, and no 0 stands for the profile's lack of sensor entries.
  EXPECT_EQ(Rows().Item(0).SubItems, (std::vector<std::string>{"Day", "", "2", "2", "2", ""}));
  EditProfiles({0}, [&](TFormPresenter& f) {
    using Cells = std::vector<std::vector<std::string>>;
    // The alias Cells hides the member function of that name inside this script, hence the
    // explicit this. A tour row leaves the position blank, and a position row leaves the tour's id
    // and name blank.
    EXPECT_EQ(this->Cells(f, Tab(2).List),
              (Cells{{"11", "Gate", "Tour", "31", "Round", ""}, {"12", "Yard", "Position", "", "", "7"}}));
    // Mon A in state 3 names camera 11, Mon B in state 2 names nothing. Both keep the after-alarm
    // state they were made with, which reads Unchanged and has blank object cells too.
    EXPECT_EQ(this->Cells(f, Tab(0).List), (Cells{{"21", "Mon A", "Camera", "11", "Gate", "Unchanged", "", ""},
                                                  {"22", "Mon B", "Dark", "", "", "Unchanged", "", ""}}));
    // Only the blinking contact has timing cells, 200 and 900. The closed one ends after its
    // state, without blank cells in their place.
    EXPECT_EQ(this->Cells(f, Tab(1).List), (Cells{{"41", "Siren", "Blinking", "200", "900"}, {"42", "Door", "Closed"}}));
    f.Click("SP_BT_Cancel");
  });
}

TEST_F(StateProfiles, RemovingEntriesAsksOncePerRowUntilYesToAll) {
  // Answers holds one entry for each question that is expected, in row order, so its length is
  // checked along with the result. Yes, No, Yes over 41, 42, 43 leaves 42; Yes, Cancel removes 41
  // and keeps the rest, so Cancel stops the run without bringing back what is already gone.
  const struct {
    const char* Name;
    std::vector<int> Answers;
    std::vector<std::string> Left;
  } cases[] = {
      {"yes to all at the first", {ModalResult::YesToAll}, {}},
      {"yes, no, yes", {ModalResult::Yes, ModalResult::No, ModalResult::Yes}, {"42"}},
      {"cancel at the second", {ModalResult::Yes, ModalResult::Cancel}, {"42", "43"}},
  };
  CStateProfile* day = AddProfile(3, "Day");
  std::vector<TOutputContact*> contacts = {AddContact(41, "A"), AddContact(42, "B"), AddContact(43, "C")};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // OK at the end of a case writes to the profile, so 42 would still be there from the second
    // case when the third adds its three entries.
    day->OutputContacts().Clear();
    for (TOutputContact* contact : contacts) AddEntry(*day, contact, 2);
    EditProfiles({0}, [&](TFormPresenter& f) {
      f.Focus(Tab(1).List);
      for (int row : {0, 1, 2}) f.SelectItem(Tab(1).List, row);
      for (int answer : c.Answers) dialogs.ExpectMessage(TaviSetString(10950), TaviSetString(10220), answer);
      f.Click(Tab(1).Remove);
      std::vector<std::string> left;
      for (const auto& row : this->Cells(f, Tab(1).List)) left.push_back(row[0]);
      EXPECT_EQ(left, c.Left);
      // The working list has already shrunk while the dialog is open. The profile itself follows
      // at OK and is checked after the dialog has closed.
      EXPECT_EQ(settings->WorkOutputContacts.Count(), static_cast<int32_t>(c.Left.size()));
      f.Click("SP_BT_Ok");
    });
    EXPECT_EQ(day->OutputContacts().Count(), static_cast<int32_t>(c.Left.size()));
  }
}

TEST_F(StateProfiles, CancelDropsTheEntryStatesButTheBlinkTimingStaysOnTheContact) {
  CStateProfile* day = AddProfile(3, "Day");
  CStateProfile* night = AddProfile(4, "Night");
  TOutputContact* siren = AddContact(41, "Siren", 100, 1000);
  AddEntry(*day, siren, 2);
  AddEntry(*night, siren, 4);
  // The cancelled pass has to come first, while the entry still has state 2 and the blink fields
  // start disabled. The on time goes from 100 to 200 in this pass and from 200 to 300 in the
  // second.
  for (bool ok : {false, true}) {
    SCOPED_TRACE(ok);
    // Read before the dialogs open, because they change the contact itself. One press of the up
    // arrow adds 100.
    const std::string onTime = std::to_string(siren->GetBlinkOnTime() + 100);
    EditProfiles({0}, [&](TFormPresenter& f) {
      EditEntries(f, Tab(1), {0}, kSPOutputContactDialogName, [&](TFormPresenter& entry) {
        EXPECT_EQ(entry.Form().Caption, "Output contact state");
        // The entry is Closed, so its timing cannot be edited until item 3, Blinking, is chosen.
        EXPECT_FALSE(Enabled(entry, "SP_SE_BlinkPeriod"));
        entry.ChooseItem("SP_CB_StartupState", 3);
        EXPECT_TRUE(Enabled(entry, "SP_SE_BlinkPeriod"));
        entry.SpinButton("SP_SE_BlinkOnTime", true);
        entry.Click("SP_BT_Ok");
      });
      // The entry dialog ends with OK in both passes, so the settings list shows the new state and
      // timing even when the settings dialog is about to be cancelled.
      EXPECT_EQ(this->Cells(f, Tab(1).List)[0], (std::vector<std::string>{"41", "Siren", "Blinking", onTime, "1000"}));
      f.Click(ok ? "SP_BT_Ok" : "SP_BT_Cancel");
    });
    // Item 3 of the combo box is stored as state 4. After Cancel the profile's own entry still has
    // 2, because only the working copy was changed.
    EXPECT_EQ(day->OutputContacts().Get(0)->State, ok ? 4 : 2);
    EXPECT_EQ(std::to_string(siren->GetBlinkOnTime()), onTime);
    // The working entries are let go when the dialog closes, after OK as well as after Cancel.
    EXPECT_EQ(settings->WorkOutputContacts.Count(), 0);
  }
  // The other profile shows the contact's new timing.
  EditProfiles({1}, [&](TFormPresenter& f) {
    // Night was not opened before, yet shows 300: both passes added 100 to the shared contact, the
    // cancelled one included.
    EXPECT_EQ(this->Cells(f, Tab(1).List)[0], (std::vector<std::string>{"41", "Siren", "Blinking", "300", "1000"}));
    f.Click("SP_BT_Cancel");
  });
}

TEST_F(StateProfiles, RemovingAProfileAsksWithItsNameAndIdAndNothingElse) {
  AddProfile(3, "Day");
  AddProfile(7, "Night");
  Select({0, 1});
  // One question per profile in row order, with the id in brackets after the name. The No for Day
  // skips that profile only; Night is still asked about and removed.
  dialogs.ExpectMessage(TaviSetString(10950), "Are you sure you want to remove state profile: Day(3)?",
                        ModalResult::No);
  dialogs.ExpectMessage(TaviSetString(10950), "Are you sure you want to remove state profile: Night(7)?",
                        ModalResult::Yes);
  list->Click("SP_BT_Remove");
  EXPECT_EQ(Model().StateProfiles().Count(), 1);
  EXPECT_NE(Model().StateProfiles().Find(3), nullptr);
}

TEST_F(StateProfiles, SeveralProfilesShareOnlyActiveAndDescription) {
  CStateProfile* day = AddProfile(3, "Day", true, "daytime");
  CStateProfile* night = AddProfile(7, "Night", false, "after hours");
  EditProfiles({0, 1}, [&](TFormPresenter& f) {
    // One profile is active and the other is not, so the box can show neither value. It is left
    // untouched, and OK must not turn the gray state into a flag.
    EXPECT_EQ(f.Form().Get<TCheckBoxState>("SP_CB_Enabled").State, TCheckState::Grayed);
    for (const char* field : {"SP_E_Name", "SP_E_ProfileID", "SP_E_Description"})
      EXPECT_EQ(f.Form().Get<TEditState>(field).Text, "***") << field;
    // Entry lists belong to a single profile, so the pages are closed to editing while two are
    // open.
    EXPECT_FALSE(Enabled(f, "SP_PC_Lists"));
    // The description still reads *** here. OK has to take that as no change, or both profiles
    // would get the placeholder as their text.
    f.Click("SP_BT_Ok");
  });
  EXPECT_TRUE(day->IsEnabled());
  EXPECT_FALSE(night->IsEnabled());
  EXPECT_EQ(day->GetDescription(), "daytime");
  EXPECT_EQ(night->GetDescription(), "after hours");
}

TEST_F(StateProfiles, AddProposesANumberedNameAndTheNextId) {
  // This name is the one the dialog proposes, so it is already taken and the proposal becomes the
  // name with (1). The id follows the highest one present, 3 + 1 = 4.
  AddProfile(3, TaviSetString(10290));
  dialogs.ExpectModal(kStateProfileDialogName, [&](TFormPresenter& f) {
    EXPECT_EQ(f.Form().Get<TEditState>("SP_E_Name").Text, "New state profile(1)");
    EXPECT_EQ(f.Form().Get<TEditState>("SP_E_ProfileID").Text, "4");
    EXPECT_TRUE(f.Form().Get<TCheckBoxState>("SP_CB_Enabled").Checked());
    // A taken id is refused at OK.
    f.Form().Get<TEditState>("SP_E_ProfileID").Text = "3";
    // The message is raised inside the running script. The refused OK leaves the dialog open with
    // the focus on the id, so the same script can type 9 and try again.
    dialogs.ExpectMessage(TaviSetString(10950), TaviSetString(10140), ModalResult::Ok);
    f.Click("SP_BT_Ok");
    EXPECT_EQ(f.Form().ActiveControl, "SP_E_ProfileID");
    f.Form().Get<TEditState>("SP_E_ProfileID").Text = "9";
    f.Click("SP_BT_Ok");
  });
  list->Click("SP_BT_Add");
  ASSERT_NE(Model().StateProfiles().Find(9), nullptr);
  // The added profile is the selected row afterwards, found by its id in the caption.
  EXPECT_EQ(Rows().Selected()->Caption, "9");
}

TEST_F(StateProfiles, VideoOutputsOnDifferentCamerasShareNoStartupState) {
  CStateProfile* day = AddProfile(3, "Day");
  TVideoInput* gate = AddInput(11, "Gate");
  TVideoInput* yard = AddInput(12, "Yard");
  // Both entries have state 3 and differ only in the camera, so comparing the state numbers alone
  // would wrongly call them equal.
  CVideoOutputEntry* a = AddEntry(*day, AddOutput(21, "Mon A"), 3, gate);
  CVideoOutputEntry* b = AddEntry(*day, AddOutput(22, "Mon B"), 3, yard);
  EditProfiles({0}, [&](TFormPresenter& f) {
    EditEntries(f, Tab(0), {0, 1}, kSPVideoOutputDialogName, [&](TFormPresenter& e) {
      // No item is chosen when the entries disagree, and the unticked box beside it keeps the
      // startup state out of what OK writes.
      EXPECT_EQ(Combo(e).ItemIndex, -1);
      EXPECT_FALSE(e.Form().Get<TCheckBoxState>("SP_CB_StartEnabled").Checked());
      EXPECT_FALSE(Enabled(e, "SP_CB_StartupState"));
      // Both after-alarm states are "Unchanged": shared.
      EXPECT_EQ(Combo(e, "SP_CB_StateAfterAlarm").ItemIndex, 0);
      // The after-alarm state is judged apart from the startup state, so it can be changed for
      // both entries while the cameras stay different. Item 1 is stored as 2.
      e.ChooseItem("SP_CB_StateAfterAlarm", 1);
      e.Click("SP_BT_Ok");
    });
    f.Click("SP_BT_Ok");
  });
  // The entries are fetched again because OK brings in the working copies, so the pointers from
  // before the dialog need not be those the profile holds now.
  a = day->VideoOutputs().Get(0);
  b = day->VideoOutputs().Get(1);
  EXPECT_EQ(a->State, 3);
  EXPECT_EQ(a->GetStateCamera(), gate);
  EXPECT_EQ(b->GetStateCamera(), yard);
  EXPECT_EQ(a->StateAA, 2);
  EXPECT_EQ(b->StateAA, 2);
}

TEST_F(StateProfiles, ACameraOrCycleStateWaitsForItsObject) {
  CStateProfile* day = AddProfile(3, "Day");
  AddCycle(51, "Loop");
  // State 2 needs no object, so the dialog opens with OK enabled and the choose button disabled.
  AddEntry(*day, AddOutput(21, "Mon A"), 2);
  EditProfiles({0}, [&](TFormPresenter& f) {
    EditEntries(f, Tab(0), {0}, kSPVideoOutputDialogName, [&](TFormPresenter& e) {
      EXPECT_EQ(e.Form().Caption, "Video output states");
      // With one entry there is nothing to disagree about, so the box that releases the startup
      // state for several entries is hidden.
      EXPECT_FALSE(e.Form().Control("SP_CB_StartEnabled").Visible);
      EXPECT_TRUE(Enabled(e, "SP_BT_Ok"));
      EXPECT_FALSE(Enabled(e, "SP_BT_ChooseStart"));
      // Item 3 needs a monitor cycle. OK stays locked until one is picked, so an entry without its
      // object cannot be stored.
      e.ChooseItem("SP_CB_StartupState", 3);
      EXPECT_FALSE(Enabled(e, "SP_BT_Ok"));
      EXPECT_TRUE(Enabled(e, "SP_BT_ChooseStart"));
      // The browser is cancelled the first time, which must leave the entry incomplete. The second
      // pick goes by the caption 51, the cycle's id, and the name field then shows Loop.
      ExpectPick(TaviSetString(10714), "");
      e.Click("SP_BT_ChooseStart");
      EXPECT_FALSE(Enabled(e, "SP_BT_Ok"));
      ExpectPick(TaviSetString(10714), "51");
      e.Click("SP_BT_ChooseStart");
      EXPECT_TRUE(Enabled(e, "SP_BT_Ok"));
      EXPECT_EQ(e.Form().Get<TEditState>("SP_E_NameStart").Text, "Loop");
      e.Click("SP_BT_Ok");
    });
    // Opened again on the complete entry, OK is enabled.
    EditEntries(f, Tab(0), {0}, kSPVideoOutputDialogName, [&](TFormPresenter& e) {
      EXPECT_EQ(Combo(e).ItemIndex, 3);
      EXPECT_TRUE(Enabled(e, "SP_BT_Ok"));
      e.Click("SP_BT_Cancel");
    });
    f.Click("SP_BT_Ok");
  });
  EXPECT_EQ(day->VideoOutputs().Get(0)->State, 4);
  // An assertion, since the next line reads through this pointer.
  ASSERT_NE(day->VideoOutputs().Get(0)->GetStateCycle(), nullptr);
  EXPECT_EQ(day->VideoOutputs().Get(0)->GetStateCycle()->GetGlobalID(), 51);
}

TEST_F(StateProfiles, TheBlinkOnTimeNeverExceedsThePeriod) {
  CStateProfile* day = AddProfile(3, "Day");
  AddEntry(*day, AddContact(41, "Siren", 500, 1000), 4);
  // Each case starts at 500 of 1000. A period of 300 pulls the on time down to 300 and an on time
  // of 1500 pushes the period up to 1500. A period of 2000 or an on time of 800 already fits and
  // leaves the other value alone.
  const struct {
    const char* Typed;
    const char* Text;
    int OnTime;
    int Period;
  } cases[] = {
      {"SP_SE_BlinkPeriod", "300", 300, 300},
      {"SP_SE_BlinkPeriod", "2000", 500, 2000},
      {"SP_SE_BlinkOnTime", "800", 800, 1000},
      {"SP_SE_BlinkOnTime", "1500", 1500, 1500},
  };
  EditProfiles({0}, [&](TFormPresenter& f) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.Typed) + " " + c.Text);
      EditEntries(f, Tab(1), {0}, kSPOutputContactDialogName, [&](TFormPresenter& e) {
        auto& spin = e.Form().Get<TSpinEditState>(c.Typed);
        spin.Text.clear();
        e.Type(c.Typed, "");
        // Clearing the text alone tells the dialog nothing; the key's release makes it look at the
        // empty field and lock OK.
        e.KeyUp(c.Typed, VirtualKey::Back);
        EXPECT_FALSE(Enabled(e, "SP_BT_Ok"));  // an empty field
        e.Type(c.Typed, c.Text);
        EXPECT_EQ(e.Form().Get<TSpinEditState>("SP_SE_BlinkOnTime").Value, c.OnTime);
        EXPECT_EQ(e.Form().Get<TSpinEditState>("SP_SE_BlinkPeriod").Value, c.Period);
        EXPECT_TRUE(Enabled(e, "SP_BT_Ok"));
        // Cancel keeps the contact at 500 of 1000 for the next case. OK here would store the
        // timing on the contact, even with the settings dialog cancelled later.
        e.Click("SP_BT_Cancel");
      });
    }
    // The period's down arrow takes the on time along.
    EditEntries(f, Tab(1), {0}, kSPOutputContactDialogName, [&](TFormPresenter& e) {
      // The on time's up arrow takes the period along.
      for (int i = 0; i < 6; ++i) e.SpinButton("SP_SE_BlinkOnTime", true);
      // Six steps of 100 lead from 500 to 1100, past the period of 1000, which is carried along to
      // 1100. Two steps down on the period then bring both to 900.
      EXPECT_EQ(e.Form().Get<TSpinEditState>("SP_SE_BlinkPeriod").Value, 1100);
      e.SpinButton("SP_SE_BlinkPeriod", false);
      e.SpinButton("SP_SE_BlinkPeriod", false);
      EXPECT_EQ(e.Form().Get<TSpinEditState>("SP_SE_BlinkOnTime").Value, 900);
      e.Click("SP_BT_Cancel");
    });
    f.Click("SP_BT_Cancel");
  });
}

TEST_F(StateProfiles, PTZEntriesThatDifferStayWithoutAChosenState) {
  CStateProfile* day = AddProfile(3, "Day");
  CCameraTour* round = AddTour(31, "Round");
  AddEntry(*day, AddInput(11, "Gate"), 2, 5);
  AddEntry(*day, AddInput(12, "Yard"), 3, 0, round);
  EditProfiles({0}, [&](TFormPresenter& f) {
    EditEntries(f, Tab(2), {0, 1}, kSPPTZDialogName, [&](TFormPresenter& e) {
      EXPECT_EQ(e.Form().Caption, "Video input state");
      EXPECT_EQ(Combo(e).ItemIndex, -1);
      // OK without a chosen state must leave each entry as it was, one with its position and one
      // with its tour, as the checks at the end confirm.
      e.Click("SP_BT_Ok");
    });
    // Tour without a tour is refused.
    EditEntries(f, Tab(2), {0}, kSPPTZDialogName, [&](TFormPresenter& e) {
      EXPECT_EQ(e.Form().Get<TSpinEditState>("SP_SE_Position").Value, 5);
      e.ChooseItem("SP_CB_StartupState", 2);
      // Item 2 asks for a tour and this entry has only a position, so OK is locked.
      EXPECT_FALSE(Enabled(e, "SP_BT_Ok"));
      e.Click("SP_BT_Cancel");
    });
    f.Click("SP_BT_Ok");
  });
  EXPECT_EQ(day->PTZHeads().Get(0)->State, 2);
  EXPECT_EQ(day->PTZHeads().Get(0)->Position, 5);
  EXPECT_EQ(day->PTZHeads().Get(1)->State, 3);
  EXPECT_EQ(day->PTZHeads().Get(1)->GetTour(), round);
}

TEST_F(StateProfiles, AVideoSensorSetToDisarmedStoresTwo) {
  CStateProfile* day = AddProfile(3, "Day");
  // A new entry is left in the state it is made with, which the dialog shows as item 0.
  auto* entry = new CVSEntry(AddInput(11, "Gate"));
  ASSERT_TRUE(day->VideoSensors().AddEntry(entry));
  EditProfiles({0}, [&](TFormPresenter& f) {
    EditEntries(f, Tab(3), {0}, kSPVideoSensorDialogName, [&](TFormPresenter& e) {
      EXPECT_EQ(Combo(e).ItemIndex, 0);
      // Item 2 is stored as state 2 here, whereas the contact and video output dialogs store item
      // 3 as 4. The offset between item and state cannot be shared between the dialogs.
      e.ChooseItem("SP_CB_StartupState", 2);
      // This dialog's OK button has another prefix than those of the other entry dialogs.
      e.Click("RP_BT_Ok");
    });
    EXPECT_EQ(this->Cells(f, Tab(3).List)[0], (std::vector<std::string>{"11", "Gate", "Disarmed"}));
    f.Click("SP_BT_Ok");
  });
  EXPECT_EQ(day->VideoSensors().Get(0)->State, 2);
}

TEST_F(StateProfiles, OneCameraPickedForThreeEntriesGetsAReferenceFromEach) {
  CStateProfile* day = AddProfile(3, "Day");
  TVideoInput* gate = AddInput(11, "Gate");
  // State 2 for output 22 and 1 for the others makes the three differ, so the startup box opens
  // unticked and has to be clicked before a state can be chosen.
  for (int id : {21, 22, 23}) AddEntry(*day, AddOutput(id, "Mon " + std::to_string(id)), id == 22 ? 2 : 1);
  for (bool ok : {false, true}) {
    SCOPED_TRACE(ok);
    const int before = gate->RefCount();
    EditProfiles({0}, [&](TFormPresenter& f) {
      // Counted again inside the dialog, so that references taken by opening it do not disturb the
      // difference measured after the entry dialog.
      const int inDialog = gate->RefCount();
      EditEntries(f, Tab(0), {0, 1, 2}, kSPVideoOutputDialogName, [&](TFormPresenter& e) {
        EXPECT_FALSE(e.Form().Get<TCheckBoxState>("SP_CB_StartEnabled").Checked());
        e.Click("SP_CB_StartEnabled");
        e.ChooseItem("SP_CB_StartupState", 2);
        ExpectPick(TaviSetString(10704), "11");
        e.Click("SP_BT_ChooseStart");
        e.Click(ok ? "SP_BT_Ok" : "SP_BT_Cancel");
      });
      // Three entries must hold three references of their own, as each gives one back when it
      // goes. After Cancel the reference held for the pick must be gone too.
      EXPECT_EQ(gate->RefCount(), inDialog + (ok ? 3 : 0));
      f.Click(ok ? "SP_BT_Ok" : "SP_BT_Cancel");
    });
    // The entries had no camera before, so the profile ends up with exactly three more references,
    // and none is left over from the working copies.
    EXPECT_EQ(gate->RefCount(), before + (ok ? 3 : 0));
  }
  for (int i = 0; i < 3; ++i) EXPECT_EQ(day->VideoOutputs().Get(i)->GetStateCamera(), gate);
}

}  // namespace
