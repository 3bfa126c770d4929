#include "setupmodel/edit/resource_edit.h"

#include "setupmodel/resource_list.h"

namespace TRessourceListEdit {

int32_t NextGlobalID(TRessourceList& list) {
  TRessourceListLock lock(list);
  int32_t highest = 0;
  for (int32_t i = list.First(); i >= 0; i = list.Next(i)) {
    if (TRessource* r = list.At(i); r != nullptr && r->GetGlobalID() > highest) highest = r->GetGlobalID();
  }
  return highest + 1;
}

}  // namespace TRessourceListEdit
