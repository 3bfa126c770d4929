#include "platform/dbi/probe/search_args.h"

#include "framework/base/text_convert.h"
#include "framework/probe/probe.h"

namespace zantor_probe {

Zantor::TZantorDateTime ParseSearchTime(const std::string& text) {
  if (text == "-") return {};
  return Zantor::TZantorDateTime(ToInt(text), 0);
}

std::vector<int64_t> ParseIdList(const std::string& text) {
  std::vector<int64_t> values;
  if (text == "-") return values;
  size_t start = 0;
  while (true) {
    const size_t comma = text.find(',', start);
    values.push_back(ToInt(text.substr(start, comma - start)));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return values;
}

void ParseRectangle(const std::string& text, double& left, double& top, double& right, double& bottom) {
  const Args rect = SplitStep(text, 4);
  left = std::stod(rect[0]);
  top = std::stod(rect[1]);
  right = std::stod(rect[2]);
  bottom = std::stod(rect[3]);
}

bool EntryFilterArgs::Add(const std::string& option) {
  const size_t colon = option.find(':');
  const std::string how = option.substr(0, colon);
  if (colon == std::string::npos || (how != "like" && how != "exist")) return false;
  const size_t equals = option.find('=', colon);
  if (equals == std::string::npos) throw UsageError("filter: like:NAME=VALUE or exist:NAME=VALUE");
  likes_.push_back(how == "like");
  texts_.push_back(Zantor::Utf8ToWide(option.substr(colon + 1, equals - colon - 1)));
  texts_.push_back(Zantor::Utf8ToWide(option.substr(equals + 1)));
  return true;
}

const TMetaDataEntryFilter* EntryFilterArgs::Data() {
  filters_.clear();
  for (size_t i = 0; i < likes_.size(); ++i) {
    filters_.push_back({texts_[2 * i].c_str(), texts_[2 * i + 1].c_str(), uint8_t(likes_[i] ? 1 : 0), {}});
  }
  return filters_.empty() ? nullptr : filters_.data();
}

}  // namespace zantor_probe
