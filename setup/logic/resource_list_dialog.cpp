/*
 * Drives a list dialog whose control names, captions and columns come from a TListForm, while
 * derived classes supply the sub-items and the settings dialogs. FillList makes one row per object
 * handed out by ForEachObject, and the row's Data points back to that object. Activation and
 * removal reach the objects through this pointer and take effect immediately; Cancel has no code
 * here that reverts them. Methods that change the selection or the focus end in UpdateButtons,
 * which enables Edit and Remove.
 */
#include "setup/logic/resource_list_dialog.h"

#include <stdexcept>

#include "dialogs/common/string_table.h"
#include "setup/toolkit/form_building.h"
#include "setup/toolkit/message_dialogs.h"
#include "setup/toolkit/taviset_string.h"
#include "setupmodel/resource_list.h"
#include "setupmodel/server_setup.h"

// The base class is initialised first and reads FormName before shape is moved into m_shape; the
// body must use m_shape from then on. Rows are not filled here, because SubItems is pure virtual
// and the derived object does not exist yet.
TResourceListDlg::TResourceListDlg(TListForm shape, TSetupSource setup)
    : TFormPresenter(shape.FormName), m_shape(std::move(shape)), m_setup(std::move(setup)) {
  TFormState& form = Form();
  form.Caption = m_shape.Caption;
  form.Position = TFormPosition::OwnerCenter;
  form.ClientWidth = m_shape.Width;
  form.ClientHeight = 320;
  form.CancelButton = Name("_BT_Cancel");
  auto& list = form.Add<TListViewState>(m_shape.List);
  list.Columns = m_shape.Columns;
  list.MultiSelect = true;
  list.ReadOnly = true;
  list.PopupMenu = m_shape.Popup;
  const std::string buttons = Name("_P_Buttons");
  form.Add<TPanelState>(buttons).Layout = TLayout::Columns;
  AddCaptioned<TButtonState>(form, Name("_BT_Add").c_str(), buttons.c_str(), "&Add ...");
  AddCaptioned<TButtonState>(form, Name("_BT_Edit").c_str(), buttons.c_str(), "&Edit ...");
  AddCaptioned<TButtonState>(form, Name("_BT_Remove").c_str(), buttons.c_str(), "&Remove");
  AddCaptioned<TButtonState>(form, Name("_BT_Ok").c_str(), buttons.c_str(), "&OK").ModalResult = ModalResult::Ok;
  AddCaptioned<TButtonState>(form, Name("_BT_Cancel").c_str(), buttons.c_str(), "&Cancel").ModalResult =
      ModalResult::Cancel;
  form.Add<TPopupMenuState>(m_shape.Popup);
  AddCaptioned<TMenuItemState>(form, Name("_PU_Edit").c_str(), m_shape.Popup, "&Edit ...");
  AddCaptioned<TMenuItemState>(form, Name("_PU_Remove").c_str(), m_shape.Popup, "&Remove");
  AddCaptioned<TMenuItemState>(form, Name("_PU_N1").c_str(), m_shape.Popup, "-");
  AddCaptioned<TMenuItemState>(form, Name("_PU_Activate").c_str(), m_shape.Popup, "&Activate");
  AddCaptioned<TMenuItemState>(form, Name("_PU_Deactivate").c_str(), m_shape.Popup, "&Deactivate");

  On(Name("_BT_Add"), TEventKind::Click, [this](TFormEvent&) { RunAdd(); });
  On(Name("_BT_Edit"), TEventKind::Click, [this](TFormEvent&) { RunEdit(); });
  On(Name("_BT_Remove"), TEventKind::Click, [this](TFormEvent&) { Remove(); });
  On(Name("_PU_Edit"), TEventKind::Click, [this](TFormEvent&) { RunEdit(); });
  On(Name("_PU_Remove"), TEventKind::Click, [this](TFormEvent&) { Remove(); });
  On(Name("_PU_Activate"), TEventKind::Click, [this](TFormEvent&) { SetActive(true); });
  On(Name("_PU_Deactivate"), TEventKind::Click, [this](TFormEvent&) { SetActive(false); });
  On(m_shape.Popup, TEventKind::Popup, [this](TFormEvent&) {
    // The selection is settled first, since the four items below are enabled by it. With no row
    // selected all four are greyed.
    SelectFocusedRow(List());
    const bool selected = List().Selected() != nullptr;
    for (const char* item : {"_PU_Edit", "_PU_Remove", "_PU_Activate", "_PU_Deactivate"})
      Form().Get<TMenuItemState>(Name(item)).Enabled = selected;
  });
  On(m_shape.List, TEventKind::SelectItem, [this](TFormEvent&) { UpdateButtons(); });
  On(m_shape.List, TEventKind::Click, [this](TFormEvent&) { SelectFocusedRow(List()); });
  On(m_shape.List, TEventKind::MouseDown, [this](TFormEvent&) { SelectFocusedRow(List()); });
  BindListCommands(*this, m_shape.List, [this] { RunAdd(); }, [this] { RunEdit(); }, [this] { Remove(); });
}

