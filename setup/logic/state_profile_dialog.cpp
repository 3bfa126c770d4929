/*
 * Lets the user create a state profile, edit one, or change the common fields of several, with a
 * tab each for video outputs, output contacts, PTZ heads and video sensors. Activation copies the
 * profile's entry lists into working lists, and each row's Data points at a working entry. The
 * constructor and BindList store typed callbacks in the tab table, so the shared handlers for
 * adding, editing and removing need not know the entry type. OkClick writes the fields first and
 * then copies the working lists back into the profile. Rows must be cleared before the working
 * lists, because they point into them.
 */
#include "setup/logic/state_profile_dialog.h"

#include <string>

#include "dialogs/common/dialog_services.h"
#include "dialogs/common/form_registry.h"
#include "setup/logic/resource_dialog_fields.h"
#include "setup/logic/state_entry_dialogs.h"
#include "setup/toolkit/browse/browse_functions.h"
#include "setup/toolkit/form_building.h"
#include "setup/toolkit/key_helpers.h"
#include "setup/toolkit/message_dialogs.h"
#include "setup/toolkit/taviset_string.h"
#include "setupmodel/edit/profile_edit.h"
#include "setupmodel/edit/resource_edit.h"
#include "setupmodel/server_setup.h"
#include "setupmodel/state_profile.h"
#include "setupmodel/tours_cycles.h"
#include "setupmodel/video_resource.h"

