// TAlarmConfigurationDlg ("Alarm settings"): one alarm of the setup with its
// monitor group, priority, cameras, retrigger settings and seven action
// lists, or the active state and description of several alarms at once. The
// cameras are edited in a working copy; nothing changes before OK.
#pragma once

#include <array>
#include <optional>

#include "dialogs/common/form_presenter.h"
#include "setup/logic/confirmed_remove.h"
#include "setup/logic/right_profile_dialog.h"
#include "setup/shared/list_frame.h"
#include "setup/shared/logical_ressource_handler.h"
#include "setupmodel/tours_cycles.h"

class CAlarm;
class CMonitorGroup;
class TMatchTemplateList;

inline constexpr char kAlarmConfigurationDialogName[] = "TAlarmConfigurationDlg";

class TAlarmConfigurationDlg : public TFormPresenter, public TEditDialogState<CAlarm> {
 public:
  static constexpr uint64_t kMaxAlarmID = 2000000000;
  static constexpr size_t kFrames = 7;

  // resourcePrototype: the frames show the logical-resource line.
  TAlarmConfigurationDlg(TSetupSource setup, bool resourcePrototype);
  ~TAlarmConfigurationDlg() override;

  // The group chosen in this showing; the dialog holds one reference.
  CMonitorGroup* ChosenGroup = nullptr;
  // The cameras being edited; each row of the camera list holds one reference to its entry.
  TCameraList WorkCameras;

  // The frames in the order StartBy, AckBy, QuitBy, OnStart, OnAck, OnQuit, OnTrigger.
  TListFrameModel& Frame(size_t index) { return *m_frames[index]; }
  CLogicalRessourceHandler& ResourceHandler(size_t index) { return m_handlers[index]; }

 protected:
  void FormCreate() override;
  void FormActivate() override;
  void FormClose() override;

 private:
  void UpdateControls();
  void ChooseMonitorGroup();
  void AddCameras();
  void RemoveCameras();
  void MoveCamera(bool up);
  void OkClick();
  void CancelClick();
  void Refuse(uint32_t textId, const char* focus, bool generalPage);
  void ReleaseRows();
  void DropChosenGroup();
  // The lists of the alarm that the frames show, in frame order.
  static std::array<TMatchTemplateList*, kFrames> ListsOf(CAlarm& alarm);

  TSetupSource m_setup;
  bool m_resourcePrototype;
  std::array<CLogicalRessourceHandler, kFrames> m_handlers;
  std::array<std::optional<TListFrameModel>, kFrames> m_frames;
};