std::string TResourceListDlg::Name(const char* control) const {
  // With the prefix "Abc", "_BT_Add" becomes "Abc_BT_Add" unless Renamed has an entry for
  // "_BT_Add". Controls must be looked up through this method too, or a renamed one is not found.
  const auto renamed = m_shape.Renamed.find(control);
  return renamed != m_shape.Renamed.end() ? renamed->second : std::string(m_shape.Prefix) + control;
}

TListViewState& TResourceListDlg::List() { return Form().Get<TListViewState>(m_shape.List); }

// Refills on every activation and goes back to the first row, as no object is passed to select.
void TResourceListDlg::FormActivate() { FillList(); }

void TResourceListDlg::ShowRow(TListItem& row, TRessource& object) {
  row.Caption = std::to_string(object.GetGlobalID());
  row.SubItems = SubItems(object);
  row.Checked = object.IsEnabled();
  // Picture 0 marks an active object, -1 stands for no picture.
  row.StateIndex = object.IsEnabled() ? 0 : -1;
  // Stored as a TRessource pointer, the type that the readers of Data cast back to. The row does
  // not own the object.
  row.Data = &object;
}

void TResourceListDlg::ShowRow(TListItem& row) {
  // A row whose Data has been cleared keeps its texts.
  if (auto* object = static_cast<TRessource*>(row.Data)) ShowRow(row, *object);
}

void TResourceListDlg::FillList(const TRessource* select) {
  TListViewState& list = List();
  // The rows are rebuilt between BeginUpdate and EndUpdate, so the list is not redrawn for each
  // one.
  list.BeginUpdate();
  list.Clear();
  // Without a setup the list stays empty, no row is selected and UpdateButtons disables Edit and
  // Remove.
  if (CServerSetupObject* setup = Setup())
    ForEachObject(*setup, [this, &list](TRessource& object) { ShowRow(list.Add(), object); });
  // The first row is taken only if there is one, so target is null for an empty list.
  TListItem* target = select != nullptr ? list.FindData(select) : list.Count() > 0 ? &list.Item(0) : nullptr;
  list.SelectOnly(target);
  list.EndUpdate();
  if (target != nullptr) list.MakeVisible(target);
  // Must come before UpdateButtons, which compares ActiveControl with the list when
  // ButtonsNeedFocus is set.
  Form().ActiveControl = m_shape.List;
  UpdateButtons();
}

TRessourceList& TResourceListDlg::Resources(CServerSetupObject&) {
  // The qualified call is needed because Name(const char*) of this class hides the Name() of the
  // base.
  throw std::logic_error(TFormPresenter::Name() + " keeps no resource list");
}

