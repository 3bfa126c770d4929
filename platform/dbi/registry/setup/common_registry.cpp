// The setup object itself: the tree and its lock.
#include "platform/dbi/registry/setup/common_registry.h"

CPlxCommonRegistry::CPlxCommonRegistry() = default;

CPlxCommonRegistry::CPlxCommonRegistry(const Zantor::Guid* root_guid) : Zantor::TPlxRegistry(root_guid) {}

CPlxCommonRegistry::~CPlxCommonRegistry() = default;

bool IsValidWideText(const char16_t* text) {
  if (text == nullptr) return false;
  constexpr size_t kMaxCharacters = 256;
  size_t length = 0;
  while (length <= kMaxCharacters && text[length] != u'\0') ++length;
  return length >= 1 && length <= kMaxCharacters;
}
