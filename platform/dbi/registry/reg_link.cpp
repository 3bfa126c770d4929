#include "platform/dbi/registry/reg_link.h"

#include "platform/dbi/registry/registry.h"

namespace Zantor {

bool TPlxRegLink::SetTarget(const Guid& target) {
  if (target == target_) return false;
  Unfile();
  target_ = target;
  File();
  return true;
}

void TPlxRegLink::File() {
  if (HasTarget()) owner_->Registry()->FileLink(this);
}

void TPlxRegLink::Unfile() {
  if (HasTarget()) owner_->Registry()->UnfileLink(this);
}

}  // namespace Zantor
