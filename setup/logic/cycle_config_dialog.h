// TCycleConfigDlg ("Camera cycle settings"): one camera cycle of the setup
// with its cameras in switching order, or the active state, description and
// cycle time of several cycles at once. The rows hold the camera entries
// (no working copy); the cycle changes only at OK.
#pragma once

#include "dialogs/common/form_presenter.h"
#include "setup/logic/confirmed_remove.h"
#include "setup/logic/right_profile_dialog.h"
#include "setup/toolkit/browse/browse_filters.h"

class CMonitorCycle;

inline constexpr char kCycleConfigDialogName[] = "TCycleConfigDlg";

// The camera adder of the cycle dialog: a filter that accepts every video
// input, and the list view that receives one row per chosen input, holding a
// new active camera entry.
class CBrowserMSCameraCycle : public TResourceFilter0 {
 public:
  // The multi-select browser over the setup's video inputs; true after OK.
  bool AddCamerasToCycle(TFormPresenter& dialog, TListViewState& list);

 private:
  static void Add(void* self, TRessource& resource);
  TListViewState* m_list = nullptr;
};

class TCycleConfigDlg : public TFormPresenter, public TEditDialogState<CMonitorCycle> {
 public:
  static constexpr uint64_t kMaxCycleID = 2000000000;

  explicit TCycleConfigDlg(TSetupSource setup);
  ~TCycleConfigDlg() override;

 protected:
  void FormActivate() override;
  void FormClose() override;

 private:
  void UpdateControls();
  void AddCameras();
  void RemoveCameras();
  void MoveCamera(bool up);
  void OkClick();
  void CancelClick();
  void ReleaseRows();

  TSetupSource m_setup;
  // The operator changed the cycle time in this showing.
  bool m_cycleTimeChanged = false;
};
