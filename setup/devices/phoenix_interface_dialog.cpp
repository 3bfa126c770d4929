/*
 * Edits a Phoenix interface: its description and enabled flag, and the digital inputs and outputs
 * held in its segments. The contacts appear on two list pages, whose buttons, popups and focus are
 * run by the shared resource pages object. Adding goes through a second dialog, which turns a
 * component type into contact counts and proposes the local id offsets; the contacts are then
 * created in the first segment and the lists rebuilt. Adding and removing contacts act on the
 * interface at once, while the header fields are written only when OK is confirmed.
 */
#include "setup/devices/phoenix_interface_dialog.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "dialogs/common/dialog_services.h"
#include "dialogs/common/form_registry.h"
#include "dialogs/common/string_table.h"
#include "setup/devices/brillax3_interface_dialog.h"
#include "setup/devices/dialog_rows.h"
#include "setup/devices/port_page.h"
#include "setup/devices/resource_data_dialogs.h"
#include "setup/toolkit/form_building.h"
#include "setup/toolkit/key_helpers.h"
#include "setup/toolkit/reference_checks.h"
#include "setup/toolkit/reference_removals.h"
#include "setup/toolkit/taviset_string.h"
#include "setupmodel/client_setup.h"
#include "setupmodel/edit/resource_edit.h"
#include "setupmodel/phoenix_interface.h"
#include "setupmodel/resource.h"
#include "setupmodel/server_setup.h"

namespace {

// The field bus does not keep the sabotage monitoring type: it reads as trigger.
constexpr int16_t kSabotage = 3;
// Inputs created by AddComponent start with this type too.
constexpr int16_t kTrigger = 0;

// The whole text must be a number: "16" gives 16, while "16x" or an empty text gives 0, which
// makes AddContacts create nothing.
int NumberText(const std::string& text) {
  int value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end ? value : 0;
}

// The local ids of one kind of contact over all segments, in walk order.
std::vector<int32_t> LocalIds(CPhoenixInterface& iface, bool outputs) {
  std::vector<int32_t> ids;
  // The segment list is locked first and each resource list inside it, the same nesting as in
  // RefreshLists; keep that order in new code that needs both.
  CAutoLock<CPhoenixSegmentList> lock(iface.Segments());
  iface.Segments().ForEach([&](CPhoenixSegment* segment) {
    TRessourceList& list = outputs ? static_cast<TRessourceList&>(segment->Outputs) : segment->Inputs;
    TRessourceListLock listLock(list);
    for (int32_t i = list.First(); i >= 0; i = list.Next(i)) ids.push_back(list.At(i)->GetLocalID());
  });
  return ids;
}

// The segment new contacts go to: the first one; an interface without any
// gets segment 1 as a new interface has it.
CPhoenixSegment& FirstSegment(CPhoenixInterface& iface) {
  CAutoLock<CPhoenixSegmentList> lock(iface.Segments());
  CPhoenixSegmentList& segments = iface.Segments();
  if (segments.Count() == 0) {
    auto* segment = new CPhoenixSegment(&iface);
    segment->SetSegmentNr(1);
    segments.Add(segment);
    // The interface keeps its own segment count beside the list, so the two must be changed
    // together.
    ++iface.NumberOfSegments;
  }
  return *segments.Get(segments.First());
}

// Creates n contacts from local id offset in the segment's list, each with
// the next global id whose name (text + id) is free; local ids in use are
// skipped. Answers the first contact added.
template <class Make>
TRessource* AddContacts(CPhoenixInterface& iface, TRessourceList& local, int offset, int n, const char* text,
                        Make make) {
  // Global ids and names are checked against the parent list; without one no contact can be
  // numbered, and the answer is null.
  TRessourceList* global = local.Parent();
  if (!global) return nullptr;
  TRessource* first = nullptr;
  // The sums are made in 64 bits so that an offset near the upper limit cannot overflow before it
  // is compared with that limit.
  for (int64_t i = 0; i < n; ++i) {
    const int64_t localId = offset + i;
    if (localId > kMaxGlobalID) break;
    int64_t g = TRessourceListEdit::NextGlobalID(*global);
    // Captures g by reference, so each call gives the name for the id being tried at that moment.
    auto name = [&] { return text + std::to_string(g); };
    // Id and name must be free together: if id 7 is free but another resource is already called
    // "Input7", the search moves on to 8.
    while (g <= kMaxGlobalID && (!TRessourceListEdit::IsGlobalIDFree(*global, static_cast<int32_t>(g)) ||
                                 !TRessourceListEdit::IsNameFree(*global, name())))
      ++g;
    if (g > kMaxGlobalID) break;
    // A skipped local id is not made up for at the end: offset 1 and count 4 with local id 2 taken
    // adds 1, 3 and 4.
    if (local.FindByLocalID(iface.GetUserID(), static_cast<int32_t>(localId))) continue;
    TRessource* contact = make(static_cast<int32_t>(localId), static_cast<int32_t>(g), name());
    // When the list refuses the contact, the reference held since its creation is given up here;
    // otherwise the contact would leak.
    if (!local.Add(contact)) {
      contact->Release();
    } else if (!first) {
      first = contact;
    }
  }
  return first;
}

}  // namespace

