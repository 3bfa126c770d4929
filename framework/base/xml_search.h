#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Wildcard matching ("*" any run, "?" any one character; case-sensitive) and
// the path steps and criteria of the XML node search.

namespace Zantor {

class XMLNode;

// An empty pattern matches every text; an empty text matches a pattern that
// holds "*" or "?". After "*" only the first occurrence of the next literal
// run is tried.
bool MatchWildcard(std::string_view text, std::string_view pattern);

namespace Text {
// Strict form: an empty text matches only a pattern made of "*" and "?"; a
// "?" outside a star run needs a character; after a star run only the next
// segment's first occurrence is tried, and reading goes on behind it.
bool WildcardMatch(std::u16string_view text, std::u16string_view pattern);
}  // namespace Text

struct XMLPathStep {
  std::string name;
  bool descendant = false;  // reached at any depth ("//")
};
// Leading and separating runs of "/"; two or more make the next step a
// descendant step. An empty path is the single step "*".
std::vector<XMLPathStep> SplitXmlPath(std::string_view path);

class XMLSearchCriteria {
 public:
  virtual ~XMLSearchCriteria() = default;
  virtual bool Matches(const XMLNode& node) const = 0;
};

// Some attribute name matches the pattern.
std::unique_ptr<XMLSearchCriteria> CreateXMLSearchForAttribute(const std::string& name_pattern);
// The value's text matches.
std::unique_ptr<XMLSearchCriteria> CreateXMLSearchForValue(const std::string& value_pattern);
// The value's text with a-z upper-cased matches the pattern as given.
std::unique_ptr<XMLSearchCriteria> CreateXMLSearchForValueICase(const std::string& value_pattern);
// The first attribute whose name matches has a matching value.
std::unique_ptr<XMLSearchCriteria> CreateXMLSearchForAttributeValue(const std::string& name_pattern,
                                                                    const std::string& value_pattern);
std::unique_ptr<XMLSearchCriteria> CreateXMLSearchForMultipleAttributeValue(const std::string& name_pattern1,
                                                                            const std::string& value_pattern1,
                                                                            const std::string& name_pattern2,
                                                                            const std::string& value_pattern2);

}  // namespace Zantor
