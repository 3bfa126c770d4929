/*
 * Edits one video sensor or, in multi mode, the sensors selected in a list. Edit hands over the
 * targets and must come before the form is activated, since FormActivate fills the controls from
 * them. While one sensor is edited, the browse button, typing and stepping in the ID field all end
 * in ShowInput, which keeps the shown input and m_current together. Confirm writes the flags and
 * the global ID and links sensors to inputs, asking where another sensor already holds the input.
 */
#include "setup/devices/ql40_data_dialog.h"

#include <charconv>
#include <vector>

#include "setup/devices/dialog_rows.h"
#include "setup/devices/ql40_interface_dialog.h"
#include "setup/devices/resource_data_dialogs.h"
#include "setup/toolkit/browse/browse_functions.h"
#include "setup/toolkit/current_setup.h"
#include "setup/toolkit/key_helpers.h"
#include "setup/toolkit/message_dialogs.h"
#include "setupmodel/client_setup.h"
#include "setupmodel/edit/resource_edit.h"
#include "setupmodel/resource_link.h"
#include "setupmodel/resource_list.h"
#include "setupmodel/setup_ressources.h"
#include "setupmodel/video_resource.h"

namespace {

constexpr const char* kGlobalID = "QL_SE_GlobalID";
// The order is shared: FlagOf, the captions in the constructor and the box indexes in Confirm all
// count the flags this way, so a new or moved flag has to change in all of them.
constexpr const char* kFlags[] = {"QL_CB_Enabled", "QL_CB_Multi", "QL_CB_ReactionRescann", "QL_CB_ReactionSetup"};

bool FlagOf(const TVideoSensor& s, int flag) {
  switch (flag) {
    case 0: return s.IsEnabled();
    case 1: return s.GetMulti();
    case 2: return s.GetReactionRescann();
    default: return s.GetReactionSetup();
  }
}

}  // namespace

TQL40DataDlg::TQL40DataDlg() : TFormPresenter("TQL40DataDlg") {
  TFormState& f = Form();
  f.Caption = "Video sensor settings";
  TDialogRows rows(f, "GroupBox2", "");
  const char* header[][2] = {{"QL_E_ClientName", "Client name:"},
                             {"QL_E_ClientDescription", "Description:"},
                             {"QL_E_InterfaceName", "Interface name:"},
                             {"QL_E_InterfaceDescription", "Interface description:"}};
  for (const auto& field : header) {
    auto& edit = rows.Row<TEditState>(field[0], field[1]);
    edit.ReadOnly = true;
    edit.TabStop = false;
  }
  rows.NextGroup("GroupBox1", "Video sensor");
  auto& vmd = rows.Row<TEditState>("QL_E_VMD", "Local ID:");
  // Two fields share one row with a gap of 6 between them. With a field width of 200, the first is
  // 97 wide and the second starts 103 to the right of the first one's left edge.
  vmd.Bounds.Width = kRowsFieldWidth / 2 - 3;
  auto& input = f.Add<TEditState>("QL_E_Input", "GroupBox1");
  input.Bounds = {vmd.Bounds.Left + kRowsFieldWidth / 2 + 3, vmd.Bounds.Top, kRowsFieldWidth / 2 - 3, 24};
  for (TEditState* edit : {&vmd, &input}) {
    edit->ReadOnly = true;
    edit->TabStop = false;
  }
  rows.Spin(kGlobalID, "Global ID:", 0, kMaxGlobalID, 0);
  rows.ButtonRow("QL_BT_VideoInput", "Video input");
  for (const char* field : {"QL_E_Name", "QL_E_Description"}) {
    // The std::string makes this a comparison of the text and not of two pointers.
    auto& edit = rows.Row<TEditState>(field, field == std::string("QL_E_Name") ? "Name:" : "Description:");
    edit.ReadOnly = true;
    edit.TabStop = false;
  }
  const char* captions[] = {"Active", "Multi", "Reaction on rescan", "Reaction on setup change"};
  for (int i = 0; i < 4; ++i) rows.Box(kFlags[i], captions[i]);
  rows.Buttons("QL_BT_Ok", "QL_BT_Cancel");

  On("QL_BT_VideoInput", TEventKind::Click, [this](TFormEvent&) { VideoInputClick(); });
  On("QL_BT_Ok", TEventKind::Click, [this](TFormEvent&) { Confirm(); });
  On("QL_CB_Enabled", TEventKind::Click, [this](TFormEvent&) { EnabledClick(); });
  On(kGlobalID, TEventKind::KeyDown, [this](TFormEvent& e) { GlobalIDKeyDown(e); });
  On(kGlobalID, TEventKind::KeyUp, [this](TFormEvent&) { GlobalIDKeyUp(); });
  // Index 1 steps up, any other index steps down.
  On(kGlobalID, TEventKind::Click, [this](TFormEvent& e) { Step(e.Index == 1 ? 1 : -1); });
  InstallDialogKeyHandlers(*this);
}

