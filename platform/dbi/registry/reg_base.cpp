#include "platform/dbi/registry/reg_base.h"

#include "platform/dbi/registry/name_pool.h"
#include "platform/dbi/registry/reg_link.h"
#include "platform/dbi/registry/reg_name.h"
#include "platform/dbi/registry/reg_node.h"
#include "platform/dbi/registry/registry.h"
#include "platform/dbi/registry/registry_error.h"
#include "platform/dbi/registry/var_size_value.h"

namespace Zantor {

TPlxRegBase::TPlxRegBase(TPlxRegNodeType type, const char* name)
    : type_(type), name_(TPlxRegNamePool::Instance().Intern(name)) {}

TPlxRegBase::~TPlxRegBase() {
  TPlxRegNamePool::Instance().Release(name_);
}

void TPlxRegBase::SetName(const char* name) {
  const char* old = name_;
  name_ = TPlxRegNamePool::Instance().Intern(name);
  TPlxRegNamePool::Instance().Release(old);
}

int32_t TPlxRegBase::CheckName(const char* name) {
  return CheckNameResult(name);
}

void TPlxRegBase::ValueAsVariant(TPlxRegVariant& out) const {
  if (IsSlot32Type(type_)) {
    const uint32_t slot = static_cast<const TPlxRegValue32*>(this)->slot;
    out.type = type_;
    out.int64_value = 0;
    switch (type_) {
      case ntBool:
        out.bool_value = static_cast<uint8_t>(slot);
        break;
      case ntInt8:
        out.int8_value = static_cast<int8_t>(slot);
        break;
      case ntInt16:
        out.int16_value = static_cast<int16_t>(slot);
        break;
      default:  // int32 and float: the 32 bits
        out.int32_value = static_cast<int32_t>(slot);
        break;
    }
    return;
  }
  if (IsSlot64Type(type_)) {
    out.type = type_;
    out.int64_value = static_cast<int64_t>(static_cast<const TPlxRegValue64*>(this)->slot);
    return;
  }
  if (const TPlxRegVarSizeData* data = AsVarSize(this)) {
    out.type = type_;
    out.int64_value = 0;
    const bool units = type_ == ntWideString || type_ == ntWords;
    out.buffer.count = static_cast<int32_t>(units ? data->Size() / 2 : data->Size());
    out.buffer.data = data->Data();
    return;
  }
  if (IsLinkType(type_)) {
    const auto* link = static_cast<const TPlxRegLink*>(this);
    out.type = type_;
    out.int64_value = 0;
    out.node = link->Owner()->ResolveLinkByGuid(link);
    return;
  }
  throw EMrvRegistry("TPlxRegBase::ValueAsVariant: Invalid value node type.", kRegistryInvalidType);
}

TPlxRegBase* TPlxRegNewValue(TPlxRegNodeType type, const char* name) {
  if (IsSlot32Type(type)) return new TPlxRegValue32(type, name);
  if (IsSlot64Type(type)) return new TPlxRegValue64(type, name);
  switch (type) {
    case ntString:
      return new TPlxRegVarSizeValue<ntString>(name);
    case ntBytes:
      return new TPlxRegVarSizeValue<ntBytes>(name);
    case ntWideString:
      return new TPlxRegVarSizeValue<ntWideString>(name);
    case ntWords:
      return new TPlxRegVarSizeValue<ntWords>(name);
    default:
      throw EMrvRegistry("TPlxRegDestroyValue: Invalid node type.", kRegistryInvalidType);
  }
}

void TPlxRegDestroyValue(TPlxRegBase* value) {
  if (value->Type() < ntBool || value->Type() > ntWords) {
    throw EMrvRegistry("TPlxRegDestroyValue: Invalid node type.", kRegistryInvalidType);
  }
  if (IsLinkType(value->Type())) static_cast<TPlxRegLink*>(value)->Unfile();
  delete value;
}

}  // namespace Zantor
