// The small number dialogs of the setup program: TAddPositionDlg ("New
// Position") asks for a camera position 0 to 99 and starts at 1 at every
// opening; TAddPTHeadDlg ("New P/T head") and TAddDigitalInputDlg ("New
// digital input") are made at start with their controls and do nothing.
#pragma once

#include <optional>

#include "dialogs/common/form_presenter.h"

inline constexpr char kAddPositionDialogName[] = "TAddPositionDlg";
inline constexpr char kAddPTHeadDialogName[] = "TAddPTHeadDlg";
inline constexpr char kAddDigitalInputDialogName[] = "TAddDigitalInputDlg";

class TAddPositionDlg : public TFormPresenter {
 public:
  static constexpr int kMaxPosition = 99;
  TAddPositionDlg();
  // The box's text read as a decimal number; none when it is no number of the range.
  std::optional<int> Position() const;

 protected:
  void FormActivate() override;
};

// A caption, one labelled edit, "&OK" and "&Cancel".
class TSingleEditDlg : public TFormPresenter {
 public:
  TSingleEditDlg(const char* formName, const char* caption, const char* label);
};
