#include "setup/devices/list_dialog_support.h"

#include <memory>
#include <utility>

#include "setup/devices/resource_data_dialogs.h"
#include "setup/toolkit/current_setup.h"
#include "setup/toolkit/form_building.h"
#include "setup/toolkit/message_dialogs.h"
#include "setup/toolkit/taviset_string.h"
#include "setupmodel/client_setup.h"
#include "setupmodel/resource.h"

namespace {
// The message dialog's own caption of a confirmation.
constexpr const char* kConfirmCaption = "Confirm";
}  // namespace

void AddClientFields(TFormState& f, const char* nameEdit, const char* descriptionEdit) {
  for (const auto& [edit, caption] : {std::pair{nameEdit, "Client name:"}, std::pair{descriptionEdit, "Description:"}}) {
    AddCaptioned<TLabelState>(f, (std::string(edit) + "_Label").c_str(), "", caption).FocusControl = edit;
    auto& field = f.Add<TEditState>(edit);
    field.ReadOnly = true;
    field.TabStop = false;
    field.Colour = TColour::ButtonFace;
  }
}

void AddGeneralGroup(TFormState& f, const TGeneralGroupNames& names) {
  AddCaptioned<TGroupBoxState>(f, names.Group, "", names.Caption);
  const std::string nameLabel = std::string(names.NameEdit) + "_Label";
  AddCaptioned<TLabelState>(f, nameLabel.c_str(), names.Group, "Name:").FocusControl = names.NameEdit;
  auto& name = f.Add<TEditState>(names.NameEdit, names.Group);
  name.ReadOnly = true;
  name.TabStop = false;
  const std::string descriptionLabel = std::string(names.DescriptionEdit) + "_Label";
  AddCaptioned<TLabelState>(f, descriptionLabel.c_str(), names.Group, "Description:").FocusControl =
      names.DescriptionEdit;
  f.Add<TEditState>(names.DescriptionEdit, names.Group);
  AddCaptioned<TCheckBoxState>(f, names.EnabledBox, names.Group, "Active");
}

void AddInterfaceHeader(TFormState& f, const std::string& prefix, const char* groupCaption) {
  const std::string clientName = prefix + "E_ClientName";
  const std::string clientDescription = prefix + "E_ClientDescription";
  AddClientFields(f, clientName.c_str(), clientDescription.c_str());
  const std::string name = prefix + "E_Name";
  const std::string description = prefix + "E_Description";
  const std::string enabled = prefix + "CB_Enabled";
  AddGeneralGroup(f, {"TC_GB_GeneralParameters", groupCaption, name.c_str(), description.c_str(), enabled.c_str()});
}

void ShowInterfaceHeader(TFormState& f, const std::string& prefix, const CKC0_SO_Interface& iface) {
  const CKC0_SO_Client* client = CurrentIOClient();
  if (!client) client = iface.GetClient();
  f.Get<TEditState>(prefix + "E_ClientName").Text = client ? client->GetName() : std::string();
  f.Get<TEditState>(prefix + "E_ClientDescription").Text = client ? client->GetDescription() : std::string();
  f.Get<TEditState>(prefix + "E_Name").Text = iface.GetName();
  f.Get<TEditState>(prefix + "E_Description").Text = iface.GetDescription();
  f.Get<TCheckBoxState>(prefix + "CB_Enabled").SetChecked(iface.IsEnabled());
}

void ShowResourceColumns(TListItem& item, TRessource& resource) {
  item.Caption = std::to_string(resource.GetLocalID());
  item.SubItems = {std::to_string(resource.GetGlobalID()), resource.GetName(), resource.GetDescription()};
  item.Data = &resource;
  ShowItemEnabled(item, resource.IsEnabled());
}

void ShowInputContact(TListItem& item, TInputContact& contact) {
  static constexpr uint32_t kTypes[] = {DeviceText::OperationTrigger, DeviceText::OperationNormallyClosed,
                                        DeviceText::OperationNormallyOpen, DeviceText::OperationSabotage};
  ShowResourceColumns(item, contact);
  const int type = contact.GetOperationType();
  item.SubItems.push_back(type >= 0 && type < 4 ? TaviSetString(kTypes[type]) : std::string());
  item.SubItems.push_back(FlagText(contact.GetReactionRescann()));
  item.SubItems.push_back(FlagText(contact.GetReactionSetup()));
}

void ShowOutputContact(TListItem& item, TOutputContact& contact) { ShowResourceColumns(item, contact); }

