// The resource data dialogs: the checks on OK against resources of the same
// kind, what single and multiple edit write, and the steps to free global ids.
#include "setup/devices/resource_data_dialogs.h"

#include <gtest/gtest.h>

#include <vector>

#include "device_fixture.h"

namespace device_test {
namespace {

// Edits resources of a small device setup through their data dialogs and then checks the resources
// and the lists that find them by id or name. Each test builds its resources on the interface made
// in SetUp, or on one of its own, opens a dialog on one resource or on selected list rows, changes
// controls and confirms or cancels. A message box must be announced to the scripted services
// before the click or key that raises it, because TearDown fails the test on any problem they
// report.
class ResourceData : public testing::Test {
 protected:
  void SetUp() override { brillax = s.Interface<CBrillaxIIIInterface>("Rk1", 2); }
  void TearDown() override { EXPECT_EQ(dialogs.Problems(), ""); }

  // The caller's list: one row per resource, the chosen ones selected.
  TListViewState& Rows(const std::vector<TRessource*>& resources, const std::vector<int>& selected) {
    // The list is a fixture member, so it is emptied before refilling; the returned reference
    // stays valid for the whole test, but a further call replaces its rows.
    list.Clear();
    for (TRessource* r : resources) list.Add().Data = r;
    for (int i : selected) list.Item(i).Selected = true;
    return list;
  }
  // Edit comes first, so the dialog knows its resource before it is created and shown. Without
  // rows it edits that single resource; with rows it edits the selected ones. The return type must
  // stay void because ASSERT_TRUE returns from the function.
  void Open(TResourceDataDlg& dialog, TRessource* first, TListViewState* rows = nullptr) {
    dialog.Edit(first, rows);
    dialog.Create();
    dialog.BeginShow(true);
    ASSERT_TRUE(dialog.IsShowing());
  }
  static void SetText(TResourceDataDlg& dialog, const std::string& control, const std::string& text) {
    dialog.Form().Get<TEditState>(control).Text = text;
  }
  // Sets the number directly, without the search for a free id that the spin buttons and arrow
  // keys make, so a taken id can be entered.
  static void SetId(TResourceDataDlg& dialog, const std::string& control, int id) {
    dialog.Form().Get<TSpinEditState>(control).SetValue(id);
  }

