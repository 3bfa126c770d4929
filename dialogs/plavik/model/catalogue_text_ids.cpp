#include "dialogs/plavik/model/catalogue_text_ids.h"

namespace PlxPLC {

namespace {

constexpr int64_t kClassFirst = 31400;
constexpr int64_t kGenericParameterFirst = 31502;
constexpr int64_t kActionFirst = 32000;
constexpr int64_t kActionBlockSize = 20;
constexpr int64_t kEventFieldFirst = 30010;

// Codes come from the action library, which action extension files extend:
// the arithmetic is 64-bit, and an id whose pair leaves 32 bits is no text.
uint32_t Id(int64_t id) { return id >= 0 && id < kNoCatalogueTextId ? static_cast<uint32_t>(id) : kNoCatalogueTextId; }

}  // namespace

int64_t ActionTextBlock(int32_t action_code) {
  return action_code > 1000 ? int64_t{action_code} - 1000 : int64_t{action_code};
}

uint32_t ActionClassTextId(int32_t class_code) { return Id(kClassFirst + 2 * int64_t{class_code}); }

uint32_t ActionTextId(int32_t action_code) {
  return Id(kActionFirst + kActionBlockSize * ActionTextBlock(action_code));
}

uint32_t ParameterTextId(int32_t action_code, uint32_t position) {
  if (action_code == 0) return Id(kGenericParameterFirst + 2 * int64_t{position});
  return Id(kActionFirst + kActionBlockSize * ActionTextBlock(action_code) + 2 + 2 * int64_t{position});
}

uint32_t EventFieldTextId(uint32_t position) { return Id(kEventFieldFirst + 2 * int64_t{position}); }

}  // namespace PlxPLC
