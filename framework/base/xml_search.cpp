#include "framework/base/xml_search.h"

#include "framework/base/xml_node.h"

namespace Zantor {
namespace {

template <class Char>
bool IsWild(Char c) {
  return c == Char('*') || c == Char('?');
}

// Strict (the text form): an empty text matches only a pattern of "*" and
// "?"; a "?" needs a character; reading goes on after the text is used up.
// Loose (the XML search): an empty text matches a pattern holding "*" or "?";
// a "?" at the text's end takes nothing; a segment reaching the text's end
// matches whatever wildcards remain.
template <class Char, bool kStrict>
bool Match(std::basic_string_view<Char> text, std::basic_string_view<Char> pattern) {
  using View = std::basic_string_view<Char>;
  if (pattern.empty()) return true;
  if (text.empty()) {
    if (kStrict) {
      for (const Char c : pattern) {
        if (!IsWild(c)) return false;
      }
      return true;
    }
    return pattern.find(Char('*')) != View::npos || pattern.find(Char('?')) != View::npos;
  }
  size_t t = 0;
  size_t p = 0;
  while (p < pattern.size()) {
    const Char c = pattern[p];
    if (c == Char('?')) {
      if (kStrict && t >= text.size()) return false;
      ++t;
      ++p;
    } else if (c == Char('*')) {
      // A "?" inside the star run takes nothing.
      while (p < pattern.size() && IsWild(pattern[p])) ++p;
      if (p == pattern.size()) return true;
      size_t q = p;
      while (q < pattern.size() && !IsWild(pattern[q])) ++q;
      if (t > text.size()) return false;
      // Only the segment's first occurrence is tried.
      const size_t found = text.find(pattern.substr(p, q - p), t);
      if (found == View::npos) return false;
      t = found + (q - p);
      p = q;
      if (!kStrict && t >= text.size()) {
        // The text is used up: only wildcards may remain.
        for (; p < pattern.size(); ++p) {
          if (!IsWild(pattern[p])) return false;
        }
        return true;
      }
    } else {
      if (t >= text.size() || text[t] != c) return false;
      ++t;
      ++p;
    }
  }
  return t >= text.size();
}

class SearchForAttribute : public XMLSearchCriteria {
 public:
  explicit SearchForAttribute(std::string name) : name_(std::move(name)) {}
  bool Matches(const XMLNode& node) const override { return node.MatchAttribute(name_, nullptr); }

 private:
  std::string name_;
};

class SearchForValue : public XMLSearchCriteria {
 public:
  explicit SearchForValue(std::string value) : value_(std::move(value)) {}
  bool Matches(const XMLNode& node) const override { return node.ValueMatches(value_); }

 private:
  std::string value_;
};

class SearchForValueICase : public XMLSearchCriteria {
 public:
  explicit SearchForValueICase(std::string value) : value_(std::move(value)) {}
  bool Matches(const XMLNode& node) const override { return node.ValueMatchesICase(value_); }

 private:
  std::string value_;
};

bool AttributeValueMatches(const XMLNode& node, const std::string& name, const std::string& value) {
  std::string text;
  return node.MatchAttribute(name, &text) && MatchWildcard(text, value);
}

class SearchForAttributeValue : public XMLSearchCriteria {
 public:
  SearchForAttributeValue(std::string name, std::string value) : name_(std::move(name)), value_(std::move(value)) {}
  bool Matches(const XMLNode& node) const override { return AttributeValueMatches(node, name_, value_); }

 private:
  std::string name_;
  std::string value_;
};

class SearchForMultipleAttributeValue : public XMLSearchCriteria {
 public:
  SearchForMultipleAttributeValue(std::string name1, std::string value1, std::string name2, std::string value2)
      : first_(std::move(name1), std::move(value1)), second_(std::move(name2), std::move(value2)) {}
  bool Matches(const XMLNode& node) const override { return first_.Matches(node) && second_.Matches(node); }

