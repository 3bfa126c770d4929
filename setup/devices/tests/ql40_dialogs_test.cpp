// The QL-30 / QL-40 interface dialog and its video sensor data dialog as the
// I/O client dialog opens them from the program's form registry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device_fixture.h"
#include "dialogs/common/form_registry.h"
#include "setup/devices/device_forms.h"
#include "setup/devices/io_client_dialog.h"
#include "setup/devices/ql40_data_dialog.h"
#include "setup/devices/ql40_interface_dialog.h"
#include "setup/toolkit/current_setup.h"
#include "setupmodel/resource_link.h"

namespace device_test {
namespace {

// Drives the two dialogs without a screen: the tests write into the forms' state, send clicks,
// keys and selections to the presenters, and read back both the form and the model. Sensors go
// into the interface first, then the interface dialog is opened and takes its rows from them.
// Modal dialogs and message boxes are scripted, so an expectation has to be queued before the
// click that brings it up. A sensor's local ID carries two numbers, the VMD times ten plus the
// input, so 52 is input 2 of VMD 5. The data dialog tests build on the same fixture and work on
// the rows of the open interface dialog.
constexpr const char* kLinkQuestion = "The selected video input is linked.\nDo you want to break the connection?";
constexpr const char* kList = TQL40IfDlg::kSensorList;

// One run for the add dialog: the first VMD, how many VMDs follow from there, the global ID of the
// first new sensor, and whether to choose the second kind, which makes four sensors per VMD
// instead of one.
struct TAddRun {
  int vmd;
  int count;
  int globalId;
  bool multiplex;
};

class QL40Dialogs : public testing::Test {
 protected:
  // The current setup is a global pointer, here aimed at the fixture's own setup. The 3 given to
  // Ql1 matters to the test of the port in use, which creates a second interface with the same
  // number to get a clash.
  QL40Dialogs() {
    CurrentSetupReference() = &s.setup;
    RegisterDeviceForms(forms);
    forms.CreateAll();
    rk = s.MappableVideo();
    ql = s.Interface<CQL40Interface>("Ql1", 3);
    dlg = forms.FindAs<TQL40IfDlg>("TQL40IfDlg");
    data = forms.FindAs<TQL40DataDlg>("TQL40DataDlg");
  }
  // Tests may leave the interface dialog open, for example after a refused OK. It is closed while
  // the current setup still points at s.setup; the pointer is cleared afterwards because the setup
  // dies with the fixture.
  ~QL40Dialogs() override {
    if (dlg->IsShowing()) dlg->EndShow();
    CurrentSetupReference() = nullptr;
  }
  // Runs after the test body but before the destructor, so the scripted dialogs are judged while
  // the interface dialog may still be showing.
  void TearDown() override { EXPECT_EQ(dialogs.Problems(), ""); }

  // Adds a sensor directly to the model, past the dialog. A row appears for it when Open() comes
  // later. The tests pass linked as true just for the global IDs 1, 2 and 5, which have a video
  // input to attach to; with false the global ID is stored but no input is held.
  TVideoSensor* Sensor(int32_t local, int32_t global, bool linked) {
    auto* sensor = new TVideoSensor(ql, local, global, true);
    EXPECT_TRUE(ql->Sensors.AddLink(sensor));
    if (linked) sensor->AttachTo(s.setup.VideoInputs().Find(global));
    return sensor;
  }
  // Gives null for a local ID that is not in the list, so a test that is unsure whether the sensor
  // exists has to check before using it.
  TVideoSensor* At(int local) { return static_cast<TVideoSensor*>(ql->Sensors.FindByLocalID(local)); }
  // Keeps the order of the sensor list, so a comparison with an expected vector checks the order
  // as well as the IDs.
  std::vector<int> LocalIDs() {
    std::vector<int> ids;
    for (int32_t i = 0; i < ql->Sensors.Count(); ++i) ids.push_back(ql->Sensors.Get(i)->GetLocalID());
    return ids;
  }
  // The interface is handed over before the show begins, since the fields and rows are filled from
  // it. BeginShow returns while the dialog stays open, which lets the test go on clicking.
  void Open() {
    dlg->SetInterface(ql);
    dlg->BeginShow(true);
  }
  TListViewState& List() { return dlg->Form().Get<TListViewState>(kList); }
  // The add dialog answered with the run; checks what it offers first.
  void AddOnWatchedInput(int answer);
  void ExpectAdd(const TAddRun& run, bool kindEnabled = true) {
    // The script runs later, inside the click on Add, when this call has long returned. The lambda
    // therefore copies run and kindEnabled instead of referring to them.
    dialogs.ExpectModal("TAddVideoSensorDlg", [=](TFormPresenter& add) {
      TFormState& f = add.Form();
      auto& kind = f.Get<TComboBoxState>("NV_CB_Version");
      EXPECT_EQ(kind.Enabled, kindEnabled);
      EXPECT_EQ(kind.ItemIndex, 0);
      f.Get<TSpinEditState>("NV_SE_VMDNr").SetValue(run.vmd);
      f.Get<TSpinEditState>("NV_SE_Count").SetValue(run.count);
      f.Get<TSpinEditState>("NV_SE_GlobalID").SetValue(run.globalId);
      if (run.multiplex) {
        // ChooseItem tells whether the choice was possible. It has to be true here; with a QL-30
        // the same call gives false.
        EXPECT_TRUE(add.ChooseItem("NV_CB_Version", 1));
      }
      add.Click("NV_BT_Ok");
    });
  }

