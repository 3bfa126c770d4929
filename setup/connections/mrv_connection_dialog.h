// TMrvConnectionDlg ("Mirrane connection"): one connection to a server of the
// recording product, for the connection list, with its dial-up settings and
// the 24 hour cells of its CPA check.
#pragma once

#include <memory>
#include <set>
#include <string>

#include "setup/connections/connection_dialog.h"
#include "setupmodel/server_list_setup.h"

class THourCells;
struct TListItem;

inline constexpr char kMrvConnectionDialogName[] = "TMrvConnectionDlg";

// The values of a row of the connection list, after its caption (the alias).
enum TMrvRowValue : int {
  MrvHost = ConnectionHost,
  MrvUser = ConnectionUser,
  MrvPassword = ConnectionPassword,
  MrvLiveCheck = ConnectionLiveCheck,
  MrvDialUp,
  MrvBroadcast,
  MrvKeepAlive,
  MrvKeepAliveIndex,
  MrvRetrigger,
  MrvCpa,
  MrvCpaIndex,
  MrvHourMask,
  MrvEcho,
  MrvRowValues
};

// Positions in the keep-alive and CPA interval lists and back.
int KeepAliveIndex(int32_t seconds);
int32_t KeepAliveSeconds(int index);
int CpaIntervalIndex(int32_t seconds);
int32_t CpaIntervalSeconds(int index);

class TMrvConnectionDlg : public TConnectionDlg {
 public:
  TMrvConnectionDlg();
  ~TMrvConnectionDlg() override;

  THourFlags ReadHourCells() const;
  void PaintHourCells(const THourFlags& flags);
  // Also the dial-up values, the hour mask and the dial-up mark.
  void StoreInto(TListItem& row) const override;

 protected:
  void FillOwn(const TListItem* row) override;

 private:
  void UpdateEnabledStates();

  std::unique_ptr<THourCells> m_hours;
};