void TResourceListDlg::ForEachObject(CServerSetupObject& setup, const std::function<void(TRessource&)>& show) {
  TRessourceList& objects = Resources(setup);
  // Held during the whole walk, so show, and with it ShowRow and SubItems, runs under the lock.
  // Indexes whose object is null are passed over.
  TRessourceListLock lock(objects);
  // The list's order is its ids' order.
  for (int32_t i = objects.First(); i >= 0; i = objects.Next(i))
    if (TRessource* object = objects.At(i)) show(*object);
}

void TResourceListDlg::UpdateButtons() {
  // Without ButtonsNeedFocus a selected row is enough; with it, a selected row still leaves both
  // buttons disabled while another control is active.
  const bool enabled = List().Selected() != nullptr && (!m_shape.ButtonsNeedFocus || Form().ActiveControl == m_shape.List);
  Form().Get<TButtonState>(Name("_BT_Edit")).Enabled = enabled;
  Form().Get<TButtonState>(Name("_BT_Remove")).Enabled = enabled;
}

// By default nothing is asked about references and the row may go, whatever the answer so far. A
// member whose objects are used elsewhere overrides this.
int TResourceListDlg::CheckAfterYes(CServerSetupObject&, TRessource&, int) { return ModalResult::Yes; }

void TResourceListDlg::RemoveObject(CServerSetupObject& setup, TRessource& object) {
  Resources(setup).Remove(&object);
}

void TResourceListDlg::Remove() {
  // Fetched once and captured below, so all rows of one run are removed from the same setup.
  CServerSetupObject* setup = Setup();
  if (List().Selected() == nullptr || setup == nullptr) return;
  // ConfirmedRemove gets the steps as callbacks: the question's text, the removal, the button
  // update and the reference check. Its result counts the rows that were kept.
  const int kept = ConfirmedRemove(
      *this, m_shape.List,
      [this](const TListItem& row) {
        const auto* object = static_cast<const TRessource*>(row.Data);
        // The question names the object and its id; a row without an object falls back to its
        // caption and leaves the id blank.
        return FormatText(TaviSetString(m_shape.RemoveQuestion),
                          {object != nullptr ? object->GetName() : row.Caption,
                           object != nullptr ? std::to_string(object->GetGlobalID()) : std::string()});
      },
      [this, setup](TListItem& row) {
        auto* object = static_cast<TRessource*>(row.Data);
        // Cleared before the object is taken out, so the row does not point to a removed object.
        // ShowRow and SetActive skip rows with null here.
        row.Data = nullptr;
        if (object != nullptr) RemoveObject(*setup, *object);
      },
      [this] { UpdateButtons(); },
      [this, setup](TListItem& row, int answer) {
        auto* object = static_cast<TRessource*>(row.Data);
        // A row without an object has nothing to check and can go.
        return object != nullptr ? CheckAfterYes(*setup, *object, answer) : ModalResult::Yes;
      },
      m_shape.CheckRuns);
  // Needs both a kept row and a message id; the default id 0 means that the member shows no box.
  if (kept > 0 && m_shape.KeptUnderYesToAll != 0)
    InfoDialogById(0, m_shape.KeptUnderYesToAll, 0, ButtonsOK, ModalResult::Ok);
}

void TResourceListDlg::SetActive(bool active) {
  TListViewState& list = List();
  // ShowRow changes a row's texts and state but not its selection, so the walk can continue from
  // the same row.
  for (TListItem* row = list.Selected(); row != nullptr; row = list.NextSelected(row))
    if (auto* object = static_cast<TRessource*>(row->Data)) {
      object->SetEnabled(active);
      // Redrawn at once so that the check mark and picture follow the new state.
      ShowRow(*row, *object);
    }
  SelectFocusedRow(list);
  // Set before UpdateButtons for the same reason as in FillList: the popup may have been opened
  // while another control was active.
  Form().ActiveControl = m_shape.List;
  UpdateButtons();
}