void ShowItemEnabled(TListItem& item, bool enabled) {
  item.Checked = enabled;
  item.StateIndex = enabled ? 0 : -1;
}

TListItem* FocusedItem(const TListViewState& list) {
  for (int i = 0; i < list.Count(); ++i) {
    if (list.Item(i).Focused) return const_cast<TListItem*>(&list.Item(i));
  }
  return nullptr;
}

std::vector<TListItem*> SelectedItems(const TListViewState& list) {
  std::vector<TListItem*> items;
  for (TListItem* item = list.Selected(); item; item = list.NextSelected(item)) items.push_back(item);
  return items;
}

void SelectFocused(TListViewState& list) {
  if (TListItem* focused = FocusedItem(list)) focused->Selected = true;
}

void FocusListOnFocusedItem(TFormState& form, const std::string& list) {
  auto& rows = form.Get<TListViewState>(list);
  if (TListItem* focused = FocusedItem(rows)) {
    focused->Selected = true;
    rows.MakeVisible(focused);
  }
  form.ActiveControl = list;
}

void BindListEvents(TFormPresenter& form, const std::string& list, TListCommands commands) {
  auto shared = std::make_shared<TListCommands>(std::move(commands));
  auto run = [shared](std::function<void()> TListCommands::*command) {
    if (const auto& call = (*shared).*command) call();
  };
  TFormPresenter* f = &form;
  auto selected = [f, list] { return f->Form().Get<TListViewState>(list).Selected() != nullptr; };
  form.On(list, TEventKind::Click, [f, list](TFormEvent&) { SelectFocused(f->Form().Get<TListViewState>(list)); });
  form.On(list, TEventKind::DoubleClick, [run, selected](TFormEvent&) {
    run(selected() ? &TListCommands::Edit : &TListCommands::Add);
  });
  form.On(list, TEventKind::KeyDown, [run](TFormEvent& e) {
    switch (e.Key) {
      case VirtualKey::Insert: run(&TListCommands::Add); break;
      case VirtualKey::Delete: run(&TListCommands::Remove); break;
      case VirtualKey::Return: break;
      default: return;
    }
    e.Key = 0;
  });
  form.On(list, TEventKind::KeyPress, [run, selected](TFormEvent& e) {
    if (e.Key != KeyChar::Return) return;
    e.Key = 0;
    if (selected()) run(&TListCommands::Edit);
  });
  form.On(list, TEventKind::SelectItem, [run](TFormEvent&) { run(&TListCommands::SelectionChanged); });
  form.On(list, TEventKind::Enter, [run](TFormEvent&) { run(&TListCommands::Entered); });
}

TResourcePages::TResourcePages(TFormPresenter& form, std::string pageControl, std::string firstFocus)
    : m_form(form), m_pageControl(std::move(pageControl)), m_firstFocus(std::move(firstFocus)) {}

void TResourcePages::AddPage(TResourcePage page) {
  m_pages.push_back(std::move(page));
  const TResourcePage& added = m_pages.back();
  auto update = [this] { UpdateButtons(); };
  BindListEvents(m_form, added.List, {added.Add, added.Edit, added.Remove, update, update});
}

void TResourcePages::BindPageChange() {
  m_form.On(m_pageControl, TEventKind::Change, [this](TFormEvent&) { PageChange(); });
}

void TResourcePages::BindPopup(const std::string& menu, const std::string& edit, const std::string& remove,
                               const std::string& activate, const std::string& deactivate, int page) {
  auto target = [this, page] { return page >= 0 ? page : ActivePage(); };
  m_form.On(menu, TEventKind::Popup, [this, target, edit, remove, activate, deactivate](TFormEvent&) {
    const int index = target();
    bool any = false;
    if (index >= 0) {
      SelectFocused(List(index));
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
      static_cast<TRessource*>(item->Data)->SetEnabled(enabled);
    }
    ShowItemEnabled(*item, enabled);
  }
  m_form.Form().ActiveControl = page.List;
  SelectFocused(List(index));
  UpdateButtons();
}

void TResourcePages::FocusList(int index) {
  FocusListOnFocusedItem(m_form.Form(), Page(index).List);
  UpdateButtons();
}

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
        if (answer == ModalResult::Yes && check) answer = check(*item);
      }
      if (answer == ModalResult::Yes || answer == ModalResult::YesToAll) {
        remove(*item);
        list.Delete(*item);
      } else if (answer != ModalResult::No) {
        break;
      }
    }
  }
  FocusList(index);
}
