#include "tools/tavitext/io_group.h"

#include "tools/tavitext/rk4_types.h"
#include "tools/tavitext/tavitext_text.h"

namespace tavitext {

std::string TIOGroup::GetName() const {
  return TaviTextString(SecondGroup ? TaviTextText::SecondGroup : TaviTextText::FirstGroup);
}

std::string TInputGroup::GetName() const {
  return TaviTextString(SecondGroup ? TaviTextText::InputGroup2 : TaviTextText::InputGroup1);
}

std::string TOutputGroup::GetName() const {
  return TaviTextString(SecondGroup ? TaviTextText::OutputGroupB : TaviTextText::OutputGroupA);
}

std::unique_ptr<TIOGroup> CreateGroupObject(int tableKind) {
  switch (tableKind) {
    case TableInputGroup:
      return std::make_unique<TInputGroup>();
    case TableOutputGroup:
      return std::make_unique<TOutputGroup>();
    default:
      return nullptr;
  }
}

}  // namespace tavitext