// --- the add-component dialog ----------------------------------------------------

TAddControllerDlg::TAddControllerDlg() : TFormPresenter("TAddControllerDlg") {
  TFormState& f = Form();
  f.Caption = "Add component";
  TDialogRows rows(f, "GroupBox1", "");
  auto& types = rows.Row<TComboBoxState>("CB_AC_ControllerType", "Component type:");
  types.Style = TComboStyle::DropDownList;
  // Entries are added in table order because TypeChange uses the selected index directly as an
  // index into kComponents.
  for (const TComponent& component : kComponents) types.AddItem(component.Text);
  types.Select(0);
  // The user cannot type in these two fields; TypeChange fills them, and the dialog's callers get
  // the counts by parsing them back.
  for (const auto& [name, label] : {std::pair{"AC_E_NumberOfInputs", "Number of inputs:"},
                                    std::pair{"AC_E_NumberOfOutputs", "Number of outputs:"}}) {
    auto& number = rows.Row<TEditState>(name, label);
    number.ReadOnly = true;
    number.TabStop = false;
  }
  rows.Spin("AC_SE_InputOffset", "Offset inputs:", 1, kMaxGlobalID, 1).Increment = kOffsetStep;
  rows.Spin("AC_SE_OutputOffset", "Offset outputs:", 1, kMaxGlobalID, 1).Increment = kOffsetStep;
  rows.Buttons("AC_BT_Ok", "BT_AC_Cancel");
  On("CB_AC_ControllerType", TEventKind::Change, [this](TFormEvent&) { TypeChange(); });
  // Closing on OK depends on AcceptAnyItem; when it answers false the dialog stays open.
  On("AC_BT_Ok", TEventKind::Click, [this](TFormEvent&) {
    if (!AcceptAnyItem(this, 0)) KeepOpen();
  });
  InstallDialogKeyHandlers(*this);
}

int TAddControllerDlg::ProposedOffset(const std::vector<int32_t>& localIds) {
  // An empty list, or one whose first id is not 1, gets the proposal 1. Otherwise only the last id
  // in walk order counts.
  if (localIds.empty() || localIds.front() != 1) return 1;
  // The smallest number above the last id that leaves 1 over when divided by 16.
  int64_t next = static_cast<int64_t>(localIds.back()) + 1;
  // Last id 20 gives next 21 and 4 over, so 12 is added and 33 proposed; last id 16 gives 17 with
  // nothing over, which stays. Adding the step before the second remainder keeps the result from
  // going negative for negative ids.
  const int64_t over = ((next - 1) % kOffsetStep + kOffsetStep) % kOffsetStep;
  if (over != 0) next += kOffsetStep - over;
  // Kept within the range of the offset spin edits, since rounding up can pass their maximum.
  return static_cast<int>(std::min<int64_t>(std::max<int64_t>(next, 1), kMaxGlobalID));
}