namespace {

constexpr char kName[] = "SP_E_Name";
constexpr char kDescription[] = "SP_E_Description";
constexpr char kId[] = "SP_E_ProfileID";
// The same field set goes to the helpers that propose, show and write a profile, so adding, single
// editing and multi-editing address the same controls.
constexpr TResourceFields kFields{kName, kId, kDescription, "SP_CB_Enabled", kMaxProfileId};
constexpr char kPages[] = "SP_PC_Lists";

namespace Text {
constexpr uint32_t RemoveAllInputs = 10210;
constexpr uint32_t RemoveAllOutputs = 10212;
constexpr uint32_t RemoveAllContacts = 10214;
constexpr uint32_t RemoveInputs = 10216;
constexpr uint32_t RemoveOutputs = 10218;
constexpr uint32_t RemoveContacts = 10220;
constexpr uint32_t NewProfile = 10290;
}  // namespace Text

// A null resource gives an empty name, so callers can pass the result of a lookup unchecked.
std::string NameOf(const TRessource* resource) { return resource != nullptr ? resource->GetName() : std::string(); }

// The global id and name of a resource, or two empty cells.
void AddResourceCells(TListItem& row, const TRessource* resource) {
  // Two cells are pushed even for null; leaving them out would shift the later cells of the row
  // into the wrong columns.
  row.SubItems.push_back(resource != nullptr ? std::to_string(resource->GetGlobalID()) : std::string());
  row.SubItems.push_back(NameOf(resource));
}

// Assigning SubItems anew, instead of appending to the old cells, lets the same function fill a
// new row and refresh an existing one after an edit. The cells must follow the column order set in
// the constructor: the caption is column one, and seven sub-items fill the other seven.
void ShowEntry(TListItem& row, CVideoOutputEntry& entry) {
  row.Caption = std::to_string(entry.GetGlobalID());
  row.SubItems = {NameOf(TProfileEdit::ResourceOf(entry))};
  // State 3 refers to a camera and state 4 to a cycle; other states yield null and so two blank
  // cells. With State 4 and StateAA 1, for example, the startup cells show the cycle's id and name
  // while the after-alarm cells stay empty.
  auto named = [](int32_t state, TVideoInput* camera, CMonitorCycle* cycle) -> const TRessource* {
    return state == 3 ? static_cast<const TRessource*>(camera) : state == 4 ? cycle : nullptr;
  };
  row.SubItems.push_back(EntryStateText(TEntryStateKind::VideoOutput, entry.State));
  AddResourceCells(row, named(entry.State, entry.GetStateCamera(), entry.GetStateCycle()));
  row.SubItems.push_back(EntryStateText(TEntryStateKind::VideoOutputAfterAlarm, entry.StateAA));
  AddResourceCells(row, named(entry.StateAA, entry.GetStateAACamera(), entry.GetStateAACycle()));
  // The row borrows the entry from the working list. Refreshing, editing and removing all cast
  // this pointer back to the entry type, so it must be cleared or replaced when the entry goes
  // away.
  row.Data = &entry;
}

void ShowEntry(TListItem& row, COutputContactEntry& entry) {
  row.Caption = std::to_string(entry.GetGlobalID());
  row.SubItems = {NameOf(TProfileEdit::ResourceOf(entry)), EntryStateText(TEntryStateKind::OutputContact, entry.State)};
  // The blink times come from the contact itself, not from the entry. For states other than 4, or
  // without a contact, the row ends after the state text and the last two columns have no cells.
  if (entry.State == 4 && entry.GetOutputContact() != nullptr) {
    row.SubItems.push_back(std::to_string(entry.GetOutputContact()->GetBlinkOnTime()));
    row.SubItems.push_back(std::to_string(entry.GetOutputContact()->GetBlinkPeriod()));
  }
  row.Data = &entry;
}

void ShowEntry(TListItem& row, CPTZEntry& entry) {
  row.Caption = std::to_string(entry.GetGlobalID());
  row.SubItems = {NameOf(TProfileEdit::ResourceOf(entry)), EntryStateText(TEntryStateKind::PTZ, entry.State)};
  // The tour cells are filled for state 3 and the position for state 2. With State 2 and Position
  // 7, the row gets two blank cells and then "7"; the blanks keep the position in the sixth
  // column.
  AddResourceCells(row, entry.State == 3 ? entry.GetTour() : nullptr);
  row.SubItems.push_back(entry.State == 2 ? std::to_string(entry.Position) : std::string());
  row.Data = &entry;
}

void ShowEntry(TListItem& row, CVSEntry& entry) {
  row.Caption = std::to_string(entry.GetGlobalID());
  row.SubItems = {NameOf(TProfileEdit::ResourceOf(entry)), EntryStateText(TEntryStateKind::VideoSensor, entry.State)};
  row.Data = &entry;
}

// Rebuilds the whole view in list order and selects the first row if there is one. An earlier
// selection is lost, as the old rows are cleared.
template <class Entry>
void FillRows(TProfileList<Entry>& list, TListViewState& rows) {
  rows.BeginUpdate();
  rows.Clear();
  for (int32_t i = 0; i < list.Count(); ++i) ShowEntry(rows.Add(), *list.Get(i));
  if (rows.Count() > 0) rows.SelectOnly(&rows.Item(0));
  rows.EndUpdate();
}

// The entry dialog over the selected rows of rows; true after OK.
template <class Dialog>
bool EditEntries(const TFormRegistry& forms, const char* name, TListViewState& rows) {
  // Without a registered dialog or a selected row nothing is shown and the result is false, so the
  // caller refreshes no rows.
  auto* dialog = forms.FindAs<Dialog>(name);
  TListItem* first = rows.Selected();
  if (dialog == nullptr || first == nullptr) return false;
  // Current is the first selected entry, but since SourceList is set too, the dialog's Entries()
  // walks the selected rows instead. With three rows selected, Current is the first of them,
  // MultiEdit is true and Entries() yields up to three entries.
  dialog->Current = static_cast<decltype(dialog->Current)>(first->Data);
  dialog->MultiEdit = rows.SelCount() > 1;
  dialog->SourceList = &rows;
  const bool ok = DialogServices().ShowModal(*dialog) == ModalResult::Ok;
  // The dialog object comes from the registry and outlives this showing, so its borrowed pointers
  // are reset; the entries and rows may be gone before it is next used.
  dialog->Current = nullptr;
  dialog->SourceList = nullptr;
  return ok;
}

// Fills the tab's callbacks for one entry type. The last parameter carries no value: the null
// pointer passed there just lets the compiler deduce Dialog. The list and the registry are
// captured by reference and must live as long as the tab.
template <class Entry, class Dialog>
void BindList(TStateProfileDlg::TTab& tab, TProfileList<Entry>& list, const TFormRegistry& forms,
              const char* dialogName, Dialog*) {
  tab.Fill = [&list](TListViewState& rows) { FillRows(list, rows); };
  tab.ShowRow = [](TListItem& row) { ShowEntry(row, *static_cast<Entry*>(row.Data)); };
  tab.EditEntries = [&forms, dialogName](TListViewState& rows) { return EditEntries<Dialog>(forms, dialogName, rows); };
  tab.RemoveEntry = [&list](void* entry) {
    auto* typed = static_cast<Entry*>(entry);
    // Remove runs first, so the list no longer holds the pointer when the entry is deleted. The
    // delete depends on Remove returning true.
    if (list.Remove(typed)) delete typed;
  };
  tab.Clear = [&list] { list.Clear(); };
  tab.Count = [&list] { return static_cast<int>(list.Count()); };
}

}  // namespace

