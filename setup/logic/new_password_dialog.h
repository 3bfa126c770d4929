// TNewPasswordDlg ("New password"): a new password typed twice, at most 15
// characters each, shown as "*"; OK only for two equal texts that are not empty.
#pragma once

#include <string>

#include "dialogs/common/form_presenter.h"

inline constexpr char kNewPasswordDialogName[] = "TNewPasswordDlg";

class TNewPasswordDlg : public TFormPresenter {
 public:
  static constexpr size_t kMaxCharacters = 15;

  TNewPasswordDlg();
  const std::string& Password() const;

 protected:
  void FormActivate() override;

 private:
  void PasswordChange();
};
