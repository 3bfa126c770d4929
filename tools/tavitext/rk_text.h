// The text objects behind the entries of the four text lists: one text of the
// matrix with its entry number. The class tells the table.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace tavitext {

class TRKText {
 public:
  TRKText() = default;
  virtual ~TRKText() = default;

  // Stores the text when every character is in the matrix set and there are at
  // most 63 of them; otherwise throws std::invalid_argument ("The text
  // contains at least one invalid character", checked first, or "The text
  // exceeds the maximum length of 63 characters") and keeps the former text.
  virtual void SetText(const std::string& text);

  int32_t Number = 0;  // the list place plus one
  const std::string& Text() const { return m_text; }

 private:
  std::string m_text;
};

class TInputText : public TRKText {
 public:
  void SetText(const std::string& text) override { TRKText::SetText(text); }
};

class TAlarmText : public TRKText {
 public:
  void SetText(const std::string& text) override { TRKText::SetText(text); }
};

class TOutputText : public TRKText {
 public:
  void SetText(const std::string& text) override { TRKText::SetText(text); }
};

class TMacroText : public TRKText {
 public:
  void SetText(const std::string& text) override { TRKText::SetText(text); }
};

// The checks of SetText: the refusal's message, empty when the text is valid.
std::string TextRefusal(const std::string& text);

// A new empty text object of the table kind (0..3); none for another kind.
std::unique_ptr<TRKText> CreateTextObject(int tableKind);

}  // namespace tavitext