TStateProfileDlg::TStateProfileDlg(const TFormRegistry& forms, TSetupSource setup)
    : TFormPresenter(kStateProfileDialogName), m_forms(forms), m_setup(std::move(setup)) {
  TFormState& form = Form();
  form.Caption = "State profile settings";
  form.Position = TFormPosition::OwnerCenter;
  form.ClientWidth = 720;
  form.ClientHeight = 420;

  AddProfileFields(form, "SP");
  form.Add<TPageControlState>(kPages);

  // Row i names the controls of m_tabs[i]. The same index selects the BindList call, AddEntries,
  // questions, caption and columns, and it is also the page number used on a page change. Index 2,
  // for example, is PTZ heads throughout, so reordering or adding a tab means changing all of
  // these together.
  const char* const names[4][9] = {
      {"SP_TS_Monitors", "SP_LV_VideoOutput", "SP_BT_AddVO", "SP_BT_EditVO", "SP_BT_DeleteVO", "SP_BT_DeleteAllVO",
       "SP_PU_Monitors", "Edit1", "Remove1"},
      {"SP_TS_Outputs", "SP_LV_OutputContact", "SP_BT_AddOC", "SP_BT_EditOC", "SP_BT_DeleteOC", "SP_BT_DeleteAllOC",
       "SP_PU_DigitalOutputs", "Edit2", "Remove2"},
      {"SP_TS_PTZHeads", "SP_LV_PanTildHead", "SP_BT_AddPT", "SP_BT_EditPTZ", "SP_BT_DeletePT", "SP_BT_DeleteAllPT",
       "SP_PU_PTZ", "Edit3", "Remove3"},
      {"SP_TS_Sensors", "SP_LV_VideoSensor", "SP_BT_AddVideoSensor", "SP_BT_EditVS", "SP_BT_DeleteVideoSensor",
       "SP_BT_DeleteAllVideoSensor", "SP_PU_Sensors", "Edit4", "Remove4"},
  };
  for (size_t i = 0; i < m_tabs.size(); ++i) {
    TTab& t = m_tabs[i];
    const char* const* n = names[i];
    t.Sheet = n[0];
    t.List = n[1];
    t.Add = n[2];
    t.Edit = n[3];
    t.Remove = n[4];
    t.RemoveAll = n[5];
    t.Popup = n[6];
    t.PopupEdit = n[7];
    t.PopupRemove = n[8];
  }
  BindList(m_tabs[0], WorkVideoOutputs, m_forms, kSPVideoOutputDialogName, static_cast<TSPVideoOutputDlg*>(nullptr));
  BindList(m_tabs[1], WorkOutputContacts, m_forms, kSPOutputContactDialogName,
           static_cast<TSPOutputContactDlg*>(nullptr));
  BindList(m_tabs[2], WorkPTZHeads, m_forms, kSPPTZDialogName, static_cast<TSPPTZDlg*>(nullptr));
  BindList(m_tabs[3], WorkVideoSensors, m_forms, kSPVideoSensorDialogName, static_cast<TSPVideoSensorDlg*>(nullptr));
  // These callbacks are set apart from BindList because each entry type has its own add function,
  // which also takes this dialog.
  m_tabs[0].AddEntries = [this](TListViewState& rows) { return AddVideoOutputsToProfile(&rows, this, WorkVideoOutputs); };
  m_tabs[1].AddEntries = [this](TListViewState& rows) {
    return AddOutputContactsToProfile(&rows, this, WorkOutputContacts);
  };
  m_tabs[2].AddEntries = [this](TListViewState& rows) { return AddPTZHeadsToProfile(&rows, this, WorkPTZHeads); };
  m_tabs[3].AddEntries = [this](TListViewState& rows) { return AddVideoSensorsToProfile(&rows, this, WorkVideoSensors); };
  // Each pair holds the question for the selected entries, then the one for all. PTZ heads and
  // video sensors share the input texts.
  const uint32_t questions[4][2] = {{Text::RemoveOutputs, Text::RemoveAllOutputs},
                                    {Text::RemoveContacts, Text::RemoveAllContacts},
                                    {Text::RemoveInputs, Text::RemoveAllInputs},
                                    {Text::RemoveInputs, Text::RemoveAllInputs}};
  const char* captions[] = {"Video outputs", "Digital outputs", "PTZ heads", "Video sensors"};
  for (size_t i = 0; i < m_tabs.size(); ++i) {
    m_tabs[i].RemoveQuestion = questions[i][0];
    m_tabs[i].RemoveAllQuestion = questions[i][1];
    BuildTab(m_tabs[i], captions[i]);
  }
  // The first column shows the row's caption and the others its SubItems in order, so a change
  // here needs the matching ShowEntry changed as well.
  form.Get<TListViewState>(m_tabs[0].List).Columns = {{"Global ID", 60}, {"Name", 90},        {"Startup", 75},
                                                      {"Global ID", 60}, {"Name", 100},       {"After alarm", 75},
                                                      {"Global ID", 60}, {"Name", 100}};
  form.Get<TListViewState>(m_tabs[1].List).Columns = {
      {"Global ID", 60}, {"Name", 90}, {"State", 75}, {"Blink on time", 80}, {"Blink Period", 80}};
  form.Get<TListViewState>(m_tabs[2].List).Columns = {{"Global ID", 60}, {"Name", 90},  {"State", 75},
                                                      {"Global ID", 60}, {"Name", 100}, {"Position", 100}};
  form.Get<TListViewState>(m_tabs[3].List).Columns = {{"Global ID", 60}, {"Name", 90}, {"State", 80}};

  form.Add<TPanelState>("SP_P_Buttons").Layout = TLayout::Columns;
  AddCaptioned<TButtonState>(form, "SP_BT_Ok", "SP_P_Buttons", "OK").ModalResult = ModalResult::Ok;
  AddCaptioned<TButtonState>(form, "SP_BT_Cancel", "SP_P_Buttons", "Cancel").ModalResult = ModalResult::Cancel;
  form.DefaultButton = "SP_BT_Ok";
  form.CancelButton = "SP_BT_Cancel";

  On("SP_BT_Ok", TEventKind::Click, [this](TFormEvent&) { OkClick(); });
  On(kPages, TEventKind::Change, [this](TFormEvent&) {
    // The active page indexes m_tabs directly; the range check covers a page control with no
    // active page, such as -1.
    const int page = Form().Get<TPageControlState>(kPages).ActivePage;
    if (page >= 0 && page < static_cast<int>(m_tabs.size())) EnterTab(m_tabs[static_cast<size_t>(page)]);
  });
}

