#include "setup/devices/list_dialog_support.h"

#include <memory>
#include <string>
#include <utility>

#include "setup/shell/toolkit/form_building.h"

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

TListItem* FocusedItem(TListViewState& list) {
  for (int i = 0; i < list.Count(); ++i)
    if (list.Item(i).Focused) return &list.Item(i);
  return nullptr;
}

void SelectFocused(TListViewState& list) {
  if (TListItem* focused = FocusedItem(list)) focused->Selected = true;
}

void FocusListOnFocusedItem(TFormState& form, const char* list) {
  auto& rows = form.Get<TListViewState>(list);
  if (TListItem* focused = FocusedItem(rows)) {
    focused->Selected = true;
    rows.MakeVisible(focused);
  }
  form.ActiveControl = list;
}

void BindListEvents(TFormPresenter& form, const char* list, TListCommands commands) {
  auto shared = std::make_shared<TListCommands>(std::move(commands));
  TFormPresenter* f = &form;
  const std::string name = list;
  auto rows = [f, name]() -> TListViewState& { return f->Form().Get<TListViewState>(name); };
  form.On(name, TEventKind::Click, [rows](TFormEvent&) { SelectFocused(rows()); });
  form.On(name, TEventKind::DoubleClick, [rows, shared](TFormEvent&) {
    if (rows().Selected()) {
      shared->Edit();
    } else {
      shared->Add();
    }
  });
  form.On(name, TEventKind::KeyDown, [shared](TFormEvent& e) {
    switch (e.Key) {
      case VirtualKey::Insert: shared->Add(); break;
      case VirtualKey::Delete: shared->Remove(); break;
      case VirtualKey::Return: break;
      default: return;
    }
    e.Key = 0;
  });
  form.On(name, TEventKind::KeyPress, [rows, shared](TFormEvent& e) {
    if (e.Key != KeyChar::Return) return;
    e.Key = 0;
    if (rows().Selected()) shared->Edit();
  });
  form.On(name, TEventKind::SelectItem, [shared](TFormEvent&) { shared->SelectionChanged(); });
}
