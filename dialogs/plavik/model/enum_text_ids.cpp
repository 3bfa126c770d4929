#include "dialogs/plavik/model/enum_text_ids.h"

namespace PlxPLC {

uint32_t EnumTextId(int32_t enum_type, int32_t value) {
  for (const TEnumTextId* row = EnumTextIds; row->EnumType != 0; ++row) {
    if (row->EnumType == enum_type && row->Value == value) return row->Id;
  }
  return kUnlistedEnumTextId;
}

}  // namespace PlxPLC
