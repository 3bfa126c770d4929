#pragma once

#include <cstdint>

#include "framework/base/clist.h"
#include "platform/dbi/registry/node_type.h"
#include "platform/dbi/registry/reg_variant.h"

// The common head of the tree's nodes and values: the modified mark (nodes
// only), the type, a reserved word that stays 0 and the interned name. Every
// item holds one reference to its spelling in the name pool.

namespace Zantor {

class TPlxRegBase : public CListItem {
 public:
  TPlxRegBase(const TPlxRegBase&) = delete;
  TPlxRegBase& operator=(const TPlxRegBase&) = delete;
  ~TPlxRegBase() override;

  const char* ListName() const override { return name_; }
  const char* Name() const { return name_; }
  TPlxRegNodeType Type() const { return type_; }
  bool Modified() const { return mark_ != 0; }

  // 0 valid, 2 too long, 3 invalid character.
  static int32_t CheckName(const char* name);

  // The value as a record; a node or an invalid type raises code 1.
  void ValueAsVariant(TPlxRegVariant& out) const;

 protected:
  // The name must have passed CheckName.
  TPlxRegBase(TPlxRegNodeType type, const char* name);

  // Takes the new spelling from the pool and gives the old one back.
  void SetName(const char* name);
  void SetType(TPlxRegNodeType type) { type_ = type; }

  uint8_t mark_ = 0;
  TPlxRegNodeType type_;
  uint16_t reserved_ = 0;
  const char* name_;

  friend class TPlxRegNode;
};

// Types 2 to 5 and 10 (Slot uint32_t), 6 to 9 and 11 (Slot uint64_t): the
// payload's bits in the low end of the slot.
template <typename Slot>
class TPlxRegValue : public TPlxRegBase {
 public:
  TPlxRegValue(TPlxRegNodeType type, const char* name) : TPlxRegBase(type, name) {}
  Slot slot = 0;
};

using TPlxRegValue32 = TPlxRegValue<uint32_t>;
using TPlxRegValue64 = TPlxRegValue<uint64_t>;

inline bool IsSlot32Type(int type) {
  return (type >= ntBool && type <= ntInt32) || type == ntFloat;
}
inline bool IsSlot64Type(int type) {
  return (type >= ntInt64 && type <= ntDateTime) || type == ntDouble;
}

// Destroys a value (types 2 to 19): releases its name, frees its buffer and
// takes a link out of its registry's link index. Other types raise code 1.
void TPlxRegDestroyValue(TPlxRegBase* value);

// A new empty value of a type from 2 to 19 (links without target and owner).
TPlxRegBase* TPlxRegNewValue(TPlxRegNodeType type, const char* name);

}  // namespace Zantor
