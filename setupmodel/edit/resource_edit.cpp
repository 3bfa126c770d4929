#include "setupmodel/edit/resource_edit.h"

#include "setupmodel/resource_list.h"

#include <vector>

namespace TRessourceListEdit {

int32_t NextGlobalID(TRessourceList& list) {
  TRessourceListLock lock(list);
  int32_t highest = 0;
  for (int32_t i = list.First(); i >= 0; i = list.Next(i)) {
    if (TRessource* r = list.At(i); r != nullptr && r->GetGlobalID() > highest) highest = r->GetGlobalID();
  }
  return highest + 1;
}

void Resort(TRessourceList& list, bool byName, bool byGlobalID, bool byLocalID) {
  if (!byName && !byGlobalID && !byLocalID) return;
  TRessourceListLock lock(list);
  std::vector<TRessource*> held;
  for (int32_t i = list.First(); i >= 0; i = list.Next(i)) held.push_back(list.At(i));
  // Out of the indexes and back in order; a local list passes each one on to
  // its parent again, so it leaves the parent too.
  for (TRessource* r : held) {
    r->AddRef();
    list.Remove(r);
    if (list.Parent() != nullptr) list.Parent()->Remove(r);
  }
  for (TRessource* r : held) {
    if (!list.Add(r)) r->Release();
  }
}

int32_t StepToFreeGlobalID(TRessourceList& list, int32_t start, int32_t step, int32_t own, int32_t low, int32_t high) {
  if (step == 0) return start;
  TRessourceListLock lock(list);
  int64_t id = static_cast<int64_t>(start) + step;
  while (id >= low && id <= high) {
    const auto candidate = static_cast<int32_t>(id);
    if (candidate == own || list.FindByGlobalID(candidate) == nullptr) return candidate;
    id += step;
  }
  return start;
}

}  // namespace TRessourceListEdit
