// TLoggingDlg ("Logging settings"): the three log switches of one action type,
// or of several at once. The list dialog hands it the entries before showing
// it; OK writes the boxes into them.
#pragma once

#include <string>
#include <vector>

#include "dialogs/common/form_presenter.h"

class CSetupLogInfo;

inline constexpr char kLoggingDialogName[] = "TLoggingDlg";

class TLoggingDlg : public TFormPresenter {
 public:
  TLoggingDlg();

  // One entry: its name in the name field and each box from its flag.
  void EditOne(CSetupLogInfo& entry, std::string name);
  // Several entries: no name; a box is checked when the flag is set in all,
  // unchecked when in none, otherwise grey.
  void EditSeveral(std::vector<CSetupLogInfo*> entries);

 protected:
  void FormShow() override;

 private:
  // Every entry's flag from its box, unless the box is grey.
  void Store();

  std::vector<CSetupLogInfo*> m_entries;
  std::string m_name;
  bool m_several = false;
};
