/*
 * Runs the list views on the tabs of a page control: mouse, keyboard and popup events of a list
 * become calls of the callbacks its page record carries, while free functions fill the rows and
 * the interface header. Handlers hold a page index and look up the list, its focused row and its
 * selection afresh at each event. PageChange, FocusList and SetSelectedEnabled finish with
 * UpdateButtons, because the buttons depend on both focus and selection.
 */
#include "setup/devices/resource_pages.h"

#include <utility>

#include "setup/devices/resource_data_dialogs.h"
#include "setup/shell/main_lists.h"
#include "setup/shell/toolkit/form_building.h"
#include "setup/shell/toolkit/message_dialogs.h"
#include "setup/shell/toolkit/taviset_string.h"
#include "setupmodel/client_setup.h"
#include "setupmodel/resource.h"

namespace {
// The message dialog's own caption of a confirmation.
constexpr const char* kConfirmCaption = "Confirm";
}  // namespace

// The read-only edits are also taken out of the tab order, which leaves the description and the
// check box to tab through. The group box name is fixed, whatever the prefix.
void AddInterfaceHeader(TFormState& f, const std::string& prefix, const char* groupCaption) {
  auto labelled = [&f](const std::string& edit, const char* parent, const char* caption) -> TEditState& {
    AddCaptioned<TLabelState>(f, (edit + "_Label").c_str(), parent, caption).FocusControl = edit;
    return f.Add<TEditState>(edit, parent);
  };
  for (const auto& [edit, caption] : {std::pair{"E_ClientName", "Client name:"},
                                      std::pair{"E_ClientDescription", "Description:"}}) {
    auto& field = labelled(prefix + edit, "", caption);
    field.ReadOnly = true;
    field.TabStop = false;
    field.Colour = TColour::ButtonFace;
  }
  const char* general = "TC_GB_GeneralParameters";
  AddCaptioned<TGroupBoxState>(f, general, "", groupCaption);
  auto& name = labelled(prefix + "E_Name", general, "Name:");
  name.ReadOnly = true;
  name.TabStop = false;
  labelled(prefix + "E_Description", general, "Description:");
  AddCaptioned<TCheckBoxState>(f, (prefix + "CB_Enabled").c_str(), general, "Active");
}

// Needs the prefix given to AddInterfaceHeader, as the edits are found by name. With neither a
// current client nor one of the interface's own, the client fields are emptied.
void ShowInterfaceHeader(TFormState& f, const std::string& prefix, const CKC0_SO_Interface& iface) {
  const CKC0_SO_Client* client = CurrentIOClient();
  if (!client) client = iface.GetClient();
  f.Get<TEditState>(prefix + "E_ClientName").Text = client ? client->GetName() : std::string();
  f.Get<TEditState>(prefix + "E_ClientDescription").Text = client ? client->GetDescription() : std::string();
  f.Get<TEditState>(prefix + "E_Name").Text = iface.GetName();
  f.Get<TEditState>(prefix + "E_Description").Text = iface.GetDescription();
  f.Get<TCheckBoxState>(prefix + "CB_Enabled").SetChecked(iface.IsEnabled());
}

// Assigning SubItems replaces the old columns, so a row can be refilled without doubling them.
// Data is a plain pointer stored as TRessource*, the type SetSelectedEnabled casts it back to; the
// resource has to outlive its use through the row.
void ShowResourceColumns(TListItem& item, TRessource& resource) {
  item.Caption = std::to_string(resource.GetLocalID());
  item.SubItems = {std::to_string(resource.GetGlobalID()), resource.GetName(), resource.GetDescription()};
  item.Data = &resource;
  ShowItemEnabled(item, resource.IsEnabled());
}

void ShowInputContact(TListItem& item, TInputContact& contact) {
  static constexpr uint32_t kTypes[] = {DeviceText::OperationTrigger, DeviceText::OperationNormallyClosed,
                                        DeviceText::OperationNormallyOpen, DeviceText::OperationSabotage};
  // Comes first because it replaces SubItems; columns pushed earlier would be lost.
  ShowResourceColumns(item, contact);
  const int type = contact.GetOperationType();
  // The operation type indexes kTypes: 2 gives text 10104, while -1 or 4 gives an empty column, so
  // the two flags after it stay in their columns.
  item.SubItems.push_back(type >= 0 && type < 4 ? TaviSetString(kTypes[type]) : std::string());
  item.SubItems.push_back(FlagText(contact.GetReactionRescann()));
  item.SubItems.push_back(FlagText(contact.GetReactionSetup()));
}

