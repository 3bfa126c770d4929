#include "setup/logic/profile_fields.h"

#include <charconv>

namespace {
namespace Text {
constexpr uint32_t DoubleID = 10140;
constexpr uint32_t DoubleName = 10142;
constexpr uint32_t EmptyText = 10144;
constexpr uint32_t EmptyNumber = 10206;
}  // namespace Text
}  // namespace

std::string ProposeProfileName(TRessourceList& profiles, const std::string& base) {
  TRessourceListLock lock(profiles);
  std::string proposal = base;
  for (int i = 1; profiles.FindByName(proposal) != nullptr; ++i) proposal = base + "(" + std::to_string(i) + ")";
  return proposal;
}

bool ParseProfileId(const std::string& text, int32_t& id) {
  int64_t number = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, number);
  // A text that is no number in range counts as no number.
  if (text.empty() || text.front() == '-' || error != std::errc() || stop != end || number < 0 ||
      number > kMaxProfileId)
    return false;
  id = static_cast<int32_t>(number);
  return true;
}

TProfileFieldCheck CheckProfileFields(TRessourceList& profiles, const TRessource* current, const std::string& idText,
                                      const std::string& name) {
  TProfileFieldCheck check;
  if (!ParseProfileId(idText, check.Id)) return {Text::EmptyNumber, true, 0};
  if (name.empty()) return {Text::EmptyText, false, check.Id};
  TRessourceListLock lock(profiles);
  const TRessource* sameId = profiles.FindByGlobalID(check.Id);
  if (sameId != nullptr && sameId != current) return {Text::DoubleID, true, check.Id};
  const TRessource* sameName = profiles.FindByName(name);
  if (sameName != nullptr && sameName != current) return {Text::DoubleName, false, check.Id};
  return check;
}

void SetProfileFieldReadOnly(TEditState& edit, bool readOnly) {
  edit.ReadOnly = readOnly;
  edit.Colour = readOnly ? TColour::ButtonFace : TColour::Window;
}
