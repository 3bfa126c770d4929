#include "platform/dbi/backup/index_flags_or.h"

bool TIndexFlagsOr::CanMatch(const Zantor::Sql::CFieldCondition& condition, uint32_t n) const {
  switch (condition.kind) {
    case 0:
      return Count != n;
    case 1:
      return Count > 0;
    default:
      return true;
  }
}
