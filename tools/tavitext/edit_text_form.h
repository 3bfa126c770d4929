// TEditTextForm ("Edit text"): the editor of one text of the tables, shared by
// the four text pages. It shows the text with its codes, a live preview with
// the codes expanded and its length against the matrix's 24 characters, and
// refuses texts that are too long, hold a stray "%" or "\", nest macros or let
// a macro call itself.
//
// The calling page sets the caption, the number label's title ("Input No:")
// and text (the entry's caption or "Multiselect"), the text and
// SelectAllOnShow, shows it modally and on OK takes Text().
#pragma once

#include <string>

#include "dialogs/common/form_presenter.h"
#include "tools/tavitext/text_codes.h"

namespace tavitext {

struct TTaviTextContext;

class TEditTextForm : public TFormPresenter {
 public:
  explicit TEditTextForm(TTaviTextContext& context);

  // Set by the calling page before every showing.
  void Prepare(const std::string& caption, const std::string& numberTitle, const std::string& number);
  void SetText(const std::string& text);
  const std::string& Text() const;
  const std::string& NumberLabel() const;
  // True when an existing text is edited (shown wholly selected), false when
  // the edit began with a typed character (the caret after it).
  bool SelectAllOnShow = true;
  // The text after the last accepted key, put back when a change is refused.
  std::string PreviousText;

  // The preview of the text now; a reference to a macro with codes is
  // refused here: its message, and the previous text back in the edit.
  TTextExpansion ExpandText(const std::string& text);
  bool RefersToMacroWithCodes(const std::string& text) const;
  void UpdateStatus();

  static constexpr const char* kEdit = "EditText";
  static constexpr const char* kPopup = "EditPopup";

 protected:
  void FormShow() override;
  void FormActivate() override;

 private:
  void BuildControls();
  void BuildPopup();
  TEditState& Edit();
  bool OnMacroPage() const;
  void ApplySelectionRule();
  void UpdatePreview();
  void EditKeyDown(TFormEvent& event);
  void EditKeyPress(TFormEvent& event);
  void EditKeyUp();
  void PopupOpening();
  void Cut();
  void Copy();
  void Paste();
  void SelectAll();
  // Puts the text in place of the selection, as far as the edit takes it.
  void ReplaceSelection(const std::string& text);
  void ChooseMacro();
  void OkClick();
  // The previous text back with the caret one character left of where it was.
  void RestorePrevious();
  static void Message(uint32_t id);

  TTaviTextContext& m_context;
  bool m_dropKeyPress = false;
};

}  // namespace tavitext
