// TMrvServerList ("Mirrane connections"): the setup's connections to servers
// of the recording product on its first page, the global dial-up, CPA and
// IP camera failover settings on the others. Rows carry all values of their
// connection; the setup changes only on OK.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "setup/connections/connection_list.h"
#include "setup/connections/mrv_failover.h"

class CServerSetupObject;
class TFormRegistry;
class THourCells;

inline constexpr char kMrvServerListName[] = "TMrvServerList";

// An action of the recording product's catalogue: display text and code.
struct TMrvActionEntry {
  std::string Text;
  uint32_t Code = 0;
};
using TMrvActionSource = std::function<std::vector<TMrvActionEntry>()>;

// The pairs the server reports, asked one index after the other.
using TMrvFailoverSource = std::function<std::vector<TMrvFailoverRow>()>;

// The recording product's catalogue (L-4's), in catalogue order.
std::vector<TMrvActionEntry> MrvCatalogueActions();

class TMrvServerList : public TConnectionListDlg {
 public:
  TMrvServerList(const TFormRegistry& forms, TConnectionSetupSource setup, TMrvActionSource actions,
                 TMrvFailoverSource failover);
  ~TMrvServerList() override;

  void LoadFailoverInfo();

 protected:
  void FormShow() override;

 private:
  void Load();
  void LoadSetup(const CServerSetupObject& setup);
  void ToggleDay(int day);
  void StoreSetup();
  void ShowListButtons();

  TMrvFailoverSource m_failover;
  std::unique_ptr<THourCells> m_cpa;
};
