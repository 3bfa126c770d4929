// The dialogs of the Options menu: TSizeForm ("Change size") sets the number
// of video inputs and outputs, TSpecialTextForm ("Special texts") edits the
// four special texts of the date, the time, a video loss and the sync test
// channel.
#pragma once

#include <array>
#include <string>

#include "dialogs/common/form_presenter.h"

namespace tavitext {

class TSizeForm : public TFormPresenter {
 public:
  TSizeForm();

  // The up-down controls' values.
  int Inputs() const;
  int Outputs() const;
  void SetSizes(int inputs, int outputs);

 protected:
  void FormShow() override;

 private:
  void Step(const char* edit, bool up);
};

class TSpecialTextForm : public TFormPresenter {
 public:
  TSpecialTextForm();

  // The four edits: date, time, video loss, sync test channel.
  static const std::array<const char*, 4> kEdits;
  // The macro items of the popup menu and the codes they insert.
  struct TMacroItem {
    const char* Name;
    const char* Caption;
    const char* Code;
  };
  static const std::array<TMacroItem, 11> kMacros;

  std::string Text(int edit) const;
  void SetText(int edit, const std::string& text);

 protected:
  void FormShow() override;

 private:
  TEditState& Edit(const std::string& name) { return Form().Get<TEditState>(name); }
  void KeyPress(TFormEvent& event);
  void UpdatePopup();
  // The selection of the edit that opened the popup becomes the text.
  void ReplaceSelection(const std::string& text);

  std::string m_popupEdit;  // the edit that opened the popup
};

}  // namespace tavitext
