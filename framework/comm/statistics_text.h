#pragma once

#include <initializer_list>
#include <string>
#include <utility>

// The element writer of the communication layer's statistics texts:
// "<name a="1" b="x">" or, for an empty element, "<name a="1"/>". Values are
// written as given, not escaped. End tags: Text::AppendEndTag.

namespace Zantor {

using StatisticsAttributes = std::initializer_list<std::pair<const char*, std::string>>;

std::string StatisticsElement(const char* name, StatisticsAttributes attributes, bool empty);
void AppendStatisticsElement(std::string& out, const char* name, StatisticsAttributes attributes, bool empty);

}  // namespace Zantor
