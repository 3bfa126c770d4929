// Editing operations on resource lists.
#pragma once

#include <cstdint>
#include <string_view>

class TRessource;
class TRessourceList;

namespace TRessourceListEdit {
// The highest global id of the list plus one; 1 for an empty list.
int32_t NextGlobalID(TRessourceList& list);
// Whether a new resource may take the id (not 0, not in the list) or the name
// (not empty, not in the list without regard to case).
bool IsGlobalIDFree(TRessourceList& list, int32_t id);
bool IsNameFree(TRessourceList& list, std::string_view name);
// Sorts the flagged indexes of the list again after the names, global ids or
// local ids of its resources changed in place, then those of its parent list.
// The resources must be free of clashes (the dialogs check that first).
void Resort(TRessourceList& list, bool byName, bool byGlobalID, bool byLocalID);
// The list of the resource's owning interface that holds it (a Brillax III's
// own lists, a Phoenix segment's, a TaviTel's contacts and illuminators), or none.
TRessourceList* OwnerListOf(TRessource& resource);
// Resort of the owner's list that holds the resource (which passes its
// resources to the global list again), then of the global list.
void ResortWithOwner(TRessourceList& global, TRessource& resource, bool byName, bool byGlobalID);
// From start, steps by step (not 0) until an id that no resource of the list
// has, or that equals own, staying within low..high; start itself when the
// end of the range comes first.
int32_t StepToFreeGlobalID(TRessourceList& list, int32_t start, int32_t step, int32_t own, int32_t low, int32_t high);
}  // namespace TRessourceListEdit