TStateProfileDlg::~TStateProfileDlg() = default;

// Creates the controls of one tab and connects them. The tab's names must already be set, since
// they serve as the control ids here and in the handlers.
void TStateProfileDlg::BuildTab(TTab& tab, const char* caption) {
  TFormState& form = Form();
  AddCaptioned<TTabSheetState>(form, tab.Sheet, kPages, caption);
  auto& rows = form.Add<TListViewState>(tab.List, tab.Sheet);
  rows.MultiSelect = true;
  rows.ReadOnly = true;
  rows.PopupMenu = tab.Popup;
  // The panel's id is derived from the sheet's to keep it distinct per tab: "SP_TS_Monitors" gives
  // "SP_TS_Monitors_Buttons".
  const std::string buttons = std::string(tab.Sheet) + "_Buttons";
  form.Add<TPanelState>(buttons, tab.Sheet).Layout = TLayout::Columns;
  AddCaptioned<TButtonState>(form, tab.Add, buttons.c_str(), "Add ...");
  AddCaptioned<TButtonState>(form, tab.Edit, buttons.c_str(), "Edit ...");
  AddCaptioned<TButtonState>(form, tab.Remove, buttons.c_str(), "Remove");
  AddCaptioned<TButtonState>(form, tab.RemoveAll, buttons.c_str(), "Remove All");
  form.Add<TPopupMenuState>(tab.Popup);
  AddCaptioned<TMenuItemState>(form, tab.PopupEdit, tab.Popup, "&Edit ...");
  AddCaptioned<TMenuItemState>(form, tab.PopupRemove, tab.Popup, "&Remove");

  // The handlers keep this address after BuildTab returns, so the tab must stay in place in m_tabs
  // for as long as the dialog can receive events.
  const TTab* t = &tab;
  auto update = [this](TFormEvent&) { UpdateButtons(); };
  On(tab.List, TEventKind::SelectItem, update);
  On(tab.List, TEventKind::Enter, update);
  On(tab.List, TEventKind::Click, [this, t](TFormEvent&) {
    SelectFocusedRow(Form().Get<TListViewState>(t->List));
    UpdateButtons();
  });
  // The list's commands reach the same methods as the buttons without passing through a button's
  // enabled state, which is why those methods check their own preconditions.
  BindListCommands(*this, tab.List, [this, t] { AddToTab(*t); }, [this, t] { EditInTab(*t); },
                   [this, t] { RemoveFromTab(*t); });
  On(tab.Popup, TEventKind::Popup, [this, t](TFormEvent&) {
    auto& list = Form().Get<TListViewState>(t->List);
    // The selection is settled before the menu items are enabled, so they reflect the row the
    // command will act on.
    SelectFocusedRow(list);
    const bool selected = list.Selected() != nullptr;
    Form().Get<TMenuItemState>(t->PopupEdit).Enabled = selected;
    Form().Get<TMenuItemState>(t->PopupRemove).Enabled = selected;
  });
  On(tab.Add, TEventKind::Click, [this, t](TFormEvent&) { AddToTab(*t); });
  On(tab.Edit, TEventKind::Click, [this, t](TFormEvent&) { EditInTab(*t); });
  On(tab.PopupEdit, TEventKind::Click, [this, t](TFormEvent&) { EditInTab(*t); });
  On(tab.Remove, TEventKind::Click, [this, t](TFormEvent&) { RemoveFromTab(*t); });
  On(tab.PopupRemove, TEventKind::Click, [this, t](TFormEvent&) { RemoveFromTab(*t); });
  On(tab.RemoveAll, TEventKind::Click, [this, t](TFormEvent&) { RemoveAllFromTab(*t); });
}

