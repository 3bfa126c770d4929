#include "setup/logic/new_object_name.h"

#include "setupmodel/resource_list.h"

std::string NewObjectName(const std::string& text, TRessourceList& list) {
  TRessourceListLock lock(list);
  std::string name = text;
  for (int i = 1; list.FindByName(name) != nullptr; ++i) name = text + "(" + std::to_string(i) + ")";
  return name;
}
