// TTaviIOClientConfigDlg: the current I/O client's own values, its interfaces
// (added, edited in the dialog of their type, removed, activated and
// deactivated) and the global resources its interfaces own, each opened in its
// data dialog. The dialogs it opens come from the program's form registry.
#pragma once

#include <array>
#include <cstdint>

#include "dialogs/common/form_presenter.h"

class CKC0_SO_Interface;
class CTIO_SO_Client;
class TFormRegistry;

namespace DeviceText {
inline constexpr uint32_t NotImplemented = 10000;
inline constexpr uint32_t InterfaceExists = 10190;
inline constexpr uint32_t PortInUse = 10300;
inline constexpr uint32_t RemoveInterface = 10446;
inline constexpr uint32_t OnePhoenixOnly = 10498;
}  // namespace DeviceText

class TTaviIOClientConfigDlg : public TFormPresenter {
 public:
  // The four resource lists in their order.
  static constexpr const char* kResourceLists[4] = {"TC_LV_VideoInputList", "TC_LV_VideoOutputList",
                                                    "TC_LV_InputContactList", "TC_LV_OutputContactList"};

  explicit TTaviIOClientConfigDlg(const TFormRegistry* forms);

  void FormActivate() override;
  // Rebuilds the interface list and the four resource lists and selects the
  // interface (the first one for none).
  void Refresh(CKC0_SO_Interface* select);
  void UpdateControls();

  // Kept from one opening to the next.
  std::array<int, 4> SortColumns{};
  std::array<bool, 4> SortAscending{true, true, true, true};
  int32_t LastInterfaceType = 6;

 private:
  CTIO_SO_Client* Client() const;
  CKC0_SO_Interface* SelectedInterface() const;
  void AddInterfaceClick();
  void EditInterfaceClick();
  void RemoveInterfaceClick();
  // Takes the interface out by its type after the checks; false when it stays.
  bool RemoveByType(CKC0_SO_Interface& iface);
  void Activate(bool active);
  void InterfaceKeyDown(TFormEvent& event);
  void InterfaceDoubleClick(int index);
  void OpenResource(int list);
  void SortResources(int list, int column);
  int CompareResources(int list, const TListItem& a, const TListItem& b) const;
  void Confirm();

  const TFormRegistry* m_forms;
};