// Edit and Remove need a selected row, a non-empty working list and the focus on that tab's list,
// so at most one tab has them enabled. Remove All depends on the rows alone. Code that moves the
// focus must set ActiveControl before calling this.
void TStateProfileDlg::UpdateButtons() {
  TFormState& form = Form();
  for (const TTab& tab : m_tabs) {
    const auto& rows = form.Get<TListViewState>(tab.List);
    const bool usable = rows.Selected() != nullptr && form.ActiveControl == tab.List && tab.Count() > 0;
    form.Control(tab.Edit).Enabled = usable;
    form.Control(tab.Remove).Enabled = usable;
    form.Control(tab.RemoveAll).Enabled = rows.Count() > 0;
  }
}

void TStateProfileDlg::FormCreate() {
  for (const TTab& tab : m_tabs) Form().Get<TListViewState>(tab.List).Clear();
}

// Prepares one showing from AddMode, MultiEdit and Current, in that order of precedence. Rows are
// emptied before the working lists so that no row is left pointing at a removed entry.
void TStateProfileDlg::FormActivate() {
  TFormState& form = Form();
  for (const TTab& tab : m_tabs) {
    auto& rows = form.Get<TListViewState>(tab.List);
    rows.BeginUpdate();
    rows.Clear();
    rows.EndUpdate();
  }
  form.Control(kPages).Enabled = true;
  ClearWorkingLists();
  CServerSetupObject* setup = m_setup ? m_setup() : nullptr;
  if (AddMode) {
    // Adding overrides a MultiEdit flag left set by the caller; otherwise OkClick would take the
    // branch for several objects and create nothing. The working lists were just cleared, so a new
    // profile starts without entries.
    MultiEdit = false;
    ProposeNewObject(form, kFields, Text::NewProfile, setup != nullptr ? &setup->StateProfiles() : nullptr);
  } else if (MultiEdit) {
    ShowSeveralObjects(form, kFields, SourceList);
    // With several profiles the entry pages are locked and the working lists stay empty; just the
    // common fields can be changed.
    form.Control(kPages).Enabled = false;
  } else if (Current != nullptr) {
    ShowOneObject(form, kFields, *Current);
    // Later edits act on the working lists, and the profile's own lists are not written again
    // before OkClick. The rows are filled after all four copies, since they point at the working
    // entries.
    TProfileEdit::CopyList(Current->VideoOutputs(), WorkVideoOutputs);
    TProfileEdit::CopyList(Current->OutputContacts(), WorkOutputContacts);
    TProfileEdit::CopyList(Current->PTZHeads(), WorkPTZHeads);
    TProfileEdit::CopyList(Current->VideoSensors(), WorkVideoSensors);
    for (const TTab& tab : m_tabs) tab.Fill(form.Get<TListViewState>(tab.List));
  }
  form.ActiveControl = AddMode ? kName : kDescription;
  UpdateButtons();
  // A single or new profile opens on the first page with its list focused. The buttons are
  // computed again because Edit and Remove depend on the active control.
  if (!MultiEdit) {
    form.Get<TPageControlState>(kPages).ActivePage = 0;
    form.ActiveControl = m_tabs[0].List;
    UpdateButtons();
  }
}

