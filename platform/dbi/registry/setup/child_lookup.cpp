// Children found by their order number or a text value; link removal.
#include <string>
#include <vector>

#include "framework/base/text_equal.h"
#include "platform/dbi/registry/setup/common_registry.h"

using Zantor::TPlxRegNode;

TPlxRegNode* CPlxCommonRegistry::FindNodeByOrder(int64_t number, const char* path) {
  const auto guard = LockSetup();
  return FindSubNodeByOrder(number, GetNode(path));
}

TPlxRegNode* CPlxCommonRegistry::FindSubNodeByOrder(int64_t number, const TPlxRegNode* list) {
  const auto guard = LockSetup();
  if (list == nullptr) return nullptr;
  for (int32_t i = 0; i < list->SubNodeCount(); ++i) {
    TPlxRegNode* child = list->SubNode(i);
    if (child->FindValue("Order") != nullptr && child->ReadInt64("Order") == number) return child;
  }
  return nullptr;
}

TPlxRegNode* CPlxCommonRegistry::FindSubNodeByText(const char16_t* text, const char* path,
                                                      const char* value_name) {
  const auto guard = LockSetup();
  const TPlxRegNode* list = GetNode(path);
  if (list == nullptr) return nullptr;
  const std::u16string_view wanted = text != nullptr ? std::u16string_view(text) : std::u16string_view();
  for (int32_t i = 0; i < list->SubNodeCount(); ++i) {
    TPlxRegNode* child = list->SubNode(i);
    if (child->FindValue(value_name) == nullptr) continue;
    if (Zantor::Text::EqualW(child->ReadWideStringValue(value_name), wanted)) return child;
  }
  return nullptr;
}

int32_t CPlxCommonRegistry::RemoveLinksTo(TPlxRegNode* target, TPlxRegNode* holder) {
  const auto guard = LockSetup();
  if (target == nullptr || holder == nullptr || holder == target) return 0;
  std::vector<std::string> names;
  for (int32_t i = 0; i < holder->ValueCount(); ++i) {
    const Zantor::TPlxRegBase* value = holder->Value(i);
    if (!Zantor::IsLinkType(value->Type())) continue;
    if (holder->ResolveLinkByGuid(static_cast<const Zantor::TPlxRegLink*>(value)) == target) {
      names.emplace_back(value->Name());
    }
  }
  for (const std::string& name : names) holder->DeleteValue(name.c_str());
  return static_cast<int32_t>(names.size());
}
