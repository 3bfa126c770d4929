/*
 * Carries counted references between a template list and the items of a list frame. FillList adds
 * a reference for each item, and StoreItem passes an item's reference on to the list. ReleaseItem
 * drops the reference of an item that is not stored. List is locked while it is read or written.
 */
#include "setup/actioneditor/match_actions_lv_if.h"

#include "dialogs/common/list_view_state.h"
#include "server/match/match_action_list.h"
#include "setup/actioneditor/action_editor.h"
#include "setup/toolkit/taviset_string.h"

namespace {

CMatchAction* TemplateOf(const TListItem& item) { return static_cast<CMatchAction*>(item.Data); }

}  // namespace

void MatchActions_LvIf::FillList(TListViewState& list) {
  if (!List) return;
  CAutoLock<CMatchActionList> lock(*List);
  List->ForEach([&list](CMatchAction* entry) {
    TListItem& item = list.Add();
    item.Caption = entry->GetName();
    item.Data = entry;
    entry->AddRef();
  });
}

bool MatchActions_LvIf::AddItem(TListItem& item) {
  CMatchAction* made = NewActionTemplate(ShowDelay, true);
  if (!made) return false;
  item.Caption = made->GetName();
  item.Data = made;
  return true;
}

void MatchActions_LvIf::EditItem(TListItem& item) {
  CMatchAction* entry = TemplateOf(item);
  if (!entry) return;
  if (!EditActionTemplate(entry, ShowDelay, true)) return;
  item.Caption = entry->GetName();
  item.Data = entry;
}

void MatchActions_LvIf::ReleaseItem(TListItem& item) {
  if (CMatchAction* entry = TemplateOf(item)) entry->Release();
  item.Data = nullptr;
}

void MatchActions_LvIf::StoreItem(TListItem* item, bool first) {
  if (!List) return;
  CAutoLock<CMatchActionList> lock(*List);
  // The first call empties the list, even with a null item, so storing an empty frame clears it.
  if (first) List->Clear();
  if (!item || !item->Data) return;
  List->Add(TemplateOf(*item));
  // The reference now belongs to the list; clearing Data keeps a later ReleaseItem from releasing
  // it again.
  item->Data = nullptr;
}

std::string MatchActions_LvIf::RemoveQuestion(const TListItem& item) {
  std::string text = TaviSetString(10207);
  const size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, item.Caption);
  return text;
}
