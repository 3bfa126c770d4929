#pragma once

// Arguments of the search commands: times, id lists, rectangles and entry filters.

#include <cstdint>
#include <string>
#include <vector>

#include "framework/base/date_time.h"
#include "platform/dbi/data/queries.h"

namespace zantor_probe {

// "-" is not given, else UTC milliseconds since 1601 with bias 0.
Zantor::TZantorDateTime ParseSearchTime(const std::string& text);
// "-" is none, else values separated by ",".
std::vector<int64_t> ParseIdList(const std::string& text);
inline const int64_t* IdData(const std::vector<int64_t>& values) { return values.empty() ? nullptr : values.data(); }
inline int32_t IdCount(const std::vector<int64_t>& values) { return static_cast<int32_t>(values.size()); }
// "L:T:R:B" into the four values.
void ParseRectangle(const std::string& text, double& left, double& top, double& right, double& bottom);

// like:NAME=VALUE and exist:NAME=VALUE options as entry filters.
class EntryFilterArgs {
 public:
  // False when the option is not a filter; a malformed filter is a usage error.
  bool Add(const std::string& option);
  const TMetaDataEntryFilter* Data();
  int32_t Count() const { return static_cast<int32_t>(likes_.size()); }

 private:
  std::vector<std::u16string> texts_;
  std::vector<bool> likes_;
  std::vector<TMetaDataEntryFilter> filters_;
};

}  // namespace zantor_probe