void TAddControllerDlg::FormActivate() {
  TFormState& f = Form();
  // Offsets are proposed afresh at each showing, from the contacts the interface holds by then.
  // Without an interface the spin edits keep their values.
  if (m_iface) {
    f.Get<TSpinEditState>("AC_SE_InputOffset").SetValue(ProposedOffset(LocalIds(*m_iface, false)));
    f.Get<TSpinEditState>("AC_SE_OutputOffset").SetValue(ProposedOffset(LocalIds(*m_iface, true)));
  }
  TypeChange();
}

void TAddControllerDlg::TypeChange() {
  TFormState& f = Form();
  auto& input = f.Get<TSpinEditState>("AC_SE_InputOffset");
  auto& output = f.Get<TSpinEditState>("AC_SE_OutputOffset");
  // Both are enabled first, so that a field switched off for the previous component type does not
  // stay off for the next one.
  input.Enabled = true;
  output.Enabled = true;
  const int index = f.Get<TComboBoxState>("CB_AC_ControllerType").ItemIndex;
  if (index < 0 || index >= static_cast<int>(std::size(kComponents))) return;
  const TComponent& component = kComponents[index];
  f.Get<TEditState>("AC_E_NumberOfInputs").Text = std::to_string(component.Inputs);
  f.Get<TEditState>("AC_E_NumberOfOutputs").Text = std::to_string(component.Outputs);
  // A component without inputs needs no input offset. The value left in the field does no harm, as
  // a count of 0 creates no contacts.
  if (component.Inputs == 0) input.Enabled = false;
  if (component.Outputs == 0) output.Enabled = false;
}

int TAddControllerDlg::InputOffset() const { return SpinValueOf(Form(), "AC_SE_InputOffset"); }
int TAddControllerDlg::OutputOffset() const { return SpinValueOf(Form(), "AC_SE_OutputOffset"); }
int TAddControllerDlg::NumberOfInputs() const { return NumberText(Form().Get<TEditState>("AC_E_NumberOfInputs").Text); }
int TAddControllerDlg::NumberOfOutputs() const {
  return NumberText(Form().Get<TEditState>("AC_E_NumberOfOutputs").Text);
}

// --- the interface dialog --------------------------------------------------------

TPhoenixIfDlg::TPhoenixIfDlg(const TFormRegistry* forms) : TFormPresenter("TPhoenixIfDlg"), m_forms(forms) {
  TFormState& f = Form();
  f.Caption = "Phoenix interface settings";
  f.Border = TBorderStyle::Dialog;
  f.Position = TFormPosition::OwnerCenter;
  f.ClientWidth = 600;
  f.CancelButton = "PI_BT_Cancel";

  AddInterfaceHeader(f, "PI_", "Phoenix interface settings");
  const char* general = "TC_GB_GeneralParameters";
  AddCaptioned<TLabelState>(f, "Label_ControllerBoard", general, "Controller board:").FocusControl =
      "PI_CB_ControllerBoard";
  auto& board = f.Add<TComboBoxState>("PI_CB_ControllerBoard", general);
  board.Style = TComboStyle::DropDownList;
  // Entry texts run from 1, so the index is always one less than the board number; FormActivate
  // and Confirm convert between the two.
  for (int i = 1; i <= kBoards; ++i) board.AddItem(std::to_string(i));
  board.Select(0);

  f.Add<TPageControlState>(kPages);
  // The order matters: the resource pages number their pages as they are added, and that number
  // must equal the page constant passed here and the position of the tab sheet.
  AddPage(Inputs, "TS_Inputs", "Digital inputs", "PI_LV_Inputs", "PI_BT_Remove", "PI_BT_Edit", "PI_PU_Inputs");
  AddPage(Outputs, "TS_Outputs", "Digital outputs", "PI_LV_Outputs", "PO_BT_Remove", "PO_BT_Edit", "PI_PU_Outputs");
  AddCaptioned<TButtonState>(f, "PI_BT_AddController", "", "Add ...");
  AddCaptioned<TButtonState>(f, "PI_BT_Ok", "", "OK").ModalResult = ModalResult::Ok;
  AddCaptioned<TButtonState>(f, "PI_BT_Cancel", "", "Cancel").ModalResult = ModalResult::Cancel;

  m_pages.BindPageChange();
  On("PI_BT_AddController", TEventKind::Click, [this](TFormEvent&) { AddComponent(); });
  On("PI_BT_Ok", TEventKind::Click, [this](TFormEvent&) { Confirm(); });
  BindEnterConfirms(*this, {"PI_E_Description", "PI_CB_Enabled", "PI_CB_ControllerBoard"}, [this] { Confirm(); });
  InstallDialogKeyHandlers(*this);
}

