// TPlavikServerListDlg ("Plavik connections"): the setup's connections to
// servers of the newer platform, with passwords in the stored form of
// libTaviPlavik.so. Rows carry all values of their connection; the setup
// changes only on OK.
#pragma once

#include "setup/connections/connection_list.h"

class TFormRegistry;

inline constexpr char kPlavikServerListName[] = "TPlavikServerListDlg";

class TPlavikServerListDlg : public TConnectionListDlg {
 public:
  // encode: the stored form of a typed password (none: through libTaviPlavik.so).
  TPlavikServerListDlg(const TFormRegistry& forms, TConnectionSetupSource setup, TPasswordEncoder encode = {});

 protected:
  void FormShow() override;

 private:
  void StoreSetup();
};
