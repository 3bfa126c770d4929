#pragma once

#include <cstdint>
#include <string>

#include "compat/com/com.h"

namespace opc {

// One item's value as the driver data delivers it: a number or a text, with
// its OPC quality.
struct TTaviOPCItemValue {
  int16_t numeric = 1;
  uint16_t quality = 0;
  int32_t number = 0;
  std::u16string text;

  bool operator==(const TTaviOPCItemValue&) const = default;

  // VT_I4 for a number, VT_BSTR for a text.
  VARTYPE CanonicalType() const { return numeric != 0 ? VT_I4 : VT_BSTR; }
  // Fills `target` unless `status` already holds a failure; a requested type
  // other than VT_EMPTY and the canonical one is converted in place. A failed
  // conversion leaves the target empty, sets `status` to OPC_E_BADTYPE and
  // `failed` to 1.
  void ToVariant(HRESULT& status, int32_t& failed, VARTYPE requested, VARIANT* target) const;
};

}  // namespace opc