  // Members are destroyed in reverse order, so the registry with its forms goes before the
  // scripted services and the setup that the forms work with.
  TDeviceSetup s;
  TScriptedDialogServices dialogs;
  TFormRegistry forms;
  CBrillaxIIIInterface* rk = nullptr;
  CQL40Interface* ql = nullptr;
  TQL40IfDlg* dlg = nullptr;
  TQL40DataDlg* data = nullptr;
};

TEST_F(QL40Dialogs, OpensWithTheInterfaceTheModelAndTheSensorRows) {
  // 0 stands for the QL-30 and 1 for the QL-40. It is set before Open() so that the radio buttons
  // start from it.
  ql->SensorMode = 0;
  Sensor(11, 1, true);
  Sensor(12, 9, false);
  Open();
  const TFormState& f = dlg->Form();
  EXPECT_EQ(f.Caption, "QL-30 / QL-40 settings");
  EXPECT_EQ(f.Get<TEditState>("QL_E_ClientName").Text, "Io1");
  EXPECT_EQ(f.Get<TEditState>("QL_E_Name").Text, "Ql1");
  EXPECT_TRUE(f.Get<TRadioButtonState>("RbQL30").Checked);
  EXPECT_FALSE(f.Get<TRadioButtonState>("RbQL40").Checked);
  ASSERT_EQ(List().Count(), 2);
  const TListItem& linked = List().Item(0);
  EXPECT_EQ(linked.Caption, "1");
  // Local ID 11 splits into VMD 1, the caption, and input 1, the first column. Then come the
  // global ID, the input's name and its description. The last column is the multiplex mark, empty
  // for this sensor.
  EXPECT_EQ(linked.SubItems, (std::vector<std::string>{"1", "1", "Cam1", "", "X", "X", ""}));
  EXPECT_TRUE(linked.Selected);
  // Global ID 9 belongs to no video input and the sensor is not linked, so the name column stays
  // empty.
  EXPECT_EQ(List().Item(1).SubItems[2], "");
  EXPECT_EQ(f.ActiveControl, kList);
  EXPECT_TRUE(f.Get<TButtonState>("QL_BT_Edit").Enabled);
  // The port page leaves the list: Remove and Edit go off.
  dlg->Form().Get<TPageControlState>("QL_PC_InputOutput").ActivePage = 1;
  // Writing ActivePage changes the state alone. The dialog hears of the new page through Change,
  // and that is where the buttons are switched.
  dlg->Change("QL_PC_InputOutput");
  EXPECT_FALSE(f.Get<TButtonState>("QL_BT_Remove").Enabled);
  EXPECT_FALSE(f.Get<TButtonState>("QL_BT_Edit").Enabled);
}

TEST_F(QL40Dialogs, WithQL30TheAddDialogOffersOnlySingleAndEachVMDGetsInputOne) {
  ql->SensorMode = 0;
  Sensor(21, 9, false);
  Open();
  dialogs.ExpectModal("TAddVideoSensorDlg", [](TFormPresenter& add) {
    // The last sensor's VMD plus 1.
    EXPECT_EQ(add.Form().Get<TSpinEditState>("NV_SE_VMDNr").Value, 3);
    // The second kind, multiplex, cannot be chosen while the interface is a QL-30.
    EXPECT_FALSE(add.ChooseItem("NV_CB_Version", 1));
    add.Form().Get<TSpinEditState>("NV_SE_Count").SetValue(3);
    add.Form().Get<TSpinEditState>("NV_SE_GlobalID").SetValue(40);
    add.Click("NV_BT_Ok");
  });
  dlg->Click("QL_BT_Add");
  // Three VMDs from the proposed 3 give 31, 41 and 51, each on input 1. Their global IDs count up
  // from 40: for 51 the formula below gives 40 + (51 - 31) / 10 = 42.
  EXPECT_EQ(LocalIDs(), (std::vector<int>{21, 31, 41, 51}));
  for (int local : {31, 41, 51}) {
    EXPECT_FALSE(At(local)->GetMulti()) << local;
    EXPECT_EQ(At(local)->GetGlobalID(), 40 + (local - 31) / 10) << local;
  }
  // After adding, the selection moves from the old row to the first new one, VMD 3.
  EXPECT_EQ(List().Selected()->Caption, "3");
}

TEST_F(QL40Dialogs, MultiplexMakesFourSensorsPerVMDWithConsecutiveGlobalIDs) {
  Open();
  ExpectAdd({5, 2, 100, true});
  dlg->Click("QL_BT_Add");
  // Two VMDs with four inputs each make eight sensors. The global ID runs on across the VMDs: 51
  // to 54 get 100 to 103, and 61 goes on with 104.
  EXPECT_EQ(LocalIDs(), (std::vector<int>{51, 52, 53, 54, 61, 62, 63, 64}));
  int expected = 100;
  for (int local : LocalIDs()) {
    EXPECT_EQ(At(local)->GetGlobalID(), expected++) << local;
    EXPECT_TRUE(At(local)->GetMulti()) << local;
    EXPECT_TRUE(At(local)->IsEnabled()) << local;
    // No video input has these ids: unlinked, with empty name and description.
    EXPECT_EQ(At(local)->GetVideoInput(), nullptr) << local;
  }
  ASSERT_EQ(List().Count(), 8);
  EXPECT_EQ(List().Item(0).SubItems[2], "");
  EXPECT_EQ(List().Item(0).SubItems[3], "");
  EXPECT_EQ(List().Item(0).SubItems[6], "X");
  EXPECT_TRUE(List().Item(0).Selected);
}

TEST_F(QL40Dialogs, AUsedVMDCountsAmongTheRunAndIsSkipped) {
  // VMD 5 is taken before the run starts. A run of two from 5 covers 5 and 6, so 6 is the one VMD
  // that gets a sensor; the run is not extended to 7 to make up for it.
  Sensor(51, 9, false);
  Open();
  ExpectAdd({5, 2, 20, false});
  dlg->Click("QL_BT_Add");
  EXPECT_EQ(LocalIDs(), (std::vector<int>{51, 61}));
  // The skipped VMD uses up no global ID: 61 receives 20, the first of the run, not 21.
  EXPECT_EQ(At(61)->GetGlobalID(), 20);
}

TEST_F(QL40Dialogs, TheRunEndsAtVMD999) {
  Open();
  ExpectAdd({998, 5, 30, false});
  dlg->Click("QL_BT_Add");
  // Five VMDs from 998 would reach 1002. The run stops after 999 without a message, leaving two
  // sensors.
  EXPECT_EQ(LocalIDs(), (std::vector<int>{9981, 9991}));
}

// A new sensor on the input that sensor 11 watches: the question's answer.
void QL40Dialogs::AddOnWatchedInput(int answer) {
  // Sensor 11 holds Cam1 before the dialog opens. The run {2, 1, 1, false} then makes sensor 21
  // with the same global ID 1, which is what raises the question.
  TVideoSensor* former = Sensor(11, 1, true);
  Open();
  ExpectAdd({2, 1, 1, false});
  dialogs.ExpectMessage("TaviSet", kLinkQuestion, answer);
  dlg->Click("QL_BT_Add");
  const bool taken = answer == ModalResult::Yes;
  TVideoInput* cam1 = s.setup.VideoInputs().Find(1);
  ASSERT_NE(At(21), nullptr);
  // The comparisons with taken serve both answers. With Yes, Cam1 moves to sensor 21 and sensor 11
  // becomes inactive; with No, sensor 21 is still added but gets no input, and sensor 11 keeps its
  // link and stays active.
  EXPECT_EQ(At(21)->GetVideoInput() == cam1, taken);
  EXPECT_EQ(former->GetVideoInput() == cam1, !taken);
  EXPECT_EQ(former->IsEnabled(), !taken);
  // Row 0 is the former sensor and row 1 the new one. The former row's check mark has to follow
  // the change of its sensor.
  EXPECT_EQ(List().Item(1).SubItems[2], taken ? "Cam1" : "");
  EXPECT_EQ(List().Item(0).Checked, !taken);
}

TEST_F(QL40Dialogs, YesToTheLinkQuestionLeavesTheFormerSensorUnlinkedAndInactive) {
  AddOnWatchedInput(ModalResult::Yes);
}

TEST_F(QL40Dialogs, NoToTheLinkQuestionAddsTheSensorUnlinked) { AddOnWatchedInput(ModalResult::No); }

TEST_F(QL40Dialogs, TheModelSwitchTurnsTheBaudTextBetween9600And19200) {
  Open();
  auto& baud = dlg->Form().Get<TComboBoxState>("SP_CB_Baud");
  struct Case {
    const char* radio;
    const char* before;
    const char* after;
  };
  // A switch replaces the text just when it is the other model's rate. Rates such as 4800 or 38400
  // count as the user's own choice and survive. The cases share one open dialog and alternate the
  // radio buttons, so every click is a real change, starting from the QL-40 that the interface
  // opens with.
  const Case cases[] = {{"RbQL30", "9600", "19200"}, {"RbQL40", "19200", "9600"},
                        {"RbQL30", "4800", "4800"},  {"RbQL40", "38400", "38400"}};
  for (const Case& c : cases) {
    baud.Text = c.before;
    dlg->Click(c.radio);
    EXPECT_EQ(baud.Text, c.after) << c.radio << " " << c.before;
  }
}

TEST_F(QL40Dialogs, OkWritesTheModelActiveFlagAndDescription) {
  Open();
  dlg->Click("RbQL30");
  dlg->Form().Get<TEditState>("QL_E_Description").Text = "Gate";
  dlg->Form().Get<TCheckBoxState>("QL_CB_Enabled").SetChecked(false);
  dlg->Click("QL_BT_Ok");
  EXPECT_FALSE(dlg->IsShowing());
  EXPECT_EQ(ql->SensorMode, 0);
  EXPECT_FALSE(ql->IsEnabled());
  EXPECT_EQ(ql->GetDescription(), "Gate");
  // Nobody typed this rate. It comes from the click on RbQL30, which turned the 9600 in the baud
  // box into 19200, and OK then wrote it to the port.
  EXPECT_EQ(ql->Port().Baud, 19200);
}

TEST_F(QL40Dialogs, OkRefusesAPortInUseOnThePortPage) {
  // The second interface gets the same number, 3, as Ql1 in the fixture, so OK finds the port
  // taken.
  s.Interface<CTaviComInterface>("Tc1", 3);
  Open();
  dialogs.ExpectMessage("TaviSet",
                        "The specified port is already in use. Please choose another port or deactivate the interface.",
                        ModalResult::Ok);
  dlg->Click("QL_BT_Ok");
  EXPECT_TRUE(dlg->IsShowing());
  // The refusal leads the user to the page where the port can be changed, while the dialog stays
  // open.
  EXPECT_EQ(dlg->Form().Get<TPageControlState>("QL_PC_InputOutput").ActivePage, 1);
  EXPECT_EQ(ql->SensorMode, 1);
}

TEST_F(QL40Dialogs, RemovingAsksWithTheInputNameAndGlobalIDAndStopsAtCancel) {
  Sensor(11, 1, true);
  Sensor(21, 2, true);
  Sensor(31, 7, false);
  Open();
  // Three selected rows lead to three questions, asked in row order.
  for (int i = 0; i < 3; ++i) List().Item(i).Selected = true;
  dialogs.ExpectMessage("Confirm", "Are you sure you want to remove video sensor: Cam1(1)?", ModalResult::Yes);
  dialogs.ExpectMessage("Confirm", "Are you sure you want to remove video sensor: Cam2(2)?", ModalResult::No);
  // Sensor 31 has no video input, so the name before the bracket is empty and just the global ID
  // is left.
  dialogs.ExpectMessage("Confirm", "Are you sure you want to remove video sensor: (7)?", ModalResult::Cancel);
  dlg->Click("QL_BT_Remove");
  // Yes removed 11. No kept 21 and went on to the next question; Cancel kept 31 and ended the
  // removal without undoing the first.
  EXPECT_EQ(LocalIDs(), (std::vector<int>{21, 31}));
  EXPECT_EQ(List().Count(), 2);
  TVideoSensor* held = nullptr;
  // The removal also has to free Cam1, otherwise the input would still refer to a sensor that is
  // gone.
  EXPECT_FALSE(s.setup.VideoInputs().Find(1)->GetSensor(held));
}

TEST_F(QL40Dialogs, ActivateAndDeactivateSetTheSelectedSensorsAndTheirMarks) {
  Sensor(11, 1, false);
  Open();
  // The list is made the active control before its popup menu is asked for.
  dlg->Form().ActiveControl = kList;
  EXPECT_FALSE(dlg->ContextPopup(kList, 5, 5).empty());
  dlg->Click("QL_PU_Deactivate");
  EXPECT_FALSE(At(11)->IsEnabled());
  EXPECT_FALSE(List().Item(0).Checked);
  // The state index follows the active flag: -1 for an inactive sensor, 0 for an active one.
  EXPECT_EQ(List().Item(0).StateIndex, -1);
  dlg->Click("QL_PU_Activate");
  EXPECT_TRUE(At(11)->IsEnabled());
  EXPECT_EQ(List().Item(0).StateIndex, 0);
}

TEST_F(QL40Dialogs, EditingOpensTheDataDialogWithMultiOnlyForQL40) {
  Sensor(11, 1, true);
  for (int mode : {0, 1}) {
    ql->SensorMode = mode;
    Open();
    // The script takes mode by value and is queued again in each round, as it serves one opening
    // of the data dialog.
    dialogs.ExpectModal("TQL40DataDlg", [mode](TFormPresenter& d) {
      EXPECT_EQ(d.Form().Get<TCheckBoxState>("QL_CB_Multi").Enabled, mode == 1);
      EXPECT_EQ(d.Form().Get<TEditState>("QL_E_VMD").Text, "1");
      EXPECT_EQ(d.Form().Get<TEditState>("QL_E_Input").Text, "1");
      EXPECT_EQ(d.Form().Get<TEditState>("QL_E_Name").Text, "Cam1");
      EXPECT_EQ(d.Form().Get<TEditState>("QL_E_InterfaceName").Text, "Ql1");
      d.Click("QL_BT_Cancel");
    });
    dlg->DoubleClick(kList, 0);
    // The same dialog object is used for both models, so it has to be closed before the next
    // Open().
    dlg->EndShow();
  }
}

TEST_F(QL40Dialogs, TheIOClientDialogOpensTheInterfaceInThisDialog) {
  auto* io = forms.FindAs<TTaviIOClientConfigDlg>(kIOClientDialogName);
  io->BeginShow(true);
  auto& interfaces = io->Form().Get<TListViewState>("TC_LV_InterfaceView");
  // The rows carry the interface pointer as their data, so the row is found through ql and does
  // not depend on its position.
  io->SelectItem("TC_LV_InterfaceView", interfaces.IndexOf(interfaces.FindData(ql)));
  dialogs.ExpectModal("TQL40IfDlg", [this](TFormPresenter& form) {
    EXPECT_EQ(static_cast<TQL40IfDlg&>(form).Interface(), ql);
    form.Click("RbQL30");
    form.Click("QL_BT_Ok");
  });
  io->Click("TC_BT_Edit");
  // The interface dialog's OK has already written to the model here, before the I/O client dialog
  // is closed with Cancel.
  EXPECT_EQ(ql->SensorMode, 0);
  io->Click("TC_BT_Cancel");
}

// --- the data dialog ----------------------------------------------------------------

class QL40DataDialog : public QL40Dialogs {
 protected:
  // The row is selected before Edit receives the list. The last argument is false for a single
  // sensor; the tests with several selected sensors pass true. Edit comes before BeginShow so that
  // the fields start with this sensor's values.
  void EditOne(TVideoSensor* sensor) {
    Open();
    List().SelectOnly(List().FindData(sensor));
    data->Edit(sensor, &List(), false);
    data->BeginShow(true);
  }
  TSpinEditState& GlobalID() { return data->Form().Get<TSpinEditState>("QL_SE_GlobalID"); }
  std::string Text(const char* edit) { return data->Form().Get<TEditState>(edit).Text; }
};

TEST_F(QL40DataDialog, TheSpinButtonsJumpOverGlobalIDsWithoutAVideoInput) {
  // Video inputs at 1, 2 and 5.
  EditOne(Sensor(11, 2, true));
  struct Step {
    bool up;
    int expected;
    const char* name;
  };
  // From 2 the first step up passes 3 and 4 and lands on 5. The next one finds no higher input and
  // stays there. Downwards it goes to 2, then 1, and stays at 1.
  const Step steps[] = {{true, 5, "Cam5"}, {true, 5, "Cam5"}, {false, 2, "Cam2"},
                        {false, 1, "Cam1"}, {false, 1, "Cam1"}};
  for (const Step& step : steps) {
    data->SpinButton("QL_SE_GlobalID", step.up);
    EXPECT_EQ(GlobalID().Value, step.expected);
    EXPECT_EQ(Text("QL_E_Name"), step.name);
  }
  int key = VirtualKey::Up;
  int character = 0;
  // The arrow key follows the same rule as the spin buttons: up from 1 gives 2.
  data->Key("QL_SE_GlobalID", key, character);
  EXPECT_EQ(GlobalID().Value, 2);
  data->Click("QL_BT_Cancel");
}

TEST_F(QL40DataDialog, TypingAGlobalIDShowsItsVideoInputAndOkRelinksAfterTheQuestion) {
  TVideoSensor* former = Sensor(11, 5, true);
  TVideoSensor* edited = Sensor(21, 2, true);
  EditOne(edited);
  EXPECT_EQ(Text("QL_E_Name"), "Cam2");
  // The backspace deletes the 2 that the field opened with, so the text becomes 5 and not 25.
  data->Type("QL_SE_GlobalID", "\b5");
  EXPECT_EQ(Text("QL_E_Name"), "Cam5");
  dialogs.ExpectMessage("TaviSet", kLinkQuestion, ModalResult::Yes);
  data->Click("QL_BT_Ok");
  EXPECT_FALSE(data->IsShowing());
  EXPECT_EQ(edited->GetGlobalID(), 5);
  EXPECT_EQ(edited->GetVideoInput(), s.setup.VideoInputs().Find(5));
  // Yes moves Cam5 to the edited sensor. The former holder ends up without an input and inactive,
  // and Cam2, which the edited sensor held before, becomes free.
  EXPECT_EQ(former->GetVideoInput(), nullptr);
  EXPECT_FALSE(former->IsEnabled());
  TVideoSensor* held = nullptr;
  EXPECT_FALSE(s.setup.VideoInputs().Find(2)->GetSensor(held));
}

TEST_F(QL40DataDialog, TheVideoInputButtonWritesTheGlobalIDAtOnceEvenOnCancel) {
  TVideoSensor* sensor = Sensor(11, 1, true);
  EditOne(sensor);
  dialogs.ExpectModal("TDlgBrowseList", [](TFormPresenter& browser) {
    EXPECT_EQ(browser.Form().Caption, "Video inputs ");
    browser.ChooseItem("Category_ChooseBox", 0);
    auto& rows = browser.Form().Get<TListViewState>("ListView");
    // The row is searched by its global ID in the caption, so the test does not depend on how the
    // browser orders its rows.
    for (int i = 0; i < rows.Count(); ++i)
      if (rows.Item(i).Caption == "5") browser.SelectItem("ListView", i);
    browser.Click("BT_Ok");
  });
  data->Click("QL_BT_VideoInput");
  EXPECT_EQ(GlobalID().Value, 5);
  EXPECT_EQ(Text("QL_E_Name"), "Cam5");
  data->Click("QL_BT_Cancel");
  EXPECT_EQ(sensor->GetGlobalID(), 5);
  // The link itself waits for OK.
  EXPECT_EQ(sensor->GetVideoInput(), s.setup.VideoInputs().Find(1));
}

TEST_F(QL40DataDialog, SeveralAtOnceShowMixedFieldsAndGreyFlagsThatOkLeaves) {
  TVideoSensor* a = Sensor(11, 1, true);
  TVideoSensor* b = Sensor(21, 2, false);
  // The two sensors get opposite active and multiplex flags. If OK wrote a greyed box to both,
  // whichever value it chose would be wrong for one of them.
  b->SetEnabled(false);
  b->SetMulti(true);
  Open();
  List().Item(0).Selected = true;
  List().Item(1).Selected = true;
  data->Edit(a, &List(), true);
  data->BeginShow(true);
  // VMDs 1 and 2 differ, so the field shows the mark for mixed values. The global ID is treated
  // alike and is also locked.
  EXPECT_EQ(Text("QL_E_VMD"), "***");
  EXPECT_EQ(GlobalID().Text, "***");
  EXPECT_FALSE(GlobalID().Enabled);
  EXPECT_FALSE(data->Form().Get<TButtonState>("QL_BT_VideoInput").Enabled);
  EXPECT_EQ(data->Form().Get<TCheckBoxState>("QL_CB_Enabled").State, TCheckState::Grayed);
  EXPECT_EQ(data->Form().Get<TCheckBoxState>("QL_CB_ReactionSetup").State, TCheckState::Checked);
  // Ticking the reaction on rescan off for both; the rest stays.
  data->Click("QL_CB_ReactionRescann");
  EXPECT_EQ(data->Form().Get<TCheckBoxState>("QL_CB_ReactionRescann").State, TCheckState::Unchecked);
  data->Click("QL_BT_Ok");
  EXPECT_TRUE(a->IsEnabled());
  EXPECT_FALSE(b->IsEnabled());
  EXPECT_FALSE(a->GetMulti());
  EXPECT_TRUE(b->GetMulti());
  EXPECT_FALSE(a->GetReactionRescann());
  EXPECT_FALSE(b->GetReactionRescann());
  EXPECT_EQ(a->GetGlobalID(), 1);
  EXPECT_EQ(b->GetGlobalID(), 2);
}

TEST_F(QL40DataDialog, ActivatingSeveralLinksTheUnlinkedUntilCancel) {
  Sensor(11, 1, true);
  Sensor(12, 2, true);
  TVideoSensor* a = Sensor(21, 1, false);
  TVideoSensor* b = Sensor(22, 2, false);
  a->SetEnabled(false);
  b->SetEnabled(false);
  Open();
  List().SelectOnly(List().FindData(a));
  List().FindData(b)->Selected = true;
  data->Edit(a, &List(), true);
  data->BeginShow(true);
  // Both sensors are inactive, so the box starts unticked and one click ticks it for both.
  data->Click("QL_CB_Enabled");
  dialogs.ExpectMessage("TaviSet", kLinkQuestion, ModalResult::Yes);
  // The answers belong to the selected sensors in row order: Yes for 21, which takes Cam1 from 11,
  // and Cancel for 22, which leaves Cam2 with 12. The link already made for 21 is kept, and the
  // dialog closes all the same.
  dialogs.ExpectMessage("TaviSet", kLinkQuestion, ModalResult::Cancel);
  data->Click("QL_BT_Ok");
  EXPECT_FALSE(data->IsShowing());
  EXPECT_EQ(a->GetVideoInput(), s.setup.VideoInputs().Find(1));
  EXPECT_FALSE(At(11)->IsEnabled());
  EXPECT_EQ(b->GetVideoInput(), nullptr);
  EXPECT_TRUE(At(12)->IsEnabled());
}

}  // namespace
}  // namespace device_test
