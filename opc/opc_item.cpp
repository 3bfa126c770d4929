#include "opc/opc_item.h"

#include "opc/opc_driver_data.h"
#include "opc/opc_helpers.h"
#include "opc/opc_interfaces.h"

namespace opc {

void TTaviOPCItemValue::ToVariant(HRESULT& status, int32_t& failed, VARTYPE requested, VARIANT* target) const {
  VariantInit(target);
  if (status != S_OK) return;
  if (numeric != 0) {
    target->vt = VT_I4;
    target->lVal = number;
  } else {
    target->bstrVal = SysAllocStringLen(text.data(), static_cast<uint32_t>(text.size()));
    if (target->bstrVal != nullptr) target->vt = VT_BSTR;
  }
  if (requested == VT_EMPTY || requested == CanonicalType()) return;
  if (Failed(VariantChangeType(target, target, 0, requested)) || target->vt != requested) {
    VariantClear(target);
    status = OPC_E_BADTYPE;
    failed = 1;
  }
}

void TTaviOPCPropertyQuery::AvailableIDs(const TTaviOPCElementDescriptor* descriptor, uint32_t resource_number,
                                         std::vector<uint32_t>& ids) {
  ids = {1, 2, 3, 4, 5, 6, 7, 8, 101};
  if (descriptor->close_label != nullptr) ids.push_back(106);
  if (descriptor->open_label != nullptr) ids.push_back(107);
  if (resource_number != 0) ids.push_back(10000);
}

namespace {

void SetText(VARIANT* target, const char16_t* text) {
  target->bstrVal = SysAllocString(text != nullptr ? text : u"");
  if (target->bstrVal != nullptr) target->vt = VT_BSTR;
}

}  // namespace

bool TTaviOPCPropertyQuery::Get(uint32_t id, VARIANT* target) {
  const char16_t* description;
  VARTYPE type;
  switch (id) {
    case 1: description = u"Item Canonical Data Type"; type = VT_I2; break;
    case 2: description = u"Item Value"; type = descriptor_->data_type == VT_BSTR ? VT_BSTR : VT_I4; break;
    case 3: description = u"Item Quality"; type = VT_I2; break;
    case 4: description = u"Item Timestamp"; type = VT_DATE; break;
    case 5: description = u"Item Access Rights"; type = VT_I4; break;
    case 6: description = u"Server Scan Rate"; type = VT_R8; break;
    case 7: description = u"Item EU Type"; type = VT_I4; break;
    case 8: description = u"Item EU Info"; type = VT_ARRAY | VT_BSTR; break;
    case 101: description = u"Item Description"; type = VT_BSTR; break;
    case 106:
      if (descriptor_->close_label == nullptr) return false;
      description = u"Contact Close Label";
      type = VT_BSTR;
      break;
    case 107:
      if (descriptor_->open_label == nullptr) return false;
      description = u"Contact Open Label";
      type = VT_BSTR;
      break;
    case 10000:
      if (item_.key.ResourceNumber == 0) return false;
      description = u"Global No.";
      type = VT_I4;
      break;
    default: return false;
  }
  description_ = description;
  data_type_ = type;
  if (target == nullptr) return true;
  VariantInit(target);
  switch (id) {
    case 1: target->vt = VT_I2; target->iVal = static_cast<int16_t>(descriptor_->data_type); break;
    case 2:
      if (type == VT_BSTR) {
        SetText(target, item_.value.text.c_str());
      } else {
        target->vt = VT_I4;
        target->lVal = item_.value.number;
      }
      break;
    case 3: target->vt = VT_I2; target->iVal = static_cast<int16_t>(item_.value.quality); break;
    case 4: target->vt = VT_DATE; target->date = OPCNowAsDate(); break;
    case 5: target->vt = VT_I4; target->lVal = static_cast<int32_t>(descriptor_->access_rights); break;
    case 6: target->vt = VT_R8; target->dblVal = 1.0; break;
    case 7: target->vt = VT_I4; target->lVal = data_.GetEUType(descriptor_->code); break;
    case 8: data_.GetEUInfo(descriptor_->code, target); break;
    case 101: SetText(target, descriptor_->description != nullptr ? descriptor_->description : item_.value.text.c_str()); break;
    case 106: SetText(target, descriptor_->close_label); break;
    case 107: SetText(target, descriptor_->open_label); break;
    case 10000: target->vt = VT_I4; target->lVal = static_cast<int32_t>(item_.key.ResourceNumber); break;
  }
  return true;
}

}  // namespace opc
