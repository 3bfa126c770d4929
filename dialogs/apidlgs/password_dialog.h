// The password dialog of a connect without a saved password: user name and
// password, "Save password", and, expanded, a second user who logs on with
// the first. TPasswordDialogModel holds its rules over the form's controls;
// TTaviAPIDlgs_PasswordDialog is the form, shown by the generic host.
//
// Controls (in tab order): the upper panel PanelTop with Image1, the prompt,
// "&User name" edUsername, "&Password" edPassword, cbSavePwd, the separator
// Bevel1, then Image2, the second user's prompt, edUsername2 and edPassword2;
// the bottom panel PanelBottom with Button1, OKBtn (default) and CancelBtn
// (cancel), and the invisible labels LabelExpand and LabelCollapse that hold
// Button1's two captions. Edits take at most 32 characters; passwords show "*".
#pragma once

#include <string>

#include "dialogs/common/form_presenter.h"

inline constexpr int kPasswordEditLength = 32;

struct TPasswordAnswer {
  std::string UserName;
  std::string Password;
  bool SavePassword = false;
  bool Expanded = false;
  std::string SecondUserName;
  std::string SecondPassword;
};

class TPasswordDialogModel {
 public:
  // Builds the controls into the form and remembers the upper panel's full
  // height and the top of the separator line.
  explicit TPasswordDialogModel(TFormState& form);

  // Before a showing: the user name filled in, the other edits empty, "Save
  // password" off, collapsed; the focus in the user name edit when the name is
  // empty, else in the password edit.
  void Prepare(const std::string& userName);
  // Expanded, the upper panel shows everything and Button1 reads "<<
  // &Expanded"; collapsed, it ends at the separator and Button1 reads
  // "&Expanded >>". The form's client height follows; the second user's edits
  // show only expanded.
  void SetExpanded(bool on);
  // Whether edUsername2 is visible.
  bool IsExpanded() const;
  TPasswordAnswer Answer() const;

  int FullHeight() const { return m_fullHeight; }
  int CollapsedHeight() const { return m_separatorTop; }

 private:
  TFormState& m_form;
  int m_fullHeight = 0;
  int m_separatorTop = 0;
};

class TTaviAPIDlgs_PasswordDialog : public TFormPresenter {
 public:
  TTaviAPIDlgs_PasswordDialog();

  TPasswordDialogModel& Model() { return m_model; }
  void SetExpanded(bool on) { m_model.SetExpanded(on); }
  bool IsExpanded() const { return m_model.IsExpanded(); }

 private:
  TPasswordDialogModel m_model;
};
