#include "setup/actioneditor/action_type_lookups.h"

#include "setup/actioneditor/action_type_rows.h"
#include "setup/actioneditor/foreign_catalogues.h"
#include "setup/actioneditor/system_action_types.h"

namespace {

// The type's position in the fixed order, -1 for none.
int IndexOfType(int32_t typeId) {
  if (typeId < 0 || typeId > ActionEditorTable::kHighestSystemTypeId) return -1;
  return ActionEditorTable::kIndexOfTypeId[typeId];
}

}  // namespace

const TSystemActionType* FindSystemActionType(int32_t typeId) {
  const int index = IndexOfType(typeId);
  return index < 0 ? nullptr : &ActionEditorTable::kSystemActionTypes[index];
}

const TActionTypeRows* FindActionTypeRows(int32_t typeId) {
  const int index = IndexOfType(typeId);
  return index < 0 ? nullptr : &ActionEditorTable::kActionTypeRows[index];
}

int32_t ActionTypeCategory(int32_t typeId) {
  const TSystemActionType* type = FindSystemActionType(typeId);
  return type != nullptr ? type->EditorCategory : 0;
}

int32_t ActionCategoryOfType(int32_t typeId) {
  if (IForeignActionCatalogue* catalogue = ForeignCatalogues().OfTypeId(typeId)) {
    const int32_t base = catalogue->Base();
    const std::optional<int32_t> classCode = catalogue->ActionClassOf(typeId - base);
    return classCode ? base + *classCode : base;
  }
  const TSystemActionType* type = FindSystemActionType(typeId);
  return type != nullptr ? type->ActionCategory : 1;
}

const char* ActionTypeName(int32_t typeId) {
  if (typeId >= kPlavikActionBase) return "PlavikAction";
  if (typeId >= kMirraneActionBase) return "MrvAction";
  const TSystemActionType* type = FindSystemActionType(typeId);
  return type != nullptr ? type->Name : "-UnknownAction-";
}
