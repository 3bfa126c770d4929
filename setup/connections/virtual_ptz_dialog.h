// TMirraneVirtualPtzDlg ("Mirrane/Plavik virtual PTZ channels"): which video
// output of this system feeds which channel of the recording products, as a
// two-column table (row 0 the titles, then at least one data row). The table
// is rebuilt from the setup at every showing; the map changes only on OK.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "dialogs/common/form_presenter.h"
#include "setup/connections/connection_setup.h"

struct TStringGridState;

inline constexpr char kVirtualPtzDialogName[] = "TMirraneVirtualPtzDlg";

// A table text as a number: decimal int32 with an optional sign and blanks around it.
std::optional<int32_t> PtzNumber(const std::string& text);

class TMirraneVirtualPtzDlg : public TFormPresenter {
 public:
  explicit TMirraneVirtualPtzDlg(TConnectionSetupSource setup);

 protected:
  void FormActivate() override;

 private:
  TStringGridState& Table();
  void LeaveCell(const TFormEvent& e);
  void SelectCell(TFormEvent& e);
  void Exit();
  // The row's channel is held by another row: the message, and true.
  bool RefuseDuplicate(int row);
  void AddRow();
  void RemoveRow();
  void StoreSetup();

  TConnectionSetupSource m_setup;
};