void TPhoenixIfDlg::AddPage(int page, const char* sheet, const char* caption, const char* list, const char* remove,
                            const char* edit, const char* menu) {
  TFormState& f = Form();
  AddCaptioned<TTabSheetState>(f, sheet, kPages, caption);
  auto& view = f.Add<TListViewState>(list, sheet);
  view.MultiSelect = true;
  view.PopupMenu = menu;
  // The column order has to match what the shared show functions write: both kinds begin with the
  // same four columns, and inputs go on with the operation type and two reactions.
  if (page == Inputs) {
    view.Columns = {{"Local ID", 60}, {"Global ID", 70}, {"Name", 120}, {"Description", 120},
                    {"Operation type", 110}, {"RR", 30}, {"RS", 30}};
  } else {
    view.Columns = {{"Local ID", 60}, {"Global ID", 70}, {"Name", 170}, {"Description", 170}};
  }
  AddCaptioned<TButtonState>(f, remove, sheet, "Remove");
  AddCaptioned<TButtonState>(f, edit, sheet, "Edit ...");
  On(remove, TEventKind::Click, [this, page](TFormEvent&) { RemoveSelected(page); });
  On(edit, TEventKind::Click, [this, page](TFormEvent&) { EditSelected(page); });

  // Control names share one form, so the menu entries of the two pages are told apart by a suffix:
  // "Edit1" for inputs, "Edit2" for outputs.
  const std::string n = page == Inputs ? "1" : "2";
  f.Add<TPopupMenuState>(menu);
  // The entries are picked by index below: 0 edit, 1 remove, 3 activate, 4 deactivate. Index 2 is
  // the separator, so inserting a row means adjusting the BindPopup call.
  const std::string entries[][2] = {{"Edit" + n, "&Edit ..."}, {"Remove" + n, "&Remove"}, {"N" + n, "-"},
                                    {"Activate" + n, "&Activate"}, {"Deactivate" + n, "&Deactivate"}};
  for (const auto& entry : entries) AddCaptioned<TMenuItemState>(f, entry[0].c_str(), menu, entry[1].c_str());
  // Adding is the same on both pages, since one component can bring inputs and outputs. The empty
  // last member leaves enabling to the default, which acts on the item's TRessource.
  m_pages.AddPage({list, remove, edit, [this] { AddComponent(); }, [this, page] { EditSelected(page); },
                   [this, page] { RemoveSelected(page); }, {}});
  m_pages.BindPopup(menu, entries[0][0], entries[1][0], entries[3][0], entries[4][0], page);
}

// An interface of another kind becomes null; activation, adding and removing then do nothing, and
// Confirm keeps the dialog open.
void TPhoenixIfDlg::SetInterface(CKC0_SO_Interface* iface) { m_iface = dynamic_cast<CPhoenixInterface*>(iface); }

