#include "platform/actions/model/text_classes.h"

#include <string_view>

#include "platform/actions/model/text_grammar.h"

namespace PlxPLC {

namespace {

boost::regex_traits<wchar_t>::char_class_type Lookup(const boost::regex_traits<wchar_t>& traits,
                                                     std::wstring_view name) {
  return traits.lookup_classname(name.data(), name.data() + name.size());
}

}  // namespace

TTextClasses::TTextClasses() {
  traits_.imbue(TextGrammar().identifier.getloc());
  space_ = Lookup(traits_, L"s");
  digit_ = Lookup(traits_, L"d");
  alpha_ = Lookup(traits_, L"alpha");
  alnum_ = Lookup(traits_, L"alnum");
  for (wchar_t c = 0; c < static_cast<wchar_t>(ascii_.size()); ++c) ascii_[static_cast<size_t>(c)] = Classify(c);
}

uint8_t TTextClasses::Classify(wchar_t c) const {
  return static_cast<uint8_t>(
      (traits_.isctype(c, space_) ? kClassSpace : 0) | (traits_.isctype(c, digit_) ? kClassDigit : 0) |
      (traits_.isctype(c, alpha_) ? kClassAlpha : 0) | (traits_.isctype(c, alnum_) ? kClassAlnum : 0));
}

const TTextClasses& TextClasses() {
  static const TTextClasses classes;
  return classes;
}

}  // namespace PlxPLC
