#include "platform/dbi/registry/list_removal.h"

#include <algorithm>

namespace Zantor {

void RemoveListItems(CList& list, const std::vector<void*>& gone) {
  std::vector<CListItem*> kept;
  kept.reserve(static_cast<size_t>(list.Count()));
  for (int32_t i = 0; i < list.Count(); ++i) {
    CListItem* item = list.Get(i);
    if (!std::binary_search(gone.begin(), gone.end(), static_cast<void*>(item))) kept.push_back(item);
  }
  list.Clear();
  list.SetCapacity(static_cast<int32_t>(kept.size()));
  for (CListItem* item : kept) list.Insert(list.Count(), item);
}

}  // namespace Zantor
