// Look-ups on the setup's event relation list that its dialogs need.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class CRelationList;
class CSimultaneityRelation;

namespace TRelationListEdit {
CSimultaneityRelation* FindByGlobalID(CRelationList& list, int32_t id);
// Names compared without regard to case.
CSimultaneityRelation* FindByName(CRelationList& list, std::string_view name);
// The highest global id plus one; 1 for an empty list.
int32_t NextGlobalID(CRelationList& list);
// text when no relation is named so, else the first free of text + "(2)",
// text + "(3)", ...
std::string NewName(CRelationList& list, const std::string& text);
}  // namespace TRelationListEdit