void TStateProfileDlg::EnterTab(const TTab& tab) {
  auto& rows = Form().Get<TListViewState>(tab.List);
  // An empty list does not take the focus, and the buttons stay as they are.
  if (rows.Count() == 0) return;
  Form().ActiveControl = tab.List;
  TListItem* focused = nullptr;
  for (int i = 0; i < rows.Count(); ++i)
    if (rows.Item(i).Focused) focused = &rows.Item(i);
  // A focused row is added to the selection without clearing other selected rows, so a multiple
  // selection survives switching pages. Without a focused row, the first one alone is selected.
  if (focused != nullptr)
    focused->Selected = true;
  else
    rows.SelectOnly(&rows.Item(0));
  UpdateButtons();
}

void TStateProfileDlg::AddToTab(const TTab& tab) {
  TFormState& form = Form();
  // The Add button's state is checked here because the list's add command can arrive while the
  // button cannot be used, for instance when the pages are disabled.
  if (!form.IsUsable(tab.Add)) return;
  auto& rows = form.Get<TListViewState>(tab.List);
  if (tab.AddEntries(rows)) {
    // The view is rebuilt from the working list instead of being extended, so its rows match the
    // list's order. A false result leaves rows and selection untouched.
    tab.Fill(rows);
    UpdateButtons();
    SelectFocusedRow(rows);
    form.ActiveControl = tab.List;
  }
  UpdateButtons();
}

