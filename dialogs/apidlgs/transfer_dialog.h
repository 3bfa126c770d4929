// TTransferDlg: the small window shown while a whole setup goes between a
// setup client and the server: "Transferring data...", no buttons in its
// title bar, a busy indicator across the top (Animate) and which side gives
// the data (FromLabel, lower left) and which takes it (ToLabel, lower right).
// ReadSetupWithDialog and WriteSetupWithDialog show it around the blocking
// transfer of the client API.
#pragma once

#include <cstdint>

#include "dialogs/common/form_presenter.h"

class IClientApi;

enum class TTransferDirection : uint8_t { Read, Write };

class TTransferDlg : public TFormPresenter {
 public:
  TTransferDlg();
  // Reading: "Server" to "Client"; writing: "Client" to "Server". Then the
  // indicator runs.
  void SetDirection(TTransferDirection direction);
};

// The dialog is shown without modality and painted, then the transfer of
// TaviAPI_SetupClient_ReadSetup or _WriteSetup runs (the thread blocks), then
// the dialog goes; the transfer's result.
bool ReadSetupWithDialog(IClientApi& api, int32_t handle, int fd);
bool WriteSetupWithDialog(IClientApi& api, int32_t handle, int fd);
