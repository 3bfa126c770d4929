// TTourConfigDlg ("Camera tour settings"): one camera tour of the setup with
// its preset positions in visiting order (at most 99), or the active state,
// description and dwell time of several tours at once. Each row holds one
// reference to its position entry; the tour changes only at OK.
#pragma once

#include "dialogs/common/form_presenter.h"
#include "setup/logic/right_profile_dialog.h"

class CCameraTour;
class TFormRegistry;

inline constexpr char kTourConfigDialogName[] = "TTourConfigDlg";

class TTourConfigDlg : public TFormPresenter, public TEditDialogState<CCameraTour> {
 public:
  static constexpr uint64_t kMaxTourID = 2000000000;
  static constexpr int kMaxDwellTime = 2000000;
  static constexpr int kMaxPositions = 99;

  // forms: where TAddPositionDlg is found.
  TTourConfigDlg(const TFormRegistry& forms, TSetupSource setup);
  ~TTourConfigDlg() override;

 protected:
  void FormActivate() override;
  void FormClose() override;

 private:
  void UpdateControls();
  void AddPosition();
  void RemovePositions();
  void OkClick();
  void CancelClick();
  void ReleaseRows();

  const TFormRegistry& m_forms;
  TSetupSource m_setup;
  // The operator changed the dwell time in this showing.
  bool m_dwellTimeChanged = false;
};
