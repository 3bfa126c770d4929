#include "actiondb/action_type_info.h"

#include "messages/action_registry.h"

using namespace TaviAPI_Namespace;

int32_t ActionCategoryOfType(int16_t type_id) {
  if (type_id >= PLAVIK_ACTION_TYPE_BASE) return PLAVIK_ACTION_TYPE_BASE;
  if (type_id >= MRV_ACTION_TYPE_BASE) return MRV_ACTION_TYPE_BASE;
  const TActionTypeInfo* info = FindActionType(type_id);
  return info != nullptr ? info->Category : 0;
}

const char* ActionNameOfType(int16_t type_id) {
  if (type_id >= PLAVIK_ACTION_TYPE_BASE) return "PlavikAction";
  if (type_id >= MRV_ACTION_TYPE_BASE) return "MrvAction";
  const TActionTypeInfo* info = FindActionType(type_id);
  if (info == nullptr || info->Name == nullptr) return "-UnknownAction-";
  return info->Name[0] == '@' ? info->Name + 1 : info->Name;
}
