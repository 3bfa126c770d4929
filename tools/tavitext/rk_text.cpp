#include "tools/tavitext/rk_text.h"

#include <stdexcept>

#include "dialogs/common/utf_text.h"
#include "tools/tavitext/rk4_types.h"

namespace tavitext {

std::string TextRefusal(const std::string& text) {
  const std::u32string characters = Utf8CodePoints(text);
  for (const char32_t c : characters)
    if (!IsMatrixChar(c)) return "The text contains at least one invalid character";
  if (characters.size() > static_cast<size_t>(kMaxTextLength))
    return "The text exceeds the maximum length of " + std::to_string(kMaxTextLength) + " characters";
  return {};
}

void TRKText::SetText(const std::string& text) {
  const std::string refusal = TextRefusal(text);
  if (!refusal.empty()) throw std::invalid_argument(refusal);
  m_text = text;
}

std::unique_ptr<TRKText> CreateTextObject(int tableKind) {
  switch (tableKind) {
    case TableInputText:
      return std::make_unique<TInputText>();
    case TableAlarmText:
      return std::make_unique<TAlarmText>();
    case TableOutputText:
      return std::make_unique<TOutputText>();
    case TableMacroText:
      return std::make_unique<TMacroText>();
    default:
      return nullptr;
  }
}

}  // namespace tavitext
