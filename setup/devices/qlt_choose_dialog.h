// TQLTChooseVIDlg: "Choose video input" for new threshold values: one local
// video input id, or the crossbar's video inputs picked from a list.
#pragma once

#include <cstdint>
#include <vector>

#include "dialogs/common/form_presenter.h"

class TSetupRessources;

class TQLTChooseVIDlg : public TFormPresenter {
 public:
  TQLTChooseVIDlg();

  // The setup whose video inputs the crossbar (its interface id, -1 for none) owns.
  void SetUp(TSetupRessources* setup, int64_t crossbarId);
  bool ListMode() const;
  // The local ids chosen: the list's selected rows, or the single one.
  std::vector<int32_t> LocalIDs() const;

 protected:
  void FormActivate() override;

 private:
  void ModeChange();
  void OkClick();

  TSetupRessources* m_setup = nullptr;
  int64_t m_crossbarId = -1;
};
