// TUserConfigDlg ("User configuration"): a user's rights, right profile,
// second users and password. Who may change the rights depends on the login
// user; the password can always be changed. The password and the second users
// change the user at once, rights and right profile at OK.
#pragma once

#include <cstdint>

#include "dialogs/common/form_presenter.h"

class CGeneralUser;
class CQX_SetupObjectManager;
class TFormRegistry;

inline constexpr char kUserConfigDialogName[] = "TUserConfigDlg";

class TUserConfigDlg : public TFormPresenter {
 public:
  // The rights boxes and their bits of "AccessProfile".
  struct TRightBox {
    const char* Name;
    int Bit;
    const char* Caption;  // none: a generic right's name
  };
  static const TRightBox kRightBoxes[13];
  // Bits 0 and 2 to 7, which the dialog neither shows nor changes.
  static constexpr uint32_t kKeptBits = 0xFDu;

  // forms: where TNewPasswordDlg is found.
  explicit TUserConfigDlg(const TFormRegistry& forms);

  void SetUser(CQX_SetupObjectManager* manager, CGeneralUser* user);
  void ShowRightProfile();
  void SetEditable(bool on);
  void UpdateDeleteButtons();

  CQX_SetupObjectManager* Manager = nullptr;
  CGeneralUser* Current = nullptr;
  int32_t ChosenProfileID = 0;
  bool Editable = false;

 protected:
  void FormActivate() override;

 private:
  void ChooseRightProfile();
  void ChangePassword();
  void AddSecondUsers();
  void RemoveSecondUsers(bool all);
  void OkClick();

  const TFormRegistry& m_forms;
};
