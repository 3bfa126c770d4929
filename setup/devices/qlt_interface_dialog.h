// TQLTIfDlg: an I/O client's QLT video signal monitor: the crossbar (a Brillax
// III interface of the client) and its local video output, the signal norm,
// the pre-alarm threshold and the port, written on OK; and the threshold
// values of the watched video inputs, added, edited, measured and removed at
// once.
#pragma once

#include <cstdint>
#include <string>

#include "setup/devices/serial_interface_dialog.h"

class CKC0_SO_Interface;
class CQLTInterface;
class CThresholdValue;
class TFormRegistry;

namespace DeviceText {
inline constexpr uint32_t RemoveThresholdValue = 10588;
}  // namespace DeviceText

class TQLTIfDlg : public TSerialInterfaceDlg {
 public:
  static constexpr const char* kValueList = "QM_LV_ThresholdValueList";

  // forms: where the choice, threshold and measuring dialogs are found.
  explicit TQLTIfDlg(const TFormRegistry* forms);

  // The interface chosen as crossbar; none when the client has none of that name.
  CKC0_SO_Interface* Crossbar() const { return m_crossbar; }

 protected:
  void FormActivate() override;
  std::string GeneralFocus() const override { return kValueList; }

 private:
  CQLTInterface* QLT() const;
  TListViewState& List() { return Form().Get<TListViewState>(kValueList); }
  bool Connected() const;
  // The client's interface whose name the crossbar box shows.
  CKC0_SO_Interface* NamedCrossbar() const;
  int64_t CrossbarID() const;
  void CrossbarChange();
  void FillValues(const CThresholdValue* select);
  void ShowValue(TListItem& item, CThresholdValue& value);
  void ShowVideoOutput();
  void UpdateButtons();
  void FocusList();
  void AddClick();
  void EditClick();
  void RemoveClick();
  void LiveMonitorClick();
  void AutoFetchClick();
  void Confirm();

  const TFormRegistry* m_forms;
  CKC0_SO_Interface* m_crossbar = nullptr;
};
