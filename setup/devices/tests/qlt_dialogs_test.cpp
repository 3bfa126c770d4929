// The QLT interface dialog with its video input choice, and the measuring
// dialogs over a scripted threshold query.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "device_fixture.h"
#include "dialogs/common/form_registry.h"
#include "messages/queries/state_answers.h"
#include "messages/queries/state_queries.h"
#include "messages/tavi_message.h"
#include "setup/devices/device_forms.h"
#include "setup/devices/io_client_dialog.h"
#include "setup/devices/qlt_choose_dialog.h"
#include "setup/devices/qlt_interface_dialog.h"
#include "setup/devices/qlt_measure_dialogs.h"
#include "setup/devices/threshold_query.h"
#include "setup/toolkit/current_setup.h"
#include "setup/toolkit/setup_connection.h"

namespace device_test {
namespace {

// Tests the QLT interface dialog, the choice of video inputs, the live monitor and the automatic
// fetch, and finally the reading of a threshold answer from its bytes. A scripted query takes the
// place of the client: the fixture puts it into both measuring dialogs, which then receive the
// answers in the order a test lists them. Time passes when a test fires the scripted timers, so
// each measurement happens at a known point. Where a live connection is needed, a connection
// object on the stack is simply marked as connected.
constexpr const char* kList = TQLTIfDlg::kValueList;

// A port that connects nowhere: the tests set the connection's state themselves.
class TNoPort : public ISetupPort {
 public:
  // None of these calls writes to its int32_t pointer, so a caller's variable keeps the value it
  // had.
  bool Connect(const TaviAPIDlgs_ConnectParams&, int32_t*) override { return false; }
  bool Disconnect(int32_t*) override { return true; }
  bool ReadSetup(int32_t, int) override { return false; }
  bool WriteSetup(int32_t, int) override { return false; }
};

// One scripted reply: the number that the query returns, which is the measured value or a negative
// code, and the info it fills in. The info is listed as minimum, average, seconds on line and
// number of measurements.
struct TAnswer {
  int32_t value;
  TThresholdInfo info;
};

// Answers the queries in turn (-2 once they run out) and notes what was asked.
struct TScriptedQuery {
  std::deque<TAnswer> answers;
  std::vector<int32_t> asked;
  // The function refers to this object and does not copy the answers, so a test can fill or change
  // them after the dialogs have received the function.
  TThresholdQuery Function() {
    return [this](int64_t, int32_t local, int32_t, TThresholdInfo& info) {
      // Noted before the check for an answer, so a request that finds the script empty is recorded
      // too. In that case info is left as the caller passed it.
      asked.push_back(local);
      if (answers.empty()) return kConnectionProblem;
      const TAnswer a = answers.front();
      answers.pop_front();
      info = a.info;
      return a.value;
    };
  }
};

class QLTDialogs : public testing::Test {
 protected:
  QLTDialogs() {
    CurrentSetupReference() = &s.setup;
    RegisterDeviceForms(forms);
    forms.CreateAll();
    qlt = s.Interface<CQLTInterface>("Qlt1", 5);
    dlg = forms.FindAs<TQLTIfDlg>("TQLTIfDlg");
    monitor = forms.FindAs<TQLTMeasureSingleDlg>("TQLTMeasureSingleDlg");
    fetch = forms.FindAs<TQLTMeasureMultipleDlg>("TQLTMeasureMultipleDlg");
    // Both measuring dialogs draw on the same list of answers and write into the same list of
    // requests.
    monitor->Query = query.Function();
    fetch->Query = query.Function();
  }
  ~QLTDialogs() override {
    // A dialog left open by a test is closed before the current setup is cleared, as the setup
    // belongs to the fixture.
    if (dlg->IsShowing()) dlg->EndShow();
    CurrentSetupReference() = nullptr;
  }
  void TearDown() override { EXPECT_EQ(dialogs.Problems(), ""); }

