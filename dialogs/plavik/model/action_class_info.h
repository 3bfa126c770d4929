// The action classes of the platform catalogue, the categories by which the
// action selection dialog groups the actions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "dialogs/plavik/model/name_strings.h"

namespace PlxPLC {

struct TPlavikPlcActionClassInfo {
  int32_t ClassCode = 0;
  int32_t Priority = 0;
  int32_t Flags = 0;
  TPlcNameStrings Names;

  TPlavikPlcActionClassInfo() = default;
  explicit TPlavikPlcActionClassInfo(const TPlavikActionClassPlainInfo& record);
};

// Every class in the action library's order (by lower-cased name, not by
// code). Never changed after construction: references to the elements stay
// valid as long as the list.
class TPlavikPlcActionClassInfoList {
 public:
  using const_iterator = std::vector<TPlavikPlcActionClassInfo>::const_iterator;

  TPlavikPlcActionClassInfoList();

  const_iterator begin() const { return classes_.begin(); }
  const_iterator end() const { return classes_.end(); }
  size_t size() const { return classes_.size(); }
  bool empty() const { return classes_.empty(); }
  const TPlavikPlcActionClassInfo& operator[](size_t index) const { return classes_[index]; }

 private:
  std::vector<TPlavikPlcActionClassInfo> classes_;
};

}  // namespace PlxPLC