void TPhoenixIfDlg::FormActivate() {
  if (!m_iface) return;
  DialogServices().ProcessMessages();
  TFormState& f = Form();
  ShowInterfaceHeader(f, "PI_", *m_iface);
  // The board is kept as it is; the program offers no choice.
  f.Get<TComboBoxState>("PI_CB_ControllerBoard").Visible = false;
  f.Get<TLabelState>("Label_ControllerBoard").Visible = false;
  const int port = m_iface->PortNr;
  // Port 1 selects index 0, and Confirm turns that back into 1. A port outside the list selects
  // the first entry.
  f.Get<TComboBoxState>("PI_CB_ControllerBoard").Select(port >= 1 && port <= kBoards ? port - 1 : 0);
  // The lists are filled before the page change, which selects a row and sets the buttons by what
  // the active list holds.
  RefreshLists(nullptr, nullptr);
  f.Get<TPageControlState>(kPages).ActivePage = Inputs;
  m_pages.PageChange();
}

// The page decides how the item's untyped data is cast, so a row must only be filled with the page
// it belongs to.
void TPhoenixIfDlg::FillItem(TListItem& item, int page) {
  if (page == Inputs) {
    auto& contact = *static_cast<TInputContact*>(item.Data);
    // This changes the contact itself, not just its row, so merely showing the list turns sabotage
    // into trigger.
    if (contact.GetOperationType() == kSabotage) contact.SetOperationType(kTrigger);
    ShowInputContact(item, contact);
  } else {
    ShowOutputContact(item, *static_cast<TOutputContact*>(item.Data));
  }
}

void TPhoenixIfDlg::RefreshLists(TInputContact* input, TOutputContact* output) {
  if (!m_iface) return;
  TListViewState& inputs = m_pages.List(Inputs);
  TListViewState& outputs = m_pages.List(Outputs);
  inputs.BeginUpdate();
  outputs.BeginUpdate();
  inputs.Clear();
  outputs.Clear();
  // Appends the contacts of one resource list, so calling it once per segment gathers all segments
  // in one view. The data is set before FillItem, which reads the contact from it.
  auto fill = [this](TListViewState& view, int page, TRessourceList& list, const TRessource* given) {
    TRessourceListLock lock(list);
    for (int32_t i = list.First(); i >= 0; i = list.Next(i)) {
      TListItem& item = view.Add();
      item.Data = list.At(i);
      FillItem(item, page);
      // Focuses the contact the caller asked for, such as the first one just added. With null no
      // row matches, and the first row gets the focus below.
      if (item.Data == given) item.Focused = true;
    }
  };
  {
    CAutoLock<CPhoenixSegmentList> lock(m_iface->Segments());
    m_iface->Segments().ForEach([&](CPhoenixSegment* segment) {
      fill(inputs, Inputs, segment->Inputs, input);
      fill(outputs, Outputs, segment->Outputs, output);
    });
  }
  for (TListViewState* view : {&inputs, &outputs}) {
    if (view->Count() > 0 && !FocusedItem(*view)) view->Item(0).Focused = true;
    view->EndUpdate();
  }
}

void TPhoenixIfDlg::AddComponent() {
  auto* dialog = m_forms ? m_forms->FindAs<TAddControllerDlg>("TAddControllerDlg") : nullptr;
  if (m_iface && dialog) {
    CPhoenixSegment& segment = FirstSegment(*m_iface);
    // The add dialog reads the existing local ids from the interface when it is activated, so it
    // must be set before showing.
    dialog->SetInterface(m_iface);
    if (DialogServices().ShowModal(*dialog) == ModalResult::Ok) {
      CPhoenixInterface* iface = m_iface;
      TRessource* firstInput = AddContacts(
          *iface, segment.Inputs, dialog->InputOffset(), dialog->NumberOfInputs(), "Input",
          [iface](int32_t local, int32_t global, const std::string& name) {
            return new TInputContact(iface, local, global, name, name, true, true, true, kTrigger);
          });
      // The outputs are made also when inputs were skipped.
      TRessource* firstOutput = AddContacts(
          *iface, segment.Outputs, dialog->OutputOffset(), dialog->NumberOfOutputs(), "Output",
          [iface](int32_t local, int32_t global, const std::string& name) {
            return new TOutputContact(iface, local, global, name, name, true, 1000, 2000, 1);
          });
      // The casts hold because each list was given only contacts of its own kind by the functions
      // above. Either pointer is null when nothing was added, which RefreshLists accepts.
      RefreshLists(static_cast<TInputContact*>(firstInput), static_cast<TOutputContact*>(firstOutput));
      m_pages.UpdateButtons();
    }
  }
  // Runs after a cancel as well, so the focus returns to the list in each case, unless the active
  // page holds none.
  if (const int page = m_pages.ActivePage(); page >= 0) m_pages.FocusList(page);
}