  // Adds a threshold value to the model, past the dialog, so it has to come before Open() to get a
  // row. Add has to accept it, which a test ensures by using different local IDs.
  CThresholdValue* Value(int32_t local, int32_t threshold, bool enabled = true) {
    auto* value = new CThresholdValue(qlt, local, enabled, threshold);
    EXPECT_TRUE(qlt->ThresholdValues.Add(value));
    return value;
  }
  void Open() {
    dlg->SetInterface(qlt);
    dlg->BeginShow(true);
  }
  TListViewState& List() { return dlg->Form().Get<TListViewState>(kList); }
  // Column 0 holds the name of the video input and column 1 the threshold. The caption with the
  // local ID is not among the sub-items.
  std::vector<std::string> Column(int sub) {
    std::vector<std::string> texts;
    for (int i = 0; i < List().Count(); ++i) texts.push_back(List().Item(i).SubItems[static_cast<size_t>(sub)]);
    return texts;
  }
  std::string Crossbar() { return dlg->Form().Get<TComboBoxState>("QM_CB_CrossSwitch").Text; }
  void SelectAll() {
    // Sets the rows' flags directly, without the selection event that SelectItem sends to the
    // dialog.
    for (int i = 0; i < List().Count(); ++i) List().Item(i).Selected = true;
  }

