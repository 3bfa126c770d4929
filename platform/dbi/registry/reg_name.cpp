#include "platform/dbi/registry/reg_name.h"

#include "platform/dbi/registry/registry_error.h"

namespace Zantor {

namespace {

signed char Folded(char c) {
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return static_cast<signed char>(c);
}

}  // namespace

int CompareNames(const char* a, const char* b) {
  for (;; ++a, ++b) {
    // A text that ends first is a prefix of the other.
    if (*a == '\0' || *b == '\0') return (*a != '\0') - (*b != '\0');
    const signed char x = Folded(*a);
    const signed char y = Folded(*b);
    if (x != y) return x < y ? -1 : 1;
  }
}

int32_t CheckNameResult(const char* name) {
  int32_t count = 0;
  for (const char* p = name; *p != '\0'; ++p) {
    if (++count > kMaxNameLength) return kRegistryNameTooLong;
    const char c = *p;
    if (static_cast<signed char>(c) < 0x20 || c == ',' || c == '/' || c == ';' || c == '\\') {
      return kRegistryInvalidCharacter;
    }
  }
  return 0;
}

void CheckName(const char* name) {
  switch (CheckNameResult(name)) {
    case kRegistryNameTooLong:
      throw EMrvRegistry(kTextNameTooLong, kRegistryNameTooLong);
    case kRegistryInvalidCharacter:
      throw EMrvRegistry(kTextInvalidCharacter, kRegistryInvalidCharacter);
    default:
      break;
  }
}

}  // namespace Zantor
