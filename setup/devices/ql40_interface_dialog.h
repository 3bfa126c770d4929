// TQL40IfDlg: an I/O client's QL-30 / QL-40 video motion detector: the
// interface's own fields (written on OK) and its video sensors, which are
// added in runs of VMD channels, edited, activated and removed at once.
#pragma once

#include <cstdint>
#include <string>

#include "dialogs/common/dialog_services.h"
#include "setup/devices/serial_interface_dialog.h"

class CQL40Interface;
class TFormRegistry;
class TVideoInput;
class TVideoSensor;

namespace DeviceText {
inline constexpr uint32_t BreakSensorLink = 10200;
inline constexpr uint32_t RemoveVideoSensor = 10448;
}  // namespace DeviceText

// The question 10200 whether the video input's sensor gives its link up.
int AskToBreakSensorLink(TMessageButtons buttons);
// Links the sensor to the input; when another sensor watches it, only after
// Yes (or Yes to all) to the question. Answers the question's answer, Yes
// when there was none.
int LinkSensorAsked(TVideoSensor& sensor, TVideoInput& input, TMessageButtons buttons);

class TQL40IfDlg : public TSerialInterfaceDlg {
 public:
  static constexpr const char* kSensorList = "QL_LV_VideoSensor";
  static constexpr int kLastVMD = 999;

  // forms: where the add and data dialogs are found.
  explicit TQL40IfDlg(const TFormRegistry* forms);

 protected:
  void FormActivate() override;
  void FormClose() override;
  std::string GeneralFocus() const override { return "QL_CB_Enabled"; }
  void PageChange() override;

 private:
  CQL40Interface* QL40() const;
  TListViewState& List() { return Form().Get<TListViewState>(kSensorList); }
  bool QL30() const { return Form().Get<TRadioButtonState>("RbQL30").Checked; }
  // Rebuilds the rows, selecting the sensor's (the first for none).
  void FillSensors(const TVideoSensor* select);
  void UpdateButtons();
  // The list takes the focus with its focused item selected.
  void FocusList();
  void ModelChange();
  void AddClick();
  void EditClick();
  void RemoveClick();
  void SetSelectedEnabled(bool enabled);
  void PopupOpens();
  void Confirm();

  const TFormRegistry* m_forms;
};