  TDeviceSetup s;
  TScriptedDialogServices dialogs;
  TFormRegistry forms;
  TScriptedQuery query;
  CQLTInterface* qlt = nullptr;
  TQLTIfDlg* dlg = nullptr;
  TQLTMeasureSingleDlg* monitor = nullptr;
  TQLTMeasureMultipleDlg* fetch = nullptr;
};

TEST_F(QLTDialogs, WithoutBrillaxIIIInterfacesThereIsNoCrossbarAndOnlyTheSingleLocalID) {
  Value(3, 10);
  Open();
  EXPECT_EQ(dlg->Form().Caption, "QLT interface settings");
  EXPECT_TRUE(dlg->Form().Get<TComboBoxState>("QM_CB_CrossSwitch").Items.empty());
  // Without a crossbar there is nothing to look up a name in, so the column is empty although the
  // value has its row.
  EXPECT_EQ(Column(0), (std::vector<std::string>{""}));
  EXPECT_EQ(Column(1), (std::vector<std::string>{"10"}));
  dialogs.ExpectModal("TQLTChooseVIDlg", [](TFormPresenter& choose) {
    EXPECT_EQ(choose.Form().Caption, "Choose video input");
    EXPECT_EQ(choose.Form().Get<TListViewState>("CI_LV_VideoInputs").Count(), 0);
    EXPECT_FALSE(choose.Form().Get<TRadioButtonState>("CI_RB_List").Enabled);
    EXPECT_TRUE(choose.Form().Get<TRadioButtonState>("CI_RB_Single").Checked);
    choose.Click("VI_BT_Cancel");
  });
  dlg->Click("QM_BT_Add");
  // Set while the dialog is open, so the 0 found afterwards shows that OK writes the crossbar even
  // when there is none to choose.
  qlt->CrossSwitchID = 77;
  dlg->Click("QM_BT_Ok");
  EXPECT_FALSE(dlg->IsShowing());
  EXPECT_EQ(qlt->CrossSwitchID, 0);
}

TEST_F(QLTDialogs, AStoredCrossbarThatMatchesNoInterfaceSelectsTheFirst) {
  CBrillaxIIIInterface* first = s.MappableVideo();
  s.Interface<CBrillaxIIIInterface>("Rk2", 6);
  // An ID that neither interface has. The dialog falls back to the first entry, and OK replaces
  // the stored ID with that interface's own.
  qlt->CrossSwitchID = 999999;
  Open();
  EXPECT_EQ(Crossbar(), "Rk1");
  EXPECT_EQ(dlg->Crossbar(), first);
  dlg->Click("QM_BT_Ok");
  EXPECT_EQ(qlt->CrossSwitchID, first->GetUserID());
}

TEST_F(QLTDialogs, SwitchingTheCrossbarRefillsTheNameColumn) {
  CBrillaxIIIInterface* rk1 = s.MappableVideo();
  CBrillaxIIIInterface* rk2 = s.Interface<CBrillaxIIIInterface>("Rk2", 6);
  // Rk2 gets a camera at local ID 2 and a monitor at 3, and nothing at local ID 1. Local ID 2
  // therefore has a different name on each crossbar, and local ID 1 has a name on Rk1 alone.
  s.Camera(rk2, 2, 20, "Yard");
  s.Monitor(rk2, 3, 30, "Wall");
  qlt->CrossSwitchID = rk1->GetUserID();
  qlt->VideoOutputID = 3;
  Value(1, 5);
  Value(2, 6);
  Open();
  EXPECT_EQ(Column(0), (std::vector<std::string>{"Cam1", "Cam2"}));
  // Rk1 has no video output 3, so the name stays empty even though the number is set.
  EXPECT_EQ(dlg->Form().Get<TEditState>("QM_E_VideoOutput").Text, "");
  dlg->ChooseItem("QM_CB_CrossSwitch", 1);
  EXPECT_EQ(dlg->Crossbar(), rk2);
  // The same local IDs 1 and 2 are looked up again on Rk2, where just the second one has a camera.
  EXPECT_EQ(Column(0), (std::vector<std::string>{"", "Yard"}));
  // The video output's name follows the spin buttons.
  dlg->SpinButton("QM_SE_VideoOutput", true);
  // One step up and one down return to output 3. The name is looked up again on the way, now on
  // Rk2.
  dlg->SpinButton("QM_SE_VideoOutput", false);
  EXPECT_EQ(dlg->Form().Get<TEditState>("QM_E_VideoOutput").Text, "Wall");
  dlg->Click("QM_BT_Ok");
  EXPECT_EQ(qlt->CrossSwitchID, rk2->GetUserID());
}

TEST_F(QLTDialogs, AddingALocalIDTwiceKeepsOneThresholdValue) {
  Open();
  for (int round = 0; round < 2; ++round) {
    dialogs.ExpectModal("TQLTChooseVIDlg", [](TFormPresenter& choose) {
      // Both rounds enter the same local ID. The second finds it present and adds neither a value
      // nor a row.
      choose.Form().Get<TSpinEditState>("CI_SE_LocalID").SetValue(3);
      choose.Click("VI_BT_Ok");
    });
    dlg->Click("QM_BT_Add");
  }
  ASSERT_EQ(qlt->ThresholdValues.Count(), 1);
  EXPECT_EQ(List().Count(), 1);
  EXPECT_EQ(List().Item(0).Caption, "3");
  EXPECT_TRUE(List().Item(0).Checked);
}

TEST_F(QLTDialogs, TheListModeAddsTheCrossbarsChosenInputsAndRefusesOkWithoutAChoice) {
  s.MappableVideo();
  Open();
  dialogs.ExpectModal("TQLTChooseVIDlg", [](TFormPresenter& choose) {
    auto& rows = choose.Form().Get<TListViewState>("CI_LV_VideoInputs");
    ASSERT_EQ(rows.Count(), 3);
    // The list shows local IDs, not global ones: Cam5 is the third camera of the crossbar and so
    // has local ID 3.
    EXPECT_EQ(rows.Item(2).SubItems[0], "Cam5");
    choose.Click("CI_RB_List");
    // Clears the selection, so the first OK has nothing to add. It beeps and leaves the dialog
    // open, and the second OK then succeeds with two rows.
    rows.SelectOnly(nullptr);
    choose.Click("VI_BT_Ok");
    EXPECT_TRUE(choose.IsShowing());
    rows.Item(0).Selected = true;
    rows.Item(2).Selected = true;
    choose.Click("VI_BT_Ok");
  });
  dlg->Click("QM_BT_Add");
  EXPECT_EQ(dialogs.Beeps(), 1);
  ASSERT_EQ(List().Count(), 2);
  EXPECT_EQ(List().Item(1).Caption, "3");
  EXPECT_EQ(List().Item(1).SubItems[0], "Cam5");
  // The rows that were just added are selected together, so the next command in the dialog would
  // apply to them.
  EXPECT_TRUE(List().Item(1).Selected);
}

TEST_F(QLTDialogs, TheLiveMonitorNeedsTheConnectionAndExactlyOneSelection) {
  Value(1, 5);
  Value(2, 6);
  TNoPort port;
  // The connection is not passed to the dialog anywhere; that the object exists is enough for the
  // dialog to find it.
  CQX_Connection connection(port);
  for (bool connected : {false, true}) {
    connection.Connected = connected;
    Open();
    // A reference into the form's state, so the check after SelectItem sees the updated value
    // without fetching the button again.
    const auto& live = dlg->Form().Get<TButtonState>("QM_BT_LiveMonitor");
    EXPECT_EQ(live.Enabled, connected);
    EXPECT_EQ(dlg->Form().Get<TButtonState>("QM_BT_Default").Enabled, connected);
    // Opening the dialog has selected the first row. Adding the second makes two, and the live
    // monitor can follow just one input.
    dlg->SelectItem(kList, 1);
    EXPECT_FALSE(live.Enabled) << "two selected";
    dlg->EndShow();
  }
}

TEST_F(QLTDialogs, RemovingAsksForEachValueUntilCancel) {
  Value(1, 5);
  Value(2, 6);
  Value(3, 7);
  Open();
  SelectAll();
  const char* question = "Are you sure you want to remove this threshold value?";
  dialogs.ExpectMessage("TaviSet", question, ModalResult::No);
  dialogs.ExpectMessage("TaviSet", question, ModalResult::Yes);
  dialogs.ExpectMessage("TaviSet", question, ModalResult::Cancel);
  dlg->Click("QM_BT_Remove");
  // The answers are No, Yes and Cancel for the local IDs 1, 2 and 3. Value 2 is removed; 1 was
  // declined, and 3 stays because Cancel ends the questions.
  EXPECT_EQ(qlt->ThresholdValues.Count(), 2);
  EXPECT_EQ(qlt->ThresholdValues.FindByLocalID(0, 2), nullptr);
  EXPECT_EQ(List().Count(), 2);
}

TEST_F(QLTDialogs, EditingHandsTheCrossbarAsOwnerAndRefreshesTheRows) {
  CBrillaxIIIInterface* rk = s.MappableVideo();
  qlt->CrossSwitchID = rk->GetUserID();
  Value(2, 5);
  Open();
  dialogs.ExpectModal("TQLTThresholdValueDlg", [](TFormPresenter& edit) {
    // The value itself holds no name. Cam2 can be shown because the edit dialog is told which
    // crossbar to look up local ID 2 on.
    EXPECT_EQ(edit.Form().Get<TEditState>("TV_E_Name").Text, "Cam2");
    edit.Form().Get<TSpinEditState>("TV_SE_ThresholdValue").SetValue(44);
    edit.Click("TV_BT_Ok");
  });
  // No row is selected by the test: opening the dialog has selected the first one, and Edit works
  // on it.
  dlg->Click("QM_BT_Edit");
  EXPECT_EQ(List().Item(0).SubItems[1], "44");
}

TEST_F(QLTDialogs, TheIOClientDialogOpensTheInterfaceInThisDialog) {
  auto* io = forms.FindAs<TTaviIOClientConfigDlg>(kIOClientDialogName);
  io->BeginShow(true);
  auto& interfaces = io->Form().Get<TListViewState>("TC_LV_InterfaceView");
  // Finds the row through the interface pointer that it carries as data, so the order of the
  // interfaces does not matter.
  io->SelectItem("TC_LV_InterfaceView", interfaces.IndexOf(interfaces.FindData(qlt)));
  dialogs.ExpectModal("TQLTIfDlg", [this](TFormPresenter& form) {
    EXPECT_EQ(static_cast<TQLTIfDlg&>(form).Interface(), qlt);
    form.Click("RbNormEIA");
    form.Click("QM_BT_Ok");
  });
  io->Click("TC_BT_Edit");
  // The norm is in the model as soon as the QLT dialog closes with OK; the Cancel that follows
  // closes the outer dialog.
  EXPECT_EQ(qlt->VideoSignalNorm, 1);
  io->Click("TC_BT_Cancel");
}

// --- the live monitor --------------------------------------------------------------

class QLTLiveMonitor : public QLTDialogs {
 protected:
  // The monitor opened from the QLT dialog's button over the value; the script
  // runs while it shows.
  void Monitor(CThresholdValue* value, std::function<void(TQLTMeasureSingleDlg&)> script) {
    TNoPort port;
    CQX_Connection connection(port);
    connection.Connected = true;
    Open();
    List().SelectOnly(List().FindData(value));
    dialogs.ExpectModal("TQLTMeasureSingleDlg", [script](TFormPresenter& form) {
      script(static_cast<TQLTMeasureSingleDlg&>(form));
      // Closes the monitor for scripts that leave it open. One that closes the monitor itself is
      // not clicked a second time.
      if (form.IsShowing()) form.Click("ButtonClose");
    });
    dlg->Click("QM_BT_LiveMonitor");
  }
  std::string Text(TQLTMeasureSingleDlg& m, const char* edit) { return m.Form().Get<TEditState>(edit).Text; }
  bool Shown(TQLTMeasureSingleDlg& m, const char* label) { return m.Form().Get<TLabelState>(label).Visible; }
  // Each call fires the running timers once, which gives the open monitor one more measurement.
  void FireTick() {
    for (int id : dialogs.RunningTimers()) dialogs.FireTimer(id);
  }
};

TEST_F(QLTLiveMonitor, AnInputWithoutNameShowsItsLocalIDAndTheNewThresholdFollowsTheAdjust) {
  CThresholdValue* value = Value(7, 30);
  // One answer is enough, as the test fires no timer and the monitor asks once when it opens.
  query.answers = {{55, {45, 50, 10, 3}}};
  Monitor(value, [this](TQLTMeasureSingleDlg& m) {
    EXPECT_EQ(m.Form().Caption, "QLT video input settings");
    EXPECT_EQ(Text(m, "ED_VideoInput"), "Local video input 7");
    EXPECT_EQ(Text(m, "EdOldValue"), "30");
    // The first tick ran at once.
    EXPECT_EQ(Text(m, "ED_Average"), "50");
    EXPECT_EQ(Text(m, "ED_Minimal"), "45");
    EXPECT_EQ(Text(m, "ED_Live"), "55");
    EXPECT_EQ(Text(m, "EdMeasurements"), "3");
    // The new threshold is a percentage of the client's average, here 80 percent of 50. With
    // RB_Minimal the base becomes the minimum: 80 percent of 45 is 36, and at 100 percent it is 45
    // itself.
    EXPECT_EQ(m.NewThreshold(), 40);
    EXPECT_EQ(Text(m, "EdNewValue"), "40");
    m.Click("RB_Minimal");
    EXPECT_EQ(m.NewThreshold(), 36);
    m.Form().Get<TSpinEditState>("SE_Adjust").SetValue(100);
    // SetValue changes the field alone; the new threshold is worked out again when the change
    // event arrives.
    m.Change("SE_Adjust");
    EXPECT_EQ(m.NewThreshold(), 45);
  });
  EXPECT_EQ(query.asked, (std::vector<int32_t>{7}));
  // Closing without Apply leaves the stored threshold as it was, whatever the monitor proposed.
  EXPECT_EQ(value->GetThreshold(), 30);
}

TEST_F(QLTLiveMonitor, ApplyThenCloseStoresTheNewThreshold) {
  CThresholdValue* value = Value(7, 30);
  query.answers = {{55, {45, 50, 10, 3}}};
  Monitor(value, [](TQLTMeasureSingleDlg& m) {
    m.Click("BtApply");
    // After Apply the old value shows the threshold just taken over, 80 percent of the average 50,
    // while the monitor is still open.
    EXPECT_EQ(m.Form().Get<TEditState>("EdOldValue").Text, "40");
  });
  EXPECT_EQ(value->GetThreshold(), 40);
  // The QLT dialog refreshes its row after the monitor closes, so the list agrees with the model.
  EXPECT_EQ(List().Item(0).SubItems[1], "40");
}

TEST_F(QLTLiveMonitor, BarsMarksAndTheProblemLabelsFollowEachValue) {
  CThresholdValue* value = Value(4, 0);
  struct Case {
    int32_t value;
    int height;
    TColour colour;
    bool problems;
    bool noSync;
  };
  // The heights fit 0.625 per unit, rounded down: 100 gives 62, 4 gives 2 and 3 gives 1. The
  // colour changes between 4 and 3. Negative results still get a bar of height 1, so a failed
  // measurement remains visible: -1 brings up the label for the missing sync signal, -2 the one
  // for connection problems.
  const std::vector<Case> cases = {{100, 62, TColour::Lime, false, false},
                                   {4, 2, TColour::Lime, false, false},
                                   {3, 1, TColour::Fuchsia, false, false},
                                   {-1, 1, TColour::Fuchsia, false, true},
                                   {-2, 1, TColour::Fuchsia, true, false}};
  for (const Case& c : cases) query.answers.push_back({c.value, {80, 40, 0, 1}});
  Monitor(value, [&](TQLTMeasureSingleDlg& m) {
    for (size_t i = 0; i < cases.size(); ++i) {
      // The first value was measured when the monitor opened, so the timer is fired from the
      // second case on. Firing it for the first would put the bars one ahead of the cases.
      if (i > 0) FireTick();
      ASSERT_EQ(m.Bars().size(), i + 1);
      EXPECT_EQ(m.Bars().back().Height, cases[i].height) << cases[i].value;
      EXPECT_EQ(m.Bars().back().Colour, cases[i].colour) << cases[i].value;
      EXPECT_EQ(Shown(m, "LbProblems"), cases[i].problems) << cases[i].value;
      EXPECT_EQ(Shown(m, "LbNoSync"), cases[i].noSync) << cases[i].value;
    }
    // The client minimum of 80 sits at half the graph's height.
    EXPECT_EQ(m.MarkTop("MinLine"), TQLTMeasureSingleDlg::kGraphHeight / 2);
    // Live average over the non-negative values only: (100 + 4 + 3) / 3.
    EXPECT_EQ(Text(m, "ED_Live"), "35");
  });
}

TEST_F(QLTLiveMonitor, ATickWhileOneRunsDoesNothing) {
  CThresholdValue* value = Value(4, 0);
  int nested = 0;
  Monitor(value, [&](TQLTMeasureSingleDlg& m) {
    // Drops the request made on opening. That one found no answer and still drew a bar, which is
    // the first of the two counted below.
    query.asked.clear();
    m.Query = [&](int64_t, int32_t, int32_t, TThresholdInfo&) {
      ++nested;
      // Calls Tick from within the query, as a second timer event during a slow answer would. If
      // the inner tick ran, nested would reach 2. The condition keeps the recursion from going on
      // forever in that case.
      if (nested == 1) m.Tick();
      return 10;
    };
    FireTick();
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(m.Bars().size(), 2u);
    // The replacement refers to local variables of this test, while the dialog lives on in the
    // fixture, so the scripted function is put back.
    m.Query = query.Function();
  });
}

TEST(QLTOnLineText, SecondsMinutesHoursAndDaysByTheLimits) {
  // Each unit is kept up to just below two of the next one, and divisions are cut, not rounded:
  // 7199 seconds are 119 minutes and 172799 are 47 hours, while 120, 7200 and 172800 switch to the
  // larger unit.
  const std::pair<int32_t, const char*> cases[] = {{119, "119 seconds"}, {120, "2 minutes"},   {7199, "119 minutes"},
                                                   {7200, "2 hours"},    {172799, "47 hours"}, {172800, "2 days"}};
  for (const auto& [seconds, text] : cases) EXPECT_EQ(OnLineText(seconds), text) << seconds;
}

// --- the automatic fetch -----------------------------------------------------------

TEST_F(QLTDialogs, AnAutomaticFetchTellsSyncAndConnectionProblemsAndKeepsWhatItGot) {
  CThresholdValue* a = Value(1, 5);
  CThresholdValue* b = Value(2, 6);
  CThresholdValue* c = Value(3, 7);
  // One answer for each value: no sync signal, a connection problem, and a good measurement with
  // the average 50.
  query.answers = {{-1, {}}, {-2, {}}, {60, {40, 50, 100, 9}}};
  TNoPort port;
  CQX_Connection connection(port);
  connection.Connected = true;
  Open();
  SelectAll();
  dlg->Form().Get<TSpinEditState>("SE_Adjust").SetValue(80);
  dialogs.ExpectModal("TQLTMeasureMultipleDlg", [this](TFormPresenter& form) {
    EXPECT_EQ(form.Form().Caption, "QLT auto fetch progress");
    EXPECT_EQ(form.Form().Get<TProgressBarState>("ProgressBar").Max, 3);
    // The dialog handles one value per tick and closes after the last, so three rounds should do.
    // The limit of ten lets the test fail instead of hanging if the dialog does not close.
    for (int guard = 0; guard < 10 && form.IsShowing(); ++guard)
      for (int id : dialogs.RunningTimers()) dialogs.FireTimer(id);
  });
  // Both kinds of failure occurred, so the message joins the two reasons. It comes once, after the
  // fetch, not for each value.
  dialogs.ExpectMessage("TaviSet",
                        "It was impossible to get information for all video channels\n"
                        "due to sync problems on the video input\nand some connection problems",
                        ModalResult::Ok);
  dlg->Click("QM_BT_Default");
  EXPECT_EQ(query.asked, (std::vector<int32_t>{1, 2, 3}));
  // A failed value keeps its old threshold. The third gets 80 percent of its average: 50 * 80 /
  // 100 = 40.
  EXPECT_EQ(a->GetThreshold(), 5);
  EXPECT_EQ(b->GetThreshold(), 6);
  EXPECT_EQ(c->GetThreshold(), 40);
  EXPECT_EQ(List().Item(2).SubItems[1], "40");
  // The total includes the sync failures: two values failed, and one of them for lack of a sync
  // signal.
  EXPECT_EQ(fetch->Failures(), 2);
  EXPECT_EQ(fetch->SyncFailures(), 1);
  // A timer that kept running would go on querying after the dialog has closed.
  EXPECT_TRUE(dialogs.RunningTimers().empty());
}

TEST_F(QLTDialogs, AFetchOfOneValueGoesWithoutTheDialogAndUsesTheMinimumWhenChosen) {
  CThresholdValue* a = Value(1, 5);
  // No modal dialog is scripted in this test, since a single value is fetched within the click
  // itself.
  query.answers = {{60, {40, 50, 100, 9}}};
  TNoPort port;
  CQX_Connection connection(port);
  connection.Connected = true;
  Open();
  dlg->Click("RB_Minimal");
  dlg->Click("QM_BT_Default");
  // The base is the minimum of 40, not the average of 50: 80 percent of it is 32.
  EXPECT_EQ(a->GetThreshold(), 32);
}

TEST_F(QLTDialogs, OnlyConnectionProblemsAreToldSo) {
  Value(1, 5);
  query.answers = {{-2, {}}};
  // Run is called directly with a list built by hand, so the QLT dialog is not opened. The fetch
  // needs a row that is selected and carries its threshold value as data.
  TListViewState rows("Rows");
  TListItem& item = rows.Add();
  item.Data = qlt->ThresholdValues.FindByLocalID(0, 1);
  item.Selected = true;
  dialogs.ExpectMessage("TaviSet",
                        "It was impossible to get information for all video channels\ndue to connection problems",
                        ModalResult::Ok);
  fetch->Run(qlt->GetUserID(), &rows, 80, true);
}

// --- the query ---------------------------------------------------------------------

std::vector<uint8_t> Bytes(TaviAPI_Namespace::CTaviMessage* message) {
  // Writes the message into a buffer and gives back the bytes it filled. The caller passes a new
  // message and gives it up: it is released here, after the writing, and must not be used again.
  std::vector<uint8_t> bytes(2048);
  int32_t error = 0;
  int32_t used = 0;
  EXPECT_TRUE(TaviAPI_Namespace::CTaviMessage::WriteBinary(message, bytes.data(), 2048, error, used));
  message->Release();
  // Cuts off the unused rest of the buffer. Without this the size handed to the reader would be
  // 2048, and the comparison with bytes built by hand would fail.
  bytes.resize(static_cast<size_t>(used));
  return bytes;
}

TEST(ThresholdQuery, TheAnswerGivesItsNamedValuesAndIgnoresTheLeadingZero) {
  // The six arguments are all different, so a mix-up of two fields would show. The first is
  // skipped, the second is the return value, and the other four fill the info in order.
  const std::vector<uint8_t> bytes = Bytes(new TaviAPI_Namespace::CSAThresholdInfo(0, 50, 40, 60, 130, 12));
  TThresholdInfo info;
  EXPECT_EQ(ReadThresholdInfo(bytes.data(), static_cast<int32_t>(bytes.size()), info), 50);
  EXPECT_EQ(info.Minimum, 40);
  EXPECT_EQ(info.Average, 60);
  EXPECT_EQ(info.SecondsOnLine, 130);
  EXPECT_EQ(info.Measurements, 12);
}

TEST(ThresholdQuery, TheAnswerIsReadFromItsBinaryLayout) {
  // kind 8, sender and recipient 0, type 81, then the six values.
  std::vector<uint8_t> bytes;
  // Appends the lowest byte first, whatever the byte order of the machine. A value of -1 with
  // width 4 becomes four bytes of 0xFF.
  auto put = [&bytes](int64_t value, int width) {
    for (int i = 0; i < width; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
  };
  put(8, 4);
  put(0, 8);
  put(0, 8);
  put(81, 4);
  // These are 24 bytes of values after 24 bytes of header (4 + 8 + 8 + 4). The -1 in second place
  // comes back as the result and equals kNoSyncSignal.
  for (int32_t value : {0, -1, 40, 60, 7200, 3}) put(value, 4);
  TThresholdInfo info;
  EXPECT_EQ(ReadThresholdInfo(bytes.data(), static_cast<int32_t>(bytes.size()), info), kNoSyncSignal);
  EXPECT_EQ(info.SecondsOnLine, 7200);
  // Checks the other direction as well: the message class must write exactly the bytes that were
  // put together by hand.
  EXPECT_EQ(bytes, Bytes(new TaviAPI_Namespace::CSAThresholdInfo(0, -1, 40, 60, 7200, 3)));
}

TEST(ThresholdQuery, AnythingElseIsAConnectionProblem) {
  TThresholdInfo info;
  // A complete and well-formed message, but of another type than the answer, so it has to be
  // turned down for its type.
  const std::vector<uint8_t> query = Bytes(new TaviAPI_Namespace::CSQGetThresholdValue(10, 4));
  EXPECT_EQ(ReadThresholdInfo(query.data(), static_cast<int32_t>(query.size()), info), kConnectionProblem);
  std::vector<uint8_t> cut = Bytes(new TaviAPI_Namespace::CSAThresholdInfo(0, 50, 40, 60, 130, 12));
  // Half of the 48 bytes is exactly the header. The type still reads as a threshold answer, but
  // all six values are gone.
  cut.resize(cut.size() / 2);
  EXPECT_EQ(ReadThresholdInfo(cut.data(), static_cast<int32_t>(cut.size()), info), kConnectionProblem);
  EXPECT_EQ(ReadThresholdInfo(nullptr, 0, info), kConnectionProblem);
  // No client behind the handle, and no connection at all.
  EXPECT_EQ(QueryThresholdInfo(12345, 10, 4, 100, info), kConnectionProblem);
  EXPECT_EQ(QueryThresholdInfo(10, 4, 100, info), kConnectionProblem);
}

}  // namespace
}  // namespace device_test
