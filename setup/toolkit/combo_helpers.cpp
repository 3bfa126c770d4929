#include "setup/toolkit/combo_helpers.h"

#include <charconv>
#include <initializer_list>
#include <optional>
#include <string>

#include "setup/toolkit/taviset_string.h"

namespace {

constexpr int kFullBaudRates[] = {110,   300,   600,   1200,  2400,  4800,   9600,  14400,
                                  19200, 38400, 56000, 57600, 115200, 128000, 256000};
constexpr int kShortBaudRates[] = {300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

struct TEntry {
  uint32_t TextId;  // 0: the text is the value in decimal
  int64_t Value;
};

void Fill(TComboBoxState* combo, std::initializer_list<TEntry> entries, int64_t value) {
  if (!combo) return;
  combo->Clear();
  for (const TEntry& e : entries) combo->AddItem(e.TextId ? TaviSetString(e.TextId) : std::to_string(e.Value), e.Value);
  if (value != 0) SelectItemByValue(combo, value);
}

// A decimal number after optional blanks, with an optional sign, and nothing after it.
std::optional<int> DecimalNumber(const std::string& text) {
  size_t start = 0;
  while (start < text.size() && text[start] == ' ') ++start;
  if (start < text.size() && text[start] == '+') ++start;
  int value = 0;
  const char* begin = text.data() + start;
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(begin, end, value);
  if (ec != std::errc() || p != end || begin == end) return std::nullopt;
  return value;
}

}  // namespace

void SelectItemByValue(TComboBoxState* combo, int64_t value) {
  if (!combo) return;
  for (size_t i = 0; i < combo->Items.size(); ++i) {
    if (combo->Items[i].Object == value) {
      combo->Select(static_cast<int>(i));
      return;
    }
  }
  if (!combo->Items.empty()) combo->Select(0);
}

int64_t GetSelectedValue(const TComboBoxState* combo) {
  if (!combo || combo->ItemIndex < 0 || combo->ItemIndex >= static_cast<int>(combo->Items.size())) return 0;
  return combo->Items[static_cast<size_t>(combo->ItemIndex)].Object;
}

void FillHandshakeCombo(TComboBoxState* combo, int64_t value) {
  Fill(combo,
       {{TaviSetText::None, 0}, {TaviSetText::Software, 1}, {TaviSetText::Hardware, 2}, {TaviSetText::Both, 4}},
       value);
}

void FillDataBitsCombo(TComboBoxState* combo, int64_t value) { Fill(combo, {{0, 5}, {0, 6}, {0, 7}, {0, 8}}, value); }

void FillParityCombo(TComboBoxState* combo, int64_t value) {
  Fill(combo,
       {{TaviSetText::None, 0}, {TaviSetText::Odd, 1}, {TaviSetText::Even, 2}, {TaviSetText::Mark, 3},
        {TaviSetText::Space, 4}},
       value);
}

void FillStopBitsCombo(TComboBoxState* combo, int64_t value) {
  Fill(combo, {{TaviSetText::OneStopBit, 0}, {TaviSetText::OneAndAHalfStopBits, 1}, {TaviSetText::TwoStopBits, 2}},
       value);
}

void FillBaudCombo(TComboBoxState* combo, bool shortList, int rate) {
  if (!combo) return;
  combo->Clear();
  if (shortList)
    for (int r : kShortBaudRates) combo->AddItem(std::to_string(r), r);
  else
    for (int r : kFullBaudRates) combo->AddItem(std::to_string(r), r);
  if (rate != 0) SelectBaud(combo, rate);
}

void SelectBaud(TComboBoxState* combo, int rate) {
  if (!combo) return;
  const std::string text = std::to_string(rate);
  for (size_t i = 0; i < combo->Items.size(); ++i) {
    if (combo->Items[i].Text == text) {
      combo->Select(static_cast<int>(i));
      return;
    }
  }
  combo->ItemIndex = -1;
  combo->Text = text;
  combo->SelStart = static_cast<int>(text.size());
}

int GetBaud(const TComboBoxState* combo) {
  if (!combo) return 110;
  return DecimalNumber(combo->Text).value_or(110);
}

bool IsBaudValid(const TComboBoxState* combo) {
  if (!combo) return false;
  const std::optional<int> rate = DecimalNumber(combo->Text);
  return rate && *rate >= 110 && *rate <= 256000;
}