  // Declared first and therefore destroyed last: the rows of the list below hold plain pointers to
  // resources made through it.
  TDeviceSetup s;
  TScriptedDialogServices dialogs;
  CBrillaxIIIInterface* brillax = nullptr;
  TListViewState list{"List"};
};

TEST_F(ResourceData, HeaderShowsClientAndInterface) {
  // The 1 is the local id and the 7 the global id; the dialog shows the first as text and the
  // second in a spin box.
  TVideoInput* camera = s.Camera(brillax, 1, 7, "Gate");
  TBrillax3InputDataDlg dialog;
  Open(dialog, camera);
  const TFormState& f = dialog.Form();
  EXPECT_EQ(f.Caption, "Video input settings");
  EXPECT_EQ(f.Get<TEditState>("B3_E_ClientName").Text, "Io1");
  EXPECT_EQ(f.Get<TEditState>("B3_E_ClientDescription").Text, "Hall");
  EXPECT_EQ(f.Get<TEditState>("B3_E_InterfaceName").Text, "Rk1");
  EXPECT_EQ(f.Get<TEditState>("B3_E_InterfaceDescription").Text, "Rk1 text");
  EXPECT_EQ(f.Get<TEditState>("B3_E_LocalID").Text, "1");
  EXPECT_EQ(f.Get<TSpinEditState>("B3_SE_GlobalID").Value, 7);
  EXPECT_EQ(f.Get<TEditState>("B3_E_Name").Text, "Gate");
  dialog.Click("PID_BT_Cancel");
  EXPECT_FALSE(dialog.IsShowing());
}

TEST_F(ResourceData, GlobalIdsClashOnlyWithinTheirKind) {
  TVideoInput* first = s.Camera(brillax, 1, 1, "Cam1");
  s.Camera(brillax, 2, 2, "Cam2");
  TOutputContact* relay = s.Output(brillax, 1, 2, "Relay");
  {
    // An output contact may take the id of a video input.
    TPhoenixOutputDataDlg dialog;
    Open(dialog, relay);
    // Id 1 belongs to a camera, but the relay is compared with output contacts only, so OK
    // succeeds. Both the list of the whole setup and that of the interface must then find it under
    // 1.
    SetId(dialog, "POD_SE_GlobalID", 1);
    dialog.Click("POD_BT_Ok");
    EXPECT_FALSE(dialog.IsShowing());
    EXPECT_EQ(relay->GetGlobalID(), 1);
    EXPECT_EQ(s.setup.OutputContacts().FindByGlobalID(1), relay);
    EXPECT_EQ(brillax->OutputContacts.FindByGlobalID(1), relay);
  }
  TBrillax3InputDataDlg dialog;
  Open(dialog, first);
  SetId(dialog, "B3_SE_GlobalID", 2);
  dialogs.ExpectMessage("TaviSet", "Unable to assigned double ID's", ModalResult::Ok);
  dialog.Click("B3I_BT_Ok");
  EXPECT_TRUE(dialog.IsShowing());
  // A refusal keeps the dialog open, puts the focus on the offending control and leaves the
  // resource unchanged.
  EXPECT_EQ(dialog.Form().ActiveControl, "B3_SE_GlobalID");
  EXPECT_EQ(first->GetGlobalID(), 1);
  dialog.Click("PID_BT_Cancel");
}

TEST_F(ResourceData, NamesMustBeFreeAndNotEmptyButTheOwnOnesPass) {
  TInputContact* door = s.Input(brillax, 1, 10, "Door");
  s.Input(brillax, 2, 11, "Window");
  TPhoenixInputDataDlg dialog;
  Open(dialog, door);
  struct Case {
    const char* name;
    const char* message;
  } refused[] = {{"WINDOW", "Unable to assigned double names"}, {"", "Empty strings are not allowed"}};
  // "WINDOW" is refused although the other contact is called "Window", so the comparison ignores
  // case.
  for (const Case& c : refused) {
    SetText(dialog, "PID_E_Name", c.name);
    dialogs.ExpectMessage("TaviSet", c.message, ModalResult::Ok);
    dialog.Click("PID_BT_Ok");
    EXPECT_TRUE(dialog.IsShowing()) << c.name;
    EXPECT_EQ(dialog.Form().ActiveControl, "PID_E_Name");
  }
  EXPECT_EQ(door->GetName(), "Door");
  // The contact's own name is in the list as well, so the check has to leave out the resource
  // being edited; otherwise OK without changes could never succeed.
  SetText(dialog, "PID_E_Name", "Door");
  dialog.Click("PID_BT_Ok");
  EXPECT_FALSE(dialog.IsShowing());
  EXPECT_EQ(door->GetGlobalID(), 10);
}

TEST_F(ResourceData, VideoInputTakesNewIdAndNameAndIsFoundByThem) {
  TVideoInput* camera = s.Camera(brillax, 1, 1, "Alpha");
  s.Camera(brillax, 2, 5, "Beta");
  CCameraTour* tour = s.Tour(3, "Round");
  TBrillax3InputDataDlg dialog;
  Open(dialog, camera);
  const auto& tours = dialog.Form().Get<TComboBoxState>("B3_CB_DefaultTour");
  ASSERT_EQ(tours.Items.size(), 2u);
  // Item 0 stands for no tour, so the only tour of the setup is item 1, chosen below.
  EXPECT_EQ(tours.Items[0].Text, "No default tour");
  EXPECT_EQ(tours.Items[1].Text, "Round");
  EXPECT_EQ(tours.ItemIndex, 0);
  EXPECT_TRUE(dialog.Form().Get<TCheckBoxState>("ChB_DefaultTour").Checked());
  // In single edit the box beside the tour list is checked and locked; it can be switched only
  // when several resources are edited.
  EXPECT_FALSE(dialog.Form().Get<TCheckBoxState>("ChB_DefaultTour").Enabled);
  SetId(dialog, "B3_SE_GlobalID", 9);
  SetText(dialog, "B3_E_Name", "Zulu");
  dialog.ChooseItem("B3_CB_DefaultTour", 1);
  dialog.Click("B3_CB_SyncDetection");
  dialog.Click("B3I_BT_Ok");
  EXPECT_FALSE(dialog.IsShowing());
  // Going from 1 to 9 and from Alpha to Zulu carries the camera past the other one, with id 5 and
  // name Beta. A list that searches by order would miss it unless it is sorted again after the
  // change. The old id must find nothing.
  EXPECT_EQ(s.setup.VideoInputs().FindByGlobalID(9), camera);
  EXPECT_EQ(s.setup.VideoInputs().FindByGlobalID(1), nullptr);
  EXPECT_EQ(s.setup.VideoInputs().FindByName("zulu"), camera);
  // The interface's own list finds it too.
  EXPECT_EQ(brillax->VideoInputs.FindByGlobalID(9), camera);
  EXPECT_EQ(brillax->VideoInputs.FindByName("Zulu"), camera);
  EXPECT_EQ(brillax->VideoInputs.Count(), 2);
  CCameraTour* chosen = nullptr;
  EXPECT_TRUE(camera->GetDefaultTour(chosen));
  EXPECT_EQ(chosen, tour);
  EXPECT_TRUE(camera->GetSyncDetection());
}

TEST_F(ResourceData, ContactOfAPhoenixSegmentIsFoundByItsNewIdAndName) {
  auto* phoenix = s.Interface<CPhoenixInterface>("Bus");
  auto* segment = new CPhoenixSegment(phoenix);
  segment->SetSegmentNr(1);
  phoenix->Segments().Add(segment);
  auto* contact = new TInputContact(phoenix, 1, 30, "Gate", "", true, true, true, 0);
  // The contact sits in the segment's own list, a further place that has to follow a change of id
  // or name.
  ASSERT_TRUE(segment->Inputs.Add(contact));
  ASSERT_TRUE(segment->Inputs.Add(new TInputContact(phoenix, 2, 20, "Hatch", "", true, true, true, 0)));
  TPhoenixInputDataDlg dialog;
  Open(dialog, contact);
  // Again the change crosses a neighbour: 30 becomes 10 while the other contact has 20.
  SetId(dialog, "PID_SE_GlobalID", 10);
  SetText(dialog, "PID_E_Name", "Portal");
  dialog.Click("PID_BT_Ok");
  EXPECT_FALSE(dialog.IsShowing());
  EXPECT_EQ(segment->Inputs.FindByGlobalID(10), contact);
  EXPECT_EQ(segment->Inputs.FindByName("portal"), contact);
  EXPECT_EQ(s.setup.InputContacts().FindByGlobalID(10), contact);
  EXPECT_EQ(s.setup.InputContacts().FindByGlobalID(30), nullptr);
}

TEST_F(ResourceData, MixedDescriptionIsNeverWritten) {
  TOutputContact* a = s.Output(brillax, 1, 1, "A");
  TOutputContact* b = s.Output(brillax, 2, 2, "B");
  a->SetDescription("first");
  b->SetDescription("second");
  {
    TPhoenixOutputDataDlg dialog;
    Open(dialog, a);
    // The marker for differing values counts as "leave as it is" even when typed into a single
    // edit, so "first" stays.
    SetText(dialog, "POD_E_Description", kMixedText);
    dialog.Click("POD_BT_Ok");
    EXPECT_FALSE(dialog.IsShowing());
  }
  EXPECT_EQ(a->GetDescription(), "first");
  TPhoenixOutputDataDlg dialog;
  Open(dialog, a, &Rows({a, b}, {0, 1}));
  // Two different descriptions are shown as the marker, and an untouched marker must not overwrite
  // either of them on OK.
  EXPECT_EQ(dialog.Form().Get<TEditState>("POD_E_Description").Text, kMixedText);
  dialog.Click("POD_BT_Ok");
  EXPECT_FALSE(dialog.IsShowing());
  EXPECT_EQ(a->GetDescription(), "first");
  EXPECT_EQ(b->GetDescription(), "second");
}

TEST_F(ResourceData, MultipleEditKeepsNamesIdsGreyFlagsAndUnchosenOperation) {
  // The last three arguments are the enabled flag, the rescan reaction and the operation type. The
  // first two contacts differ in all three, which gives grey boxes and no chosen type; the third
  // is not selected and serves as the control.
  TInputContact* a = s.Input(brillax, 1, 1, "A", true, true, 1);
  TInputContact* b = s.Input(brillax, 2, 2, "B", false, false, 2);
  TInputContact* c = s.Input(brillax, 3, 3, "C", false, true, 3);
  TPhoenixInputDataDlg dialog;
  Open(dialog, a, &Rows({a, b, c}, {0, 1}));
  const TFormState& f = dialog.Form();
  EXPECT_FALSE(f.Get<TEditState>("PID_E_Name").Enabled);
  EXPECT_FALSE(f.Get<TSpinEditState>("PID_SE_GlobalID").Enabled);
  EXPECT_EQ(f.Get<TSpinEditState>("PID_SE_GlobalID").Text, kMixedText);
  EXPECT_EQ(f.Get<TCheckBoxState>("PID_CB_Enabled").State, TCheckState::Grayed);
  EXPECT_EQ(f.Get<TCheckBoxState>("PID_CB_ReactionRescann").State, TCheckState::Grayed);
  // Both selected contacts have this flag set, so the box is checked rather than grey, and the
  // single click below clears it for both.
  EXPECT_EQ(f.Get<TCheckBoxState>("PID_CB_ReactionSetup").State, TCheckState::Checked);
  EXPECT_EQ(f.Get<TComboBoxState>("PID_CB_OperationType").ItemIndex, -1);
  // The host's spin box shows a number where the state had "***".
  dialog.Form().Get<TSpinEditState>("PID_SE_GlobalID").SetValue(40);
  SetText(dialog, "PID_E_Description", "both");
  dialog.Click("PID_CB_ReactionSetup");
  dialog.Click("PID_BT_Ok");
  EXPECT_FALSE(dialog.IsShowing());
  for (TInputContact* contact : {a, b}) {
    EXPECT_EQ(contact->GetDescription(), "both");
    EXPECT_FALSE(contact->GetReactionSetup());
  }
  // The 40 put into the locked id box must reach neither contact: writing it to both would also
  // create a duplicate id.
  EXPECT_EQ(a->GetName(), "A");
  EXPECT_EQ(b->GetName(), "B");
  EXPECT_EQ(a->GetGlobalID(), 1);
  EXPECT_EQ(b->GetGlobalID(), 2);
  // Grey boxes were not touched, so each contact keeps its own value instead of taking that of the
  // first.
  EXPECT_TRUE(a->IsEnabled());
  EXPECT_FALSE(b->IsEnabled());
  EXPECT_TRUE(a->GetReactionRescann());
  EXPECT_FALSE(b->GetReactionRescann());
  EXPECT_EQ(a->GetOperationType(), 1);
  EXPECT_EQ(b->GetOperationType(), 2);
  // The unselected row is left alone.
  EXPECT_EQ(c->GetDescription(), "");
  EXPECT_TRUE(c->GetReactionSetup());
}

TEST_F(ResourceData, OperationTypesInTheirOrderAndTheChosenOneWritten) {
  TInputContact* a = s.Input(brillax, 1, 1, "A", true, true, 3);
  TPhoenixInputDataDlg dialog;
  Open(dialog, a);
  const auto& types = dialog.Form().Get<TComboBoxState>("PID_CB_OperationType");
  std::vector<std::string> texts;
  for (const auto& item : types.Items) texts.push_back(item.Text);
  // The order matters because the position in the list is the stored operation type: type 3
  // selects item 3 here, and choosing item 1 writes type 1.
  EXPECT_EQ(texts, (std::vector<std::string>{"trigger", "normaly close", "normaly open", "sabotage monitoring"}));
  EXPECT_EQ(types.ItemIndex, 3);
  dialog.ChooseItem("PID_CB_OperationType", 1);
  dialog.Click("PID_BT_Ok");
  EXPECT_EQ(a->GetOperationType(), 1);
}

TEST_F(ResourceData, SpinButtonsAndArrowKeysStepToFreeIds) {
  s.Camera(brillax, 1, 1, "One");
  s.Camera(brillax, 2, 2, "Two");
  TVideoInput* edited = s.Camera(brillax, 3, 3, "Three");
  s.Camera(brillax, 4, 4, "Four");
  // An output contact with id 5 shows that the search for a free id looks only at resources of the
  // edited kind.
  s.Output(brillax, 1, 5, "Other kind");
  TBrillax3InputDataDlg dialog;
  Open(dialog, edited);
  const auto& box = dialog.Form().Get<TSpinEditState>("B3_SE_GlobalID");
  dialog.SpinButton("B3_SE_GlobalID", false);
  EXPECT_EQ(box.Value, 3);  // 2 and 1 are taken
  dialog.SpinButton("B3_SE_GlobalID", true);
  EXPECT_EQ(box.Value, 5);  // 4 is taken, an output contact's 5 is not
  int key = VirtualKey::Down;
  int character = 0;
  dialog.Key("B3_SE_GlobalID", key, character);
  EXPECT_EQ(box.Value, 3);  // the starting id counts as free
  key = VirtualKey::Up;
  dialog.Key("B3_SE_GlobalID", key, character);
  EXPECT_EQ(box.Value, 5);
  // No id lies above the largest one, so stepping up has to stay there.
  dialog.Form().Get<TSpinEditState>("B3_SE_GlobalID").SetValue(kMaxGlobalID);
  dialog.SpinButton("B3_SE_GlobalID", true);
  EXPECT_EQ(box.Value, kMaxGlobalID);
  // Escape pressed inside the id box cancels the dialog, and none of the steps made before reaches
  // the camera.
  key = VirtualKey::Escape;
  dialog.Key("B3_SE_GlobalID", key, character);
  EXPECT_FALSE(dialog.IsShowing());
  EXPECT_EQ(dialog.ModalResult(), ModalResult::Cancel);
  EXPECT_EQ(edited->GetGlobalID(), 3);
}

TEST_F(ResourceData, EnterInTheIdBoxConfirmsUnlessRefused) {
  s.Camera(brillax, 1, 1, "One");
  TVideoInput* edited = s.Camera(brillax, 2, 2, "Two");
  TBrillax3InputDataDlg dialog;
  Open(dialog, edited);
  SetId(dialog, "B3_SE_GlobalID", 1);
  dialogs.ExpectMessage("TaviSet", "Unable to assigned double ID's", ModalResult::Ok);
  // Return in the id box must run the same check as the OK button: id 1 is taken, so the announced
  // message appears and the dialog stays open.
  int key = VirtualKey::Return;
  int character = KeyChar::Return;
  dialog.Focus("B3_SE_GlobalID");
  dialog.Key("B3_SE_GlobalID", key, character);
  EXPECT_TRUE(dialog.IsShowing());
  SetId(dialog, "B3_SE_GlobalID", 8);
  // Both are assigned again so that the second press does not depend on what the first left in
  // them.
  key = VirtualKey::Return;
  character = KeyChar::Return;
  dialog.Key("B3_SE_GlobalID", key, character);
  EXPECT_FALSE(dialog.IsShowing());
  EXPECT_EQ(dialog.ModalResult(), ModalResult::Ok);
  EXPECT_EQ(edited->GetGlobalID(), 8);
}

TEST_F(ResourceData, MultipleVideoOutputsWithTheCycleListOnNeedACycle) {
  TVideoOutput* a = s.Monitor(brillax, 1, 1, "M1");
  TVideoOutput* b = s.Monitor(brillax, 2, 2, "M2");
  CMonitorCycle* cycle = s.Cycle(4, "Night");
  // Only the first monitor gets a cycle, so the two differ and the dialog opens with the cycle
  // list switched off.
  a->SetDefaultCycle(cycle);
  TBrillax3OutputDataDlg dialog;
  Open(dialog, a, &Rows({a, b}, {0, 1}));
  const TFormState& f = dialog.Form();
  EXPECT_FALSE(f.Get<TCheckBoxState>("ChB_DefaultCycle").Checked());
  EXPECT_TRUE(f.Get<TCheckBoxState>("ChB_DefaultCycle").Enabled);
  EXPECT_FALSE(f.Get<TComboBoxState>("B3_CB_DefaultCycle").Enabled);
  dialog.Click("ChB_DefaultCycle");
  EXPECT_TRUE(f.Get<TComboBoxState>("B3_CB_DefaultCycle").Enabled);
  // Switching the list on means that a cycle will be written to all selected outputs, so OK is
  // refused while none is chosen.
  dialogs.ExpectMessage("TaviSet", "Default cycle expected!", ModalResult::Ok);
  dialog.Click("B3O_BT_Ok");
  EXPECT_TRUE(dialog.IsShowing());
  EXPECT_EQ(f.ActiveControl, "B3_CB_DefaultCycle");
  dialog.ChooseItem("B3_CB_DefaultCycle", 1);
  dialog.Click("B3O_BT_Ok");
  EXPECT_FALSE(dialog.IsShowing());
  CMonitorCycle* held = nullptr;
  // The second monitor is checked because it had no cycle before, which proves that the choice
  // reaches more than the first selected row.
  EXPECT_TRUE(b->GetDefaultCycle(held));
  EXPECT_EQ(held, cycle);
}

TEST_F(ResourceData, MultipleVideoInputsKeepTheirToursWhenTheListStaysOff) {
  TVideoInput* a = s.Camera(brillax, 1, 1, "C1");
  TVideoInput* b = s.Camera(brillax, 2, 2, "C2");
  CCameraTour* tour = s.Tour(4, "Day");
  // The cameras differ in both tour and sync detection, so writing either value to both would
  // change one of them.
  a->SetDefaultTour(tour);
  a->SetSyncDetection(true);
  TBrillax3InputDataDlg dialog;
  Open(dialog, a, &Rows({a, b}, {0, 1}));
  EXPECT_EQ(dialog.Form().Get<TCheckBoxState>("B3_CB_SyncDetection").State, TCheckState::Grayed);
  // The box must allow the grey state, as that is how it shows differing values and leaves them
  // alone on OK.
  EXPECT_TRUE(dialog.Form().Get<TCheckBoxState>("B3_CB_SyncDetection").AllowGrayed);
  dialog.Click("B3I_BT_Ok");
  EXPECT_FALSE(dialog.IsShowing());
  CCameraTour* held = nullptr;
  // With the list left off, OK needs no choice: the first camera keeps its tour and the second
  // still has none, which the false result reports.
  EXPECT_TRUE(a->GetDefaultTour(held));
  EXPECT_FALSE(b->GetDefaultTour(held));
  EXPECT_TRUE(a->GetSyncDetection());
  EXPECT_FALSE(b->GetSyncDetection());
  EXPECT_EQ(a->GetName(), "C1");
}

}  // namespace
}  // namespace device_test
