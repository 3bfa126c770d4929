// MatchActions_LvIf: the adapter of an ordered list frame over a template list
// of the owner's data. Each item holds one counted reference to its template;
// entries are made and changed in the action editor.
#pragma once

#include <string>

#include "setup/shared/list_view0_interface.h"

class CMatchActionList;

class MatchActions_LvIf : public TaviListView0_Interface {
 public:
  // list: filled from and stored into (none: an empty list that stores nothing); not owned.
  MatchActions_LvIf(CMatchActionList* list, bool showDelay) : List(list), ShowDelay(showDelay) {}

  void FillList(TListViewState& list) override;
  bool AddItem(TListItem& item) override;
  void EditItem(TListItem& item) override;
  void ReleaseItem(TListItem& item) override;
  void StoreItem(TListItem* item, bool first) override;
  std::string RemoveQuestion(const TListItem& item) override;

  CMatchActionList* List;
  // The editor shows the delay (lists of actions that are executed).
  bool ShowDelay;
};