void TPhoenixIfDlg::EditSelected(int page) {
  TListViewState& list = m_pages.List(page);
  TListItem* first = list.Selected();
  const char* name = page == Inputs ? "TPhoenixInputDataDlg" : "TPhoenixOutputDataDlg";
  auto* dialog = m_forms ? m_forms->FindAs<TResourceDataDlg>(name) : nullptr;
  if (first && first->Data && dialog) {
    // The dialog gets the first selected contact and also the list, so it can reach the rest of
    // the selection.
    dialog->Edit(static_cast<TRessource*>(first->Data), &list);
    if (DialogServices().ShowModal(*dialog) == ModalResult::Ok) {
      // The edit may have touched more than the first contact, so each selected row is written
      // again from its object.
      for (TListItem* item : SelectedItems(list)) FillItem(*item, page);
    }
  }
  m_pages.FocusList(page);
}

void TPhoenixIfDlg::RemoveSelected(int page) {
  CServerSetupObject* setup = m_iface ? m_iface->GetSetup() : nullptr;
  if (!setup) return;
  const uint32_t question = page == Inputs ? DeviceText::RemoveDigitalInput : DeviceText::RemoveDigitalOutput;
  // The question names the contact by its name and global id. It is asked for one item at a time,
  // while the contact still exists.
  auto ask = [question](TListItem& item) {
    auto& contact = *static_cast<TRessource*>(item.Data);
    return FormatText(TaviSetString(question), {contact.GetName(), std::to_string(contact.GetGlobalID())});
  };
  if (page == Inputs) {
    // Inputs pass no check, so a Yes leads straight to the removal.
    m_pages.RemoveSelected(page, ask, {}, [setup](TListItem& item) {
      RemoveInputContact(*setup, static_cast<TInputContact*>(item.Data));
    });
    return;
  }
  m_pages.RemoveSelected(
      page, ask,
      [setup](TListItem& item) {
        // For outputs the result of this profile check takes the place of the user's Yes, so a
        // contact still used in profiles can be kept after all. Yes to all goes past it.
        return CheckOutputContactInProfiles(*setup, static_cast<TRessource*>(item.Data), nullptr, nullptr);
      },
      [setup](TListItem& item) { RemoveOutputContactReferences(*setup, static_cast<TOutputContact*>(item.Data)); });
}

void TPhoenixIfDlg::Confirm() {
  if (!m_iface) return KeepOpen();
  const TFormState& f = Form();
  // Only the header fields are stored here; contacts added or removed are already in the
  // interface, and Cancel does not bring them back.
  m_iface->SetDescription(f.Get<TEditState>("PI_E_Description").Text);
  m_iface->SetEnabled(f.Get<TCheckBoxState>("PI_CB_Enabled").Checked());
  const int board = f.Get<TComboBoxState>("PI_CB_ControllerBoard").ItemIndex;
  // Index 0 is board 1; an index outside the list, such as -1 for no selection, also gives 1.
  m_iface->PortNr = static_cast<uint16_t>(board >= 0 && board < kBoards ? board + 1 : 1);
  m_iface->SetModified(true);
}