void TStateProfileDlg::EditInTab(const TTab& tab) {
  TFormState& form = Form();
  auto& rows = form.Get<TListViewState>(tab.List);
  if (rows.Selected() == nullptr) return;
  if (tab.EditEntries(rows)) {
    // After OK, just the selected rows are redrawn, as those are the ones the entry dialog worked
    // on. Rows without an entry are skipped, because ShowRow dereferences Data.
    for (TListItem* row = rows.Selected(); row != nullptr; row = rows.NextSelected(row))
      if (row->Data != nullptr) tab.ShowRow(*row);
    SelectFocusedRow(rows);
  }
  form.ActiveControl = tab.List;
  UpdateButtons();
}

void TStateProfileDlg::RemoveFromTab(const TTab& tab) {
  if (Form().Get<TListViewState>(tab.List).Selected() == nullptr) return;
  // The text is fetched once and used for whichever row is asked about. Both it and the tab are
  // captured by reference, so the callbacks must not be kept beyond this call.
  const std::string question = TaviSetString(tab.RemoveQuestion);
  ConfirmedRemove(
      *this, tab.List, [&question](const TListItem&) { return question; },
      [&tab](TListItem& row) {
        // The entry may be deleted by this call, so the row's pointer is reset at once to keep
        // later code from following it.
        tab.RemoveEntry(row.Data);
        row.Data = nullptr;
      },
      [this] { UpdateButtons(); });
}

void TStateProfileDlg::RemoveAllFromTab(const TTab& tab) {
  TFormState& form = Form();
  if (!form.IsUsable(tab.RemoveAll)) return;
  if (ConfirmDialogById(0, tab.RemoveAllQuestion, 0, ButtonsYesNo, ModalResult::Yes) != ModalResult::Yes) return;
  auto& rows = form.Get<TListViewState>(tab.List);
  rows.BeginUpdate();
  // Rows go before the entries they point to; the update bracket covers both steps so the view is
  // not refreshed in between.
  rows.Clear();
  tab.Clear();
  rows.EndUpdate();
  UpdateButtons();
}

void TStateProfileDlg::OkClick() {
  TFormState& form = Form();
  // The setup is fetched again at OK instead of being kept from activation. If there is none,
  // nothing is written.
  CServerSetupObject* setup = m_setup ? m_setup() : nullptr;
  if (setup == nullptr) return;
  CStateProfileList& profiles = setup->StateProfiles();
  // Returning here matters: the working lists are empty in this mode, and copying them back would
  // wipe a profile's entries.
  if (MultiEdit) return WriteSeveralObjects(form, kFields, SourceList);
  TRessource* written = WriteOneObject(
      *this, kFields, profiles, AddMode, Current,
      [&](int32_t id, const std::string& name, const std::string& description, bool active) {
        return new CStateProfile(&setup->ServerInterface(), id, name, description, active);
      });
  // A null result means no profile was written, so the entry lists are left alone too.
  if (written == nullptr) return;
  // In add mode this makes Current the new profile, which must exist before it can receive the
  // entries. The copies run from the working lists to the profile, the reverse of FormActivate.
  Current = static_cast<CStateProfile*>(written);
  TProfileEdit::CopyList(WorkVideoOutputs, Current->VideoOutputs());
  TProfileEdit::CopyList(WorkOutputContacts, Current->OutputContacts());
  TProfileEdit::CopyList(WorkPTZHeads, Current->PTZHeads());
  TProfileEdit::CopyList(WorkVideoSensors, Current->VideoSensors());
}

// Runs the same order as activation, rows first and then entries, so nothing from this showing is
// carried into the next.
void TStateProfileDlg::FormClose() {
  for (const TTab& tab : m_tabs) Form().Get<TListViewState>(tab.List).Clear();
  ClearWorkingLists();
}

void TStateProfileDlg::ClearWorkingLists() {
  for (const TTab& tab : m_tabs) tab.Clear();
}