// Only keeps the pointers, so sensor and list must stay alive until the dialog has closed.
void TQL40DataDlg::Edit(TVideoSensor* sensor, TListViewState* list, bool multiEdit) {
  m_sensor = sensor;
  m_list = list;
  m_multi = multiEdit;
}

// The inputs come from the setup that the sensor's owner belongs to. Null without a sensor or a
// setup, which the callers have to check.
TVideoInputList* TQL40DataDlg::VideoInputs() const {
  TSetupRessources* setup = m_sensor ? SetupOf(m_sensor->GetOwner()) : nullptr;
  return setup ? &setup->VideoInputs() : nullptr;
}

// Null empties both texts and m_current, which then stands for an ID without an input. The sensor
// itself is not touched.
void TQL40DataDlg::ShowInput(TVideoInput* input) {
  m_current = input;
  Form().Get<TEditState>("QL_E_Name").Text = input ? input->GetName() : std::string();
  Form().Get<TEditState>("QL_E_Description").Text = input ? input->GetDescription() : std::string();
}

void TQL40DataDlg::FormActivate() {
  if (!m_sensor) return;
  TFormState& f = Form();
  auto text = [&f](const char* control) -> std::string& { return f.Get<TEditState>(control).Text; };
  CKC0_SO_Client* client = CurrentIOClient();
  auto* owner = dynamic_cast<CGeneralUser*>(m_sensor->GetOwner());
  text("QL_E_ClientName") = client ? client->GetName() : std::string();
  text("QL_E_ClientDescription") = client ? client->GetDescription() : std::string();
  text("QL_E_InterfaceName") = owner ? owner->GetName() : std::string();
  text("QL_E_InterfaceDescription") = owner ? owner->GetDescription() : std::string();
  auto& id = f.Get<TSpinEditState>(kGlobalID);
  id.Enabled = !m_multi;
  id.Colour = m_multi ? TColour::ButtonFace : TColour::Window;
  f.Get<TButtonState>("QL_BT_VideoInput").Enabled = !m_multi;
  if (!m_multi) {
    // The local ID carries two numbers: 123 shows as 12 in the first field and 3 in the second.
    text("QL_E_VMD") = std::to_string(m_sensor->GetLocalID() / 10);
    text("QL_E_Input") = std::to_string(m_sensor->GetLocalID() % 10);
    id.SetValue(m_sensor->GetGlobalID());
    ShowInput(m_sensor->GetVideoInput());
    for (int i = 0; i < 4; ++i) {
      auto& box = f.Get<TCheckBoxState>(kFlags[i]);
      box.AllowGrayed = false;
      box.SetChecked(FlagOf(*m_sensor, i));
    }
    f.ActiveControl = kGlobalID;
    return;
  }
  m_current = nullptr;
  for (const char* mixed : {"QL_E_Name", "QL_E_VMD", "QL_E_Input", "QL_E_Description"}) text(mixed) = kMixedText;
  // The mixed text also serves as a marker: Confirm writes the global ID only if the field shows
  // something else, so each selected sensor keeps its own.
  id.Text = kMixedText;
  std::vector<const TVideoSensor*> sensors;
  for (TListItem* item = m_list ? m_list->Selected() : nullptr; item; item = m_list->NextSelected(item))
    sensors.push_back(static_cast<const TVideoSensor*>(item->Data));
  for (int i = 0; i < 4; ++i) {
    // Counts the selected sensors that have the flag. With three selected and two set, the box is
    // given 3 and 2 and so can tell a mixed state from a common one.
    int set = 0;
    for (const TVideoSensor* s : sensors) set += FlagOf(*s, i) ? 1 : 0;
    SetCheckBoxGreyOnce(f.Get<TCheckBoxState>(kFlags[i]), static_cast<int>(sensors.size()), set);
  }
  f.ActiveControl = "QL_CB_Enabled";
}

void TQL40DataDlg::VideoInputClick() {
  // Browsing starts from the input now shown; a cancelled or empty choice changes nothing.
  TVideoInput* chosen = m_current;
  if (!BrowseVideoInputRef(this, chosen, 0) || !chosen) return;
  ShowInput(chosen);
  Form().Get<TSpinEditState>(kGlobalID).SetValue(chosen->GetGlobalID());
  m_sensor->SetGlobalID(chosen->GetGlobalID());
}

void TQL40DataDlg::GlobalIDKeyDown(TFormEvent& event) {
  switch (event.Key) {
    case VirtualKey::Return:
      Form().ModalResult = ModalResult::Ok;
      Confirm();
      break;
    case VirtualKey::Escape: Form().ModalResult = ModalResult::Cancel; break;
    case VirtualKey::Up:
    case VirtualKey::Down: Step(event.Key == VirtualKey::Up ? 1 : -1); break;
    default: return;
  }
  // Reached only for the handled keys; other keys return above and keep their normal effect in the
  // field.
  event.Key = 0;
}

