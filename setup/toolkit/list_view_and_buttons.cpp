#include "setup/toolkit/list_view_and_buttons.h"

#include <cctype>
#include <vector>

#include "dialogs/common/form_types.h"
#include "setup/toolkit/message_dialogs.h"

namespace {

template <class T>
T* Named(TFormState& form, std::string_view name) {
  return name.empty() ? nullptr : &form.Get<T>(name);
}

// Case-insensitive comparison of ASCII letters, as the captions were compared.
int CompareText(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const int ca = std::toupper(static_cast<unsigned char>(a[i]));
    const int cb = std::toupper(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca - cb;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// One update of the list for the lifetime of the object.
class TListUpdate {
 public:
  explicit TListUpdate(TListViewState& list) : m_list(list) { m_list.BeginUpdate(); }
  ~TListUpdate() { m_list.EndUpdate(); }
  TListUpdate(const TListUpdate&) = delete;
  TListUpdate& operator=(const TListUpdate&) = delete;

 private:
  TListViewState& m_list;
};

}  // namespace

CQX_ListViewAndButtons::CQX_ListViewAndButtons(TFormPresenter& form, std::string_view listView, bool multiSelectEdit,
                                               bool mayRemoveLast, std::string_view addButton,
                                               std::string_view editButton, std::string_view removeButton,
                                               std::string_view selectionAction,
                                               std::string_view secondSelectionAction)
    : Form(form),
      ListView(&form.Form().Get<TListViewState>(listView)),
      MultiSelectEdit(multiSelectEdit),
      MayRemoveLast(mayRemoveLast),
      AddButton(Named<TButtonState>(form.Form(), addButton)),
      EditButton(Named<TButtonState>(form.Form(), editButton)),
      RemoveButton(Named<TButtonState>(form.Form(), removeButton)),
      SelectionAction(Named<TActionState>(form.Form(), selectionAction)),
      SecondSelectionAction(Named<TActionState>(form.Form(), secondSelectionAction)) {}

void CQX_ListViewAndButtons::UpdateButtons(bool enable) {
  if (!enable) {
    EnableButton(AddButton, false);
    EnableButton(EditButton, false);
    EnableButton(RemoveButton, false);
    if (SelectionAction) SelectionAction->Enabled = false;
    if (SecondSelectionAction) SecondSelectionAction->Enabled = false;
    return;
  }
  const TListItem* selected = ListView->Selected();
  const int count = ListView->Count();
  const int selectedCount = ListView->SelCount();
  const bool hasSelection = count > 0 && selected;
  const bool mayEdit = selected && (MultiSelectEdit ? selectedCount > 0 : selectedCount == 1);
  const bool mayRemove = selected && count >= (MayRemoveLast ? 1 : 2);
  EnableButton(AddButton, true);
  EnableButton(EditButton, mayEdit);
  EnableButton(RemoveButton, mayRemove);
  if (SelectionAction) SelectionAction->Enabled = hasSelection;
  if (SecondSelectionAction) SecondSelectionAction->Enabled = hasSelection;
}

std::string CQX_ListViewAndButtons::GetItemText(const TListItem& item) { return item.Caption; }

void CQX_ListViewAndButtons::Sort() {
  ListView->AlphaSort();
  ListView->MakeVisible(ListView->Selected());
}

int CQX_ListViewAndButtons::CompareItems(const TListItem* item1, const TListItem* item2, int) {
  if (!item1 || !item2) return 0;
  return CompareText(item1->Caption, item2->Caption);
}

int CQX_ListViewAndButtons::CompareTextsNoCase(const std::string& a, const std::string& b) { return CompareText(a, b); }

bool CQX_ListViewAndButtons::TestValue(int value) { return value == 0; }

void CQX_ListViewAndButtons::SetEnabled(bool enable) {
  ListView->Enabled = enable;
  UpdateButtons(enable);
}

bool CQX_ListViewAndButtons::IsEnabled() const { return ListView->Enabled; }

void CQX_ListViewAndButtons::EnableButton(TButtonState* button, bool enable) {
  if (!button) return;
  button->Enabled = false;
  if (!ListView->Enabled) return;
  button->Enabled = enable;
  if (auto* action = Form.Form().Find<TActionState>(button->Action)) action->Enabled = enable;
}

void CQX_ListViewAndButtons::ForEachSelected(const TItemCallback& callback, TFormPresenter* form, bool onlyWithData) {
  if (!callback) return;
  const int count = ListView->SelCount();
  TListItem* item = ListView->Selected();
  for (int i = 0; item && i < count; ++i) {
    // The callback may delete the item: then the walk goes on from the one after it.
    TListItem* next = ListView->NextSelected(item);
    if (!onlyWithData || item->Data) callback(form, *item);
    if (ListView->IndexOf(item) >= 0) next = ListView->NextSelected(item);
    else if (next && ListView->IndexOf(next) < 0) break;
    item = next;
  }
}

TListItem* CQX_ListViewAndButtons::FindSelected(const TItemPredicate& predicate, void* userData, bool onlyWithData) {
  if (!predicate) return nullptr;
  const int count = ListView->SelCount();
  TListItem* item = ListView->Selected();
  for (int i = 0; item && i < count; ++i, item = ListView->NextSelected(item))
    if ((!onlyWithData || item->Data) && predicate(userData, *item)) return item;
  return nullptr;
}

void CQX_ListViewAndButtons::Remove(const TRemoveCallback& callback, TFormPresenter* form, TListItem& item) {
  if (!callback || callback(form, item)) ListView->Delete(item);
}

bool CQX_ListViewAndButtons::RemoveSelected(const TRemoveCallback& callback, TFormPresenter* form) {
  if (!ListView) return false;
  const int selected = ListView->SelCount();
  TListItem* item = ListView->Selected();
  if (!item || selected == 0) return false;
  int confirmed = 0;
  for (int visited = 0; item && visited < selected; ++visited) {
    TListItem* next = ListView->NextSelected(item);
    switch (ConfirmRemove(GetItemText(*item), selected - confirmed > 1)) {
      case ModalResult::Yes:
        ++confirmed;
        Remove(callback, form, *item);
        break;
      case ModalResult::No: break;
      case ModalResult::YesToAll: {
        TListUpdate update(*ListView);
        std::vector<TListItem*> rest;
        for (TListItem* i = item; i && visited + static_cast<int>(rest.size()) < selected; i = ListView->NextSelected(i))
          rest.push_back(i);
        for (TListItem* i : rest) {
          ++confirmed;
          Remove(callback, form, *i);
        }
        return true;
      }
      default: return confirmed > 0;  // Cancel or No to all
    }
    item = next;
  }
  return confirmed > 0;
}

void CQX_ListViewAndButtons::ColumnClick(int column) {
  SortColumn = column >= 0 && column < ColumnCapacity ? column : 0;
  DescendingColumns.Toggle(SortColumn);
  Sort();
}

int CQX_ListViewAndButtons::CompareForColumn(const TListItem& item1, const TListItem& item2) {
  const int result = CompareItems(&item1, &item2, SortColumn);
  return DescendingColumns.Test(SortColumn) ? -result : result;
}

void CQX_ListViewAndButtons::BindColumnSort() {
  ListView->Compare = [this](const TListItem& a, const TListItem& b) { return CompareForColumn(a, b); };
  Form.On(ListView->Name, TEventKind::ColumnClick, [this](TFormEvent& e) { ColumnClick(e.Index); });
}
