#include "dialogs/common/basic_controls.h"

#include <charconv>

void TEditState::UserEdit(std::string text, int caret) {
  if (text == Text) return;
  if (!m_undo) m_undo = Text;
  Text = std::move(text);
  SelStart = caret;
  SelLength = 0;
  Modified = true;
}

void TEditState::Undo() {
  if (!m_undo) return;
  std::swap(Text, *m_undo);
  if (SelStart > static_cast<int>(Text.size())) SelStart = static_cast<int>(Text.size());
  SelLength = 0;
}

void TCheckBoxState::UserToggle() {
  switch (State) {
    case TCheckState::Unchecked: State = AllowGrayed ? TCheckState::Grayed : TCheckState::Checked; break;
    case TCheckState::Checked: State = TCheckState::Unchecked; break;
    case TCheckState::Grayed: State = TCheckState::Checked; break;
  }
}

void TComboBoxState::Clear() {
  Items.clear();
  ItemIndex = -1;
  Text.clear();
  SelStart = 0;
}

void TComboBoxState::AddItem(std::string text, int64_t object) { Items.push_back({std::move(text), object}); }

void TComboBoxState::Select(int index) {
  if (index < 0 || index >= static_cast<int>(Items.size())) {
    ItemIndex = -1;
    return;
  }
  ItemIndex = index;
  Text = Items[static_cast<size_t>(index)].Text;
  SelStart = static_cast<int>(Text.size());
}

void TSpinEditState::SetValue(int value) {
  if (MaxValue > MinValue) value = value < MinValue ? MinValue : value > MaxValue ? MaxValue : value;
  Value = value;
  Text = std::to_string(value);
}

void TSpinEditState::UserText(std::string text) {
  int value = 0;
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, value);
  if (ec == std::errc() && p == end) Value = value;
  Text = std::move(text);
}