void ShowOutputContact(TListItem& item, TOutputContact& contact) { ShowResourceColumns(item, contact); }

void ShowItemEnabled(TListItem& item, bool enabled) {
  item.Checked = enabled;
  item.StateIndex = enabled ? 0 : -1;
}

// Takes the rows as a snapshot, so callers may change the selection or delete the row at hand
// while going through it. The count bounds the walk.
std::vector<TListItem*> SelectedItems(const TListViewState& list) {
  std::vector<TListItem*> items;
  const int count = list.SelCount();
  for (TListItem* item = list.Selected(); item && static_cast<int>(items.size()) < count;
       item = list.NextSelected(item)) {
    items.push_back(item);
  }
  return items;
}

TListItem* FocusedItem(const TListViewState& list) {
  for (int i = 0; i < list.Count(); ++i) {
    if (list.Item(i).Focused) return const_cast<TListItem*>(&list.Item(i));
  }
  return nullptr;
}

void SelectFocusedItem(TListViewState& list) {
  if (TListItem* focused = FocusedItem(list)) focused->Selected = true;
}

TResourcePages::TResourcePages(TFormPresenter& form, std::string pageControl, std::string firstFocus)
    : m_form(form), m_pageControl(std::move(pageControl)), m_firstFocus(std::move(firstFocus)) {}

// The page goes in before its list is bound, because BindList reads the list's name from it. Pages
// must be added in the order of the tabs, since ActivePage uses the tab's index as the page index.
void TResourcePages::AddPage(TResourcePage page) {
  m_pages.push_back(std::move(page));
  BindList(PageCount() - 1);
}

void TResourcePages::BindPageChange() {
  m_form.On(m_pageControl, TEventKind::Change, [this](TFormEvent&) { PageChange(); });
}

// The handlers capture the index and not a reference to the page, as a later AddPage may move the
// elements of m_pages.
void TResourcePages::BindList(int index) {
  const std::string list = Page(index).List;
  auto selected = [this, index] { return List(index).Selected() != nullptr; };
  m_form.On(list, TEventKind::Click, [this, index](TFormEvent&) { SelectFocusedItem(List(index)); });
  m_form.On(list, TEventKind::DoubleClick, [this, index, selected](TFormEvent&) {
    const TResourcePage& page = Page(index);
    if (selected()) {
      if (page.Edit) page.Edit();
    } else if (page.Add) {
      page.Add();
    }
  });
  m_form.On(list, TEventKind::KeyDown, [this, index](TFormEvent& e) {
    const TResourcePage& page = Page(index);
    switch (e.Key) {
      case VirtualKey::Insert:
        if (page.Add) page.Add();
        break;
      case VirtualKey::Delete:
        if (page.Remove) page.Remove();
        break;
      // Return is used up here without an action; the KeyPress handler does the edit, so one
      // stroke opens one dialog.
      case VirtualKey::Return: break;
      default: return;
    }
    e.Key = 0;
  });
  m_form.On(list, TEventKind::KeyPress, [this, index, selected](TFormEvent& e) {
    if (e.Key != KeyChar::Return) return;
    e.Key = 0;
    if (selected() && Page(index).Edit) Page(index).Edit();
  });
  m_form.On(list, TEventKind::SelectItem, [this](TFormEvent&) { UpdateButtons(); });
  m_form.On(list, TEventKind::Enter, [this](TFormEvent&) { UpdateButtons(); });
}

void TResourcePages::BindPopup(const std::string& menu, const std::string& edit, const std::string& remove,
                               const std::string& activate, const std::string& deactivate, int page) {
  // A page of 0 or more ties the menu to that list; a negative one means the page active when the
  // event comes, so one menu can serve several lists.
  auto target = [this, page] { return page >= 0 ? page : ActivePage(); };
  m_form.On(menu, TEventKind::Popup, [this, target, edit, remove, activate, deactivate](TFormEvent&) {
    const int index = target();
    bool any = false;
    if (index >= 0) {
      SelectFocusedItem(List(index));
      any = List(index).Selected() != nullptr;
    }
    for (const std::string* entry : {&edit, &remove, &activate, &deactivate})
      m_form.Form().Get<TMenuItemState>(*entry).Enabled = any;
  });
  m_form.On(edit, TEventKind::Click, [this, target](TFormEvent&) {
    if (const int index = target(); index >= 0 && Page(index).Edit) Page(index).Edit();
  });
  m_form.On(remove, TEventKind::Click, [this, target](TFormEvent&) {
    if (const int index = target(); index >= 0 && Page(index).Remove) Page(index).Remove();
  });
  m_form.On(activate, TEventKind::Click, [this, target](TFormEvent&) {
    if (const int index = target(); index >= 0) SetSelectedEnabled(index, true);
  });
  m_form.On(deactivate, TEventKind::Click, [this, target](TFormEvent&) {
    if (const int index = target(); index >= 0) SetSelectedEnabled(index, false);
  });
}

