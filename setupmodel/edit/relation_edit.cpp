#include "setupmodel/edit/relation_edit.h"

#include <algorithm>
#include <mutex>

#include "setupmodel/registry.h"
#include "setupmodel/relations.h"

namespace TRelationListEdit {

namespace {
template <class Match>
CSimultaneityRelation* FindIf(CRelationList& list, Match match) {
  std::lock_guard<std::mutex> lock(list.Lock());
  for (CSimultaneityRelation* relation : list.Items())
    if (match(*relation)) return relation;
  return nullptr;
}
}  // namespace

CSimultaneityRelation* FindByGlobalID(CRelationList& list, int32_t id) {
  return FindIf(list, [id](const CSimultaneityRelation& r) { return r.GetGlobalID() == id; });
}

CSimultaneityRelation* FindByName(CRelationList& list, std::string_view name) {
  return FindIf(list, [name](const CSimultaneityRelation& r) { return CompareRegNames(r.GetName(), name) == 0; });
}

int32_t NextGlobalID(CRelationList& list) {
  std::lock_guard<std::mutex> lock(list.Lock());
  int32_t highest = 0;
  for (const CSimultaneityRelation* relation : list.Items()) highest = std::max(highest, relation->GetGlobalID());
  return highest + 1;
}

std::string NewName(CRelationList& list, const std::string& text) {
  std::string name = text;
  for (int i = 2; FindByName(list, name) != nullptr; ++i) name = text + "(" + std::to_string(i) + ")";
  return name;
}

}  // namespace TRelationListEdit
