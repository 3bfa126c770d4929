// TTaviRedundancyDlg ("Halcyra redundancy settings"): whether redundancy
// handling is active, and the ordered list of the other servers of the group.
#pragma once

#include <optional>

#include "dialogs/common/form_presenter.h"
#include "setup/connections/connection_setup.h"
#include "setup/shared/list_frame.h"

class TFormRegistry;

inline constexpr char kRedundancyDialogName[] = "TTaviRedundancyDlg";

class TTaviRedundancyDlg : public TFormPresenter {
 public:
  // forms: where the server dialog is found.
  TTaviRedundancyDlg(const TFormRegistry& forms, TConnectionSetupSource setup);
  ~TTaviRedundancyDlg() override;

  TListFrameModel& Frame() { return *m_frame; }

 protected:
  void FormActivate() override;

 private:
  void EnableRule();
  void OkClick();

  const TFormRegistry& m_forms;
  TConnectionSetupSource m_setup;
  std::optional<TListFrameModel> m_frame;
};
