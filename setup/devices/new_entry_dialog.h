// TTQX_DlgNewUser: the name (and, where asked, the type) of a new user,
// client or interface; names are checked against the setup's list of users,
// clients and interfaces.
#pragma once

#include <cstdint>
#include <string>

#include "dialogs/common/form_presenter.h"

class CUserList;

namespace DeviceText {
inline constexpr uint32_t NameTaken = 10083;
inline constexpr uint32_t EmptyName = 10144;
inline constexpr uint32_t TaviIO = 10488;
inline constexpr uint32_t TaviKey = 10489;
inline constexpr uint32_t NewUser = 10980;
inline constexpr uint32_t NewClient = 10982;
inline constexpr uint32_t NewInterface = 10984;
}  // namespace DeviceText

class TTQX_DlgNewUser : public TFormPresenter {
 public:
  // chosenType: preselected; askType shows the type list; captionId: the
  // caption's text; users: the names a new entry may not take (none: no check).
  TTQX_DlgNewUser(int32_t chosenType, bool askType, uint32_t captionId, CUserList* users);

  int32_t ChosenType;
  std::string EnteredName() const;

  void FormActivate() override;

 private:
  void ButtonOkClick();
  CUserList* m_users;
};

// An entry of the type list carrying the type number.
void AddTypeChoice(TTQX_DlgNewUser& dialog, const std::string& text, int32_t type);
void AddInterfaceTypeChoice(TTQX_DlgNewUser& dialog, int32_t type);
// The display names of interface types (empty for a type never offered) and
// of client types ("unknown client type" for any other).
std::string InterfaceTypeName(int32_t type);
std::string ClientTypeDisplayName(int32_t type);
// The types an I/O client (2, 3, 5, 6, 7, 9, 10, 11) and a keyboard client
// (20, 21, 22) may get; nothing without a dialog.
void OfferIOInterfaceTypes(TTQX_DlgNewUser* dialog);
void OfferKeyboardInterfaceTypes(TTQX_DlgNewUser* dialog);
