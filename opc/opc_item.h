#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "compat/com/com.h"
#include "framework/base/date_time.h"
#include "opc/include/taviopc.h"
#include "opc/opc_browse.h"
#include "opc/opc_item_value.h"

// An item as a client names it, resolved to a driver value, and the
// properties every item offers.

namespace opc {

class TTaviOPCDriverData;

struct TTaviOPCItem {
  TTaviOPCItem() = default;
  TTaviOPCItem(const std::u16string& id, int32_t active_flag, VARTYPE requested, uint32_t client)
      : item_id(id), active(active_flag), client_handle(client), requested_type(requested) {}

  bool Resolved() const { return key.ResourceNumber != 0 || key.Code != 0; }

  std::u16string item_id;
  int32_t active = 0;
  uint32_t client_handle = 0;
  VARTYPE requested_type = VT_EMPTY;
  uint32_t server_handle = 0;
  uint32_t access_rights = 0;
  TTaviOPCServerMatchMask key{0, 0};
  TTaviOPCItemValue value;
  Zantor::TZantorDateTime value_time{};
  Zantor::TZantorDateTime report_time{};
};

// One item of a read or a data change report.
struct TTaviOPCItemReadRequest {
  uint32_t server_handle = 0;
  uint32_t client_handle = 0;
  HRESULT result = S_OK;
  VARTYPE requested_type = VT_EMPTY;
  TTaviOPCItemValue value;

  // The value in the requested type; the item's error (OPC_E_BADTYPE when the
  // conversion failed), with an empty target for a failed item.
  HRESULT ToVariant(VARIANT* target) const {
    HRESULT error = result;
    int32_t failed = 0;
    value.ToVariant(error, failed, requested_type, target);
    return error;
  }
};
using TTaviOPCItemReadRequestList = std::vector<TTaviOPCItemReadRequest>;

// One item of a write.
struct TTaviOPCItemWriteRequest {
  TTaviOPCServerMatchMask key{0, 0};
  uint32_t server_handle = 0;
  uint32_t client_handle = 0;
  HRESULT result = S_OK;
  VARTYPE canonical_type = VT_EMPTY;
};
using TTaviOPCItemWriteRequestList = std::vector<TTaviOPCItemWriteRequest>;

// The properties of one looked-up item of one element kind.
class TTaviOPCPropertyQuery {
 public:
  TTaviOPCPropertyQuery(const TTaviOPCElementDescriptor* descriptor, const TTaviOPCItem& item,
                        const TTaviOPCDriverData& data)
      : descriptor_(descriptor), item_(item), data_(data) {}

  // The ids the item has, in table order (the list is emptied first).
  static void AvailableIDs(const TTaviOPCElementDescriptor* descriptor, uint32_t resource_number,
                           std::vector<uint32_t>& ids);
  // Sets description and data type, and the value when `target` is given;
  // false, with nothing set, for an id the item does not have.
  bool Get(uint32_t id, VARIANT* target);

  const char16_t* Description() const { return description_; }
  VARTYPE DataType() const { return data_type_; }

 private:
  const TTaviOPCElementDescriptor* descriptor_;
  const TTaviOPCItem& item_;
  const TTaviOPCDriverData& data_;
  const char16_t* description_ = u"";
  VARTYPE data_type_ = 0;
};

}  // namespace opc
