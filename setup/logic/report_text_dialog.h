// TReportTextDlg ("Report text settings"): one report text of the setup, a new
// one, or the active state and text of several at once, with a help area on
// the escape sequences and macros that "&Help" and F1 show and hide. Texts are
// stored as typed.
#pragma once

#include "dialogs/common/form_presenter.h"
#include "setup/logic/right_profile_dialog.h"

class CReportText;

inline constexpr char kReportTextDialogName[] = "TReportTextDlg";

class TReportTextDlg : public TFormPresenter, public TEditDialogState<CReportText> {
 public:
  static constexpr uint64_t kMaxTextID = 2000000000;

  explicit TReportTextDlg(TSetupSource setup);

  bool HelpShown() const { return m_helpShown; }

 protected:
  void FormShow() override;
  void FormActivate() override;

 private:
  void ToggleHelp();
  void ShowHelp(bool shown);
  void OkClick();

  TSetupSource m_setup;
  int m_fullHeight = 0;
  int m_helpTop = 0;
  // The help area is shown; kept between showings.
  bool m_helpShown = false;
};
