#include "setupmodel/edit/resource_edit.h"

#include "setupmodel/device_interfaces.h"
#include "setupmodel/phoenix_interface.h"
#include "setupmodel/resource_list.h"
#include "setupmodel/video_resource.h"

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

bool IsGlobalIDFree(TRessourceList& list, int32_t id) {
  TRessourceListLock lock(list);
  return id != 0 && list.FindByGlobalID(id) == nullptr;
}

bool IsNameFree(TRessourceList& list, std::string_view name) {
  TRessourceListLock lock(list);
  return !name.empty() && list.FindByName(name) == nullptr;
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

namespace {

bool Holds(TRessourceList& list, const TRessource* resource) {
  TRessourceListLock lock(list);
  for (int32_t i = list.First(); i >= 0; i = list.Next(i)) {
    if (list.At(i) == resource) return true;
  }
  return false;
}

}  // namespace

TRessourceList* OwnerListOf(TRessource& resource) {
  std::vector<TRessourceList*> lists;
  if (auto* brillax = dynamic_cast<CBrillaxIIIInterface*>(resource.GetOwner())) {
    lists = {&brillax->VideoInputs, &brillax->VideoOutputs, &brillax->InputContacts, &brillax->OutputContacts};
  } else if (auto* tavitel = dynamic_cast<CTaviTelInterface*>(resource.GetOwner())) {
    lists = {&tavitel->Contacts, &tavitel->Illuminators};
  } else if (auto* phoenix = dynamic_cast<CPhoenixInterface*>(resource.GetOwner())) {
    CPhoenixSegmentList& segments = phoenix->Segments();
    CAutoLock<CPhoenixSegmentList> lock(segments);
    segments.ForEach([&lists](CPhoenixSegment* segment) {
      lists.push_back(&segment->Inputs);
      lists.push_back(&segment->Outputs);
    });
  }
  for (TRessourceList* list : lists) {
    if (Holds(*list, &resource)) return list;
  }
  return nullptr;
}

void ResortWithOwner(TRessourceList& global, TRessource& resource, bool byName, bool byGlobalID) {
  if (TRessourceList* local = OwnerListOf(resource)) Resort(*local, byName, byGlobalID, false);
  Resort(global, byName, byGlobalID, false);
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
