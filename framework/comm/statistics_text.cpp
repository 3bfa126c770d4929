/*
 * Builds a start tag or self-closing tag by appending the name and the quoted attributes in list
 * order; the string-returning form wraps the appending one.
 */
#include "framework/comm/statistics_text.h"

namespace Zantor {

void AppendStatisticsElement(std::string& out, const char* name, StatisticsAttributes attributes, bool empty) {
  out += '<';
  out += name;
  for (const auto& [attribute, value] : attributes) {
    out += ' ';
    out += attribute;
    out += "=\"";
    out += value;
    out += '"';
  }
  out += empty ? "/>" : ">";
}

std::string StatisticsElement(const char* name, StatisticsAttributes attributes, bool empty) {
  std::string out;
  AppendStatisticsElement(out, name, attributes, empty);
  return out;
}

}  // namespace Zantor