int TResourcePages::ActivePage() const {
  const int page = m_form.Form().Get<TPageControlState>(m_pageControl).ActivePage;
  // A tab beyond the added pages gives -1: with two pages added, tab index 2 has no list here, and
  // callers test for that before using List or Page.
  return page >= 0 && page < PageCount() ? page : -1;
}

TListViewState& TResourcePages::List(int page) const {
  return const_cast<TFormPresenter&>(m_form).Form().Get<TListViewState>(Page(page).List);
}

void TResourcePages::PageChange() {
  TFormState& f = m_form.Form();
  f.ActiveControl = m_firstFocus;
  if (const int page = ActivePage(); page >= 0) {
    TListViewState& list = List(page);
    if (list.Count() > 0) {
      f.ActiveControl = Page(page).List;
      if (TListItem* focused = FocusedItem(list)) {
        focused->Selected = true;
      } else {
        list.Item(0).Selected = true;
        list.Item(0).Focused = true;
      }
    }
  }
  UpdateButtons();
}

void TResourcePages::UpdateButtons() {
  TFormState& f = m_form.Form();
  for (const TResourcePage& page : m_pages) {
    // Edit and remove need both the focus in the list and a selected row, so a selection left on
    // another page does not enable that page's buttons.
    const bool usable = f.ActiveControl == page.List && f.Get<TListViewState>(page.List).Selected() != nullptr;
    if (!page.RemoveButton.empty()) f.Get<TButtonState>(page.RemoveButton).Enabled = usable;
    if (!page.EditButton.empty()) f.Get<TButtonState>(page.EditButton).Enabled = usable;
  }
}

void TResourcePages::SetSelectedEnabled(int index, bool enabled) {
  const TResourcePage& page = Page(index);
  for (TListItem* item : SelectedItems(List(index))) {
    if (page.SetEnabled) {
      page.SetEnabled(*item, enabled);
    } else if (item->Data) {
      // Holds only if Data came from a TRessource*; a page whose rows point to something else has
      // to supply SetEnabled.
      static_cast<TRessource*>(item->Data)->SetEnabled(enabled);
    }
    ShowItemEnabled(*item, enabled);
  }
  m_form.Form().ActiveControl = page.List;
  SelectFocusedItem(List(index));
  UpdateButtons();
}

void TResourcePages::FocusList(int index) {
  TListViewState& list = List(index);
  SelectFocusedItem(list);
  if (TListItem* focused = FocusedItem(list)) list.MakeVisible(focused);
  m_form.Form().ActiveControl = Page(index).List;
  UpdateButtons();
}

// Asks row by row and carries the answer along. With rows A, B, C and D answered Yes, No and Yes
// to all, and no check given, A goes, B stays, C goes and D goes without a question. Cancel ends
// the loop, but rows already removed stay removed.
void TResourcePages::RemoveSelected(int index, const std::function<std::string(TListItem&)>& question,
                                    const std::function<int(TListItem&)>& check,
                                    const std::function<void(TListItem&)>& remove) {
  TListViewState& list = List(index);
  if (!list.Selected()) return;
  {
    TBusyCursor busy;
    DialogServices().ProcessMessages();
    int answer = ModalResult::Yes;
    for (TListItem* item : SelectedItems(list)) {
      if (answer != ModalResult::YesToAll) {
        answer = ShowMessageDialog(TMessageType::Confirmation, kConfirmCaption, question(*item), "0",
                                   ButtonYes | ButtonNo | ButtonCancel | ButtonYesToAll, ModalResult::Yes);
        // A check that returns No spares just this row, while Cancel ends the whole run.
        if (answer == ModalResult::Yes && check) answer = check(*item);
      }
      if (answer == ModalResult::Yes || answer == ModalResult::YesToAll) {
        // The callback gets the row itself, so it has to run before the list deletes it.
        remove(*item);
        list.Delete(*item);
      } else if (answer != ModalResult::No) {
        break;
      }
    }
  }
  FocusList(index);
}
