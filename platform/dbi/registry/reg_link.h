#pragma once

#include <cstdint>

#include "framework/base/guid.h"
#include "platform/dbi/registry/reg_base.h"

// Link values (types 14 to 17): the owner node and the GUID of the node linked
// to. A link with a target other than NullLinkGuid is filed in its registry's
// link index, sorted by target GUID.

namespace Zantor {

class TPlxRegNode;

// {B56E6043-7804-427D-B1B6-BFCB869962C1}: no target.
inline constexpr Guid NullLinkGuid{0xB56E6043, 0x7804, 0x427D, {0xB1, 0xB6, 0xBF, 0xCB, 0x86, 0x99, 0x62, 0xC1}};

enum TPlxLinkIntegrity : int32_t {
  pliStrictIntegrity = 0,  // the deletion of the target is refused
  pliSetLinkNull = 1,      // the link loses its target
  pliDeleteLink = 2,       // the link is deleted
  pliDeleteNode = 3,       // the node holding the link is deleted too
};

class TPlxRegLink : public TPlxRegBase {
 public:
  // Not filed; the caller files a link with a target.
  TPlxRegLink(TPlxRegNodeType type, const char* name, TPlxRegNode* owner, const Guid& target)
      : TPlxRegBase(type, name), owner_(owner), target_(target) {}

  TPlxRegNode* Owner() const { return owner_; }
  const Guid& Target() const { return target_; }
  bool HasTarget() const { return !(target_ == NullLinkGuid); }
  TPlxLinkIntegrity Integrity() const { return static_cast<TPlxLinkIntegrity>(type_ - ntLinkPliStrictIntegrity); }

  // Unfiles, takes the target and files again; false when it is the current one.
  // The owner's modified mark is the caller's.
  bool SetTarget(const Guid& target);

  // Files the link in its owner's registry (nothing without a target).
  void File();
  // Takes the link out of its owner's registry's link index.
  void Unfile();

 private:
  TPlxRegNode* owner_;
  Guid target_;

  friend class TPlxRegNode;
};

}  // namespace Zantor