 private:
  SearchForAttributeValue first_;
  SearchForAttributeValue second_;
};

}  // namespace

bool MatchWildcard(std::string_view text, std::string_view pattern) { return Match<char, false>(text, pattern); }

namespace Text {
bool WildcardMatch(std::u16string_view text, std::u16string_view pattern) {
  return Match<char16_t, true>(text, pattern);
}
}  // namespace Text

std::vector<XMLPathStep> SplitXmlPath(std::string_view path) {
  std::vector<XMLPathStep> steps;
  size_t pos = 0;
  size_t slashes = 0;
  while (pos < path.size() && path[pos] == '/') ++pos, ++slashes;
  bool descendant = slashes >= 2;
  while (pos < path.size()) {
    size_t end = path.find('/', pos);
    if (end == std::string_view::npos) end = path.size();
    steps.push_back({std::string(path.substr(pos, end - pos)), descendant});
    pos = end;
    slashes = 0;
    while (pos < path.size() && path[pos] == '/') ++pos, ++slashes;
    descendant = slashes >= 2;
  }
  if (steps.empty()) steps.push_back({"*", false});
  return steps;
}

std::unique_ptr<XMLSearchCriteria> CreateXMLSearchForAttribute(const std::string& name_pattern) {
  return std::make_unique<SearchForAttribute>(name_pattern);
}
std::unique_ptr<XMLSearchCriteria> CreateXMLSearchForValue(const std::string& value_pattern) {
  return std::make_unique<SearchForValue>(value_pattern);
}
std::unique_ptr<XMLSearchCriteria> CreateXMLSearchForValueICase(const std::string& value_pattern) {
  return std::make_unique<SearchForValueICase>(value_pattern);
}
std::unique_ptr<XMLSearchCriteria> CreateXMLSearchForAttributeValue(const std::string& name_pattern,
                                                                    const std::string& value_pattern) {
  return std::make_unique<SearchForAttributeValue>(name_pattern, value_pattern);
}
std::unique_ptr<XMLSearchCriteria> CreateXMLSearchForMultipleAttributeValue(const std::string& name_pattern1,
                                                                            const std::string& value_pattern1,
                                                                            const std::string& name_pattern2,
                                                                            const std::string& value_pattern2) {
  return std::make_unique<SearchForMultipleAttributeValue>(name_pattern1, value_pattern1, name_pattern2,
                                                           value_pattern2);
}

// The search itself, with access to the node's links and name index.
struct XMLSearch {
  const std::vector<XMLPathStep>& steps;
  const XMLSearchCriteria* criteria;
  XMLNode* collector;

  bool Passes(const XMLNode& node) const { return criteria == nullptr || criteria->Matches(node); }

  // Returns true with `out` set at a first match; a collected match goes on.
  bool Take(XMLNode* node, XMLNode*& out) const {
    if (collector != nullptr) {
      collector->AddCopy(*node);
      return false;
    }
    out = node;
    return true;
  }

  bool Leaf(XMLNode* parent, const std::string& step, XMLNode*& out) const {
    if (step.find_first_of("*?") != std::string::npos) {
      for (XMLNode* child = parent->FirstChild(); child != nullptr; child = child->NextSibling()) {
        if (MatchWildcard(child->GetName(), step) && Passes(*child) && Take(child, out)) return true;
      }
      return false;
    }
    XMLNode* first = parent->FirstChild();
    if (criteria == nullptr && first != nullptr && first->GetName() == step) {
      out = first;
      return true;
    }
    auto [begin, end] = parent->name_index_.equal_range(step);
    for (auto it = begin; it != end; ++it) {
      if (Passes(*it->second)) {
        out = it->second;
        return true;
      }
    }
    return false;
  }

  // The next node of `top`'s subtree in document order (each element before
  // its descendants), or null.
  static XMLNode* NextBelow(XMLNode* node, XMLNode* top) {
    if (node->FirstChild() != nullptr) return node->FirstChild();
    while (node != top) {
      if (node->NextSibling() != nullptr) return node->NextSibling();
      node = node->GetParent();
    }
    return nullptr;
  }

  bool From(XMLNode* parent, size_t index, XMLNode*& out) const {
    const XMLPathStep& step = steps[index];
    const bool last = index + 1 == steps.size();
    if (!step.descendant) {
      if (last) return Leaf(parent, step.name, out);
      for (XMLNode* child = parent->FirstChild(); child != nullptr; child = child->NextSibling()) {
        if (MatchWildcard(child->GetName(), step.name) && From(child, index + 1, out)) return true;
      }
      return false;
    }
    for (XMLNode* node = parent->FirstChild(); node != nullptr; node = NextBelow(node, parent)) {
      if (!MatchWildcard(node->GetName(), step.name)) continue;
      if (last) {
        if (Passes(*node) && Take(node, out)) return true;
      } else if (From(node, index + 1, out)) {
        return true;
      }
    }
    return false;
  }
};

bool XMLNode::FindChild(const std::string& path, XMLNode*& out, const XMLSearchCriteria* criteria,
                        XMLNode* collector) {
  out = nullptr;
  if (!first_child_) return false;
  const std::vector<XMLPathStep> steps = SplitXmlPath(path);
  XMLSearch search{steps, criteria, collector};
  const bool found = search.From(this, 0, out);
  if (!found) out = nullptr;
  return found;
}

}  // namespace Zantor