// Looks up the input while the user types. The whole text must be a number that fits 32 bits:
// empty text, "12a" or an overflow clears the shown input, as does a number no input has.
void TQL40DataDlg::GlobalIDKeyUp() {
  if (m_multi) return;
  const std::string& typed = Form().Get<TSpinEditState>(kGlobalID).Text;
  int32_t id = 0;
  const char* end = typed.data() + typed.size();
  auto [ptr, ec] = std::from_chars(typed.data(), end, id);
  TVideoInputList* inputs = VideoInputs();
  ShowInput(inputs && ec == std::errc() && ptr == end ? inputs->Find(id) : nullptr);
}

// Moves to the next existing input in the given direction and skips unused IDs. With inputs 1, 2
// and 5 and a top of 6, a step up from 2 tries 3 and 4 and stops at 5. If none is found, the field
// stays as it is.
void TQL40DataDlg::Step(int direction) {
  auto& spin = Form().Get<TSpinEditState>(kGlobalID);
  TVideoInputList* inputs = VideoInputs();
  if (m_multi || !inputs) return;
  const int32_t top = TRessourceListEdit::NextGlobalID(*inputs);
  for (int32_t id = spin.Value + direction; id >= 1 && id < top; id += direction) {
    if (TVideoInput* input = inputs->Find(id)) {
      spin.SetValue(id);
      ShowInput(input);
      return;
    }
  }
}

// Ticking the box looks up the input for the ID in the field, but only when none is shown yet.
void TQL40DataDlg::EnabledClick() {
  if (m_multi || m_current || !Form().Get<TCheckBoxState>("QL_CB_Enabled").Checked()) return;
  TVideoInputList* inputs = VideoInputs();
  if (inputs) ShowInput(inputs->Find(Form().Get<TSpinEditState>(kGlobalID).Value));
}

void TQL40DataDlg::Confirm() {
  // Comes before any write, so a refusal leaves the sensors as they are.
  if (!AcceptAnyItem(this, 0)) return KeepOpen();
  if (!m_sensor) return;
  const TFormState& f = Form();
  auto box = [&f](int flag) -> const TCheckBoxState& { return f.Get<TCheckBoxState>(kFlags[flag]); };
  TVideoInputList* inputs = VideoInputs();
  const auto& id = f.Get<TSpinEditState>(kGlobalID);
  if (!m_multi) {
    // The old link is dropped before the ID changes. With the Active box unticked the sensor stays
    // unlinked.
    m_sensor->Unlink();
    TVideoInput* input = inputs ? inputs->Find(id.Value) : nullptr;
    m_sensor->SetGlobalID(id.Value);
    if (box(0).Checked()) {
      m_sensor->SetEnabled(true);
      if (input) LinkSensorAsked(*m_sensor, *input, ButtonsYesNo);
    }
  }
  std::vector<TVideoSensor*> sensors;
  for (TListItem* item = m_list ? m_list->Selected() : nullptr; item; item = m_list->NextSelected(item))
    sensors.push_back(static_cast<TVideoSensor*>(item->Data));
  // With no list or no selection, the edited sensor alone is written.
  if (sensors.empty()) sensors.push_back(m_sensor);
  bool toAll = false;
  for (TVideoSensor* sensor : sensors) {
    // A greyed box means "leave as is", here and for the three flags below. The enabled state goes
    // first because the linking test reads it.
    if (box(0).State != TCheckState::Grayed) sensor->SetEnabled(box(0).Checked());
    // The single sensor has had its question above; without this, a No there would be followed by
    // a second question here.
    const bool decided = !m_multi && sensor == m_sensor;
    if (!decided && sensor->IsEnabled() && !sensor->GetVideoInput() && sensor->GetGlobalID() != 0) {
      TVideoInput* input = inputs ? inputs->Find(sensor->GetGlobalID()) : nullptr;
      TVideoSensor* other = nullptr;
      if (input && input->GetSensor(other) && other != sensor) {
        const int answer = toAll ? ModalResult::YesToAll : AskToBreakSensorLink(ButtonsYesNoCancelAll);
        // Cancel ends the loop: later sensors are not written, and the earlier ones keep their
        // changes. No only skips the link, so the sensor still gets its ID and flags below.
        if (answer == ModalResult::Cancel) break;
        // From here on the remaining sensors take over their inputs without being asked about.
        if (answer == ModalResult::YesToAll) toAll = true;
        if (answer == ModalResult::Yes || answer == ModalResult::YesToAll) sensor->AttachTo(input);
      } else if (input) {
        sensor->AttachTo(input);
      }
    }
    if (id.Text != kMixedText) sensor->SetGlobalID(id.Value);
    if (box(1).State != TCheckState::Grayed) sensor->SetMulti(box(1).Checked());
    if (box(2).State != TCheckState::Grayed) sensor->SetReactionRescann(box(2).Checked());
    if (box(3).State != TCheckState::Grayed) sensor->SetReactionSetup(box(3).Checked());
  }
}
