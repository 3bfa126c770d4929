// The connection lists of the video recording product's servers ("TaviMrvServer")
// and of the newer platform's servers ("TaviPlavikServer").
#pragma once

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "setupmodel/registry.h"

// One flag per hour of a day (index = hour).
using THourFlags = std::array<bool, 24>;

// Bit h of the lowest 24 bits into flag h.
THourFlags SpreadHourFlags(int32_t mask);
int32_t PackHourFlags(const THourFlags& flags);
void SetAllHourFlags(THourFlags& flags);
bool AllHourFlagsClear(const THourFlags& flags);

// The values that every server entry of the two lists has.
struct TServerSetupEntryBase {
  std::string Alias;
  std::string Host;
  std::string User;
  std::string Password;  // in the stored form the bridge expects
  bool DeactivateLiveCheck = false;
  bool DeactivateEcho = false;
  bool Enabled = true;

  // Reads the common values; false when a required one is missing: the texts,
  // "DeactivateLiveCheck" and "Enabled" ("DeactivateEcho" may be missing).
  bool ReadCommon(const TQsmRegNode& node);
  void WriteCommon(TQsmRegNode& node) const;
};

struct TTaviMrvServerSetupEntry : TServerSetupEntryBase {
  TTaviMrvServerSetupEntry() { SetAllHourFlags(DialUpCPATimeSettings); }

  // Lists the optional dial-up values (not the hour flags).
  template <typename Visitor, typename Self>
  static void VisitValues(Visitor& v, Self& self);

  bool DialUpConnection = false;
  bool DialUpBroadcastAware = false;
  bool DialUpKeepAlive = true;
  int32_t DialUpKeepAliveTime = 10;
  bool DialUpKeepAliveRetrigger = false;
  bool DialUpCPAConnection = false;
  int32_t DialUpCPAConnectionInterval = 2419200;
  THourFlags DialUpCPATimeSettings;
};

class TTaviMrvServerSetupObject {
 public:
  static constexpr const char* kNodeName = "TaviMrvServer";
  static constexpr int kMaxActions = 10000;

  TTaviMrvServerSetupObject();
  // Appends the entries of the node to the list; none: nothing happens.
  void Load(const TQsmRegNode* node);
  void Save(TQsmRegNode& node) const;
  // Hands the recording-product bridge the failover flag, the enabled servers
  // (direct list) and the dial-up settings with the dial-up servers. Defined
  // with the server's bridges.
  void Apply() const;

  // Lists the five limits of the dial-up connections.
  template <typename Visitor, typename Self>
  static void VisitValues(Visitor& v, Self& self);

  int32_t DialUpWorkerThreads = 5;
  int32_t DialUpLimitActionCount = 100;
  int32_t DialUpLimitTimeDepth = 300;
  int32_t DialUpCPAResponseWindow = 5000;
  int32_t DialUpCPAThreshold = 70;
  THourFlags DialUpCPADays[7];  // 0 Monday .. 6 Sunday
  std::set<int32_t> DialUpActions;
  bool FailoverActive = false;
  std::vector<TTaviMrvServerSetupEntry> Servers;
};

using TTaviPlavikServerSetupEntry = TServerSetupEntryBase;

class TTaviPlavikServerSetupObject {
 public:
  static constexpr const char* kNodeName = "TaviPlavikServer";

  void Load(const TQsmRegNode* node);
  void Save(TQsmRegNode& node) const;
  // Hands the platform bridge the enabled servers. Defined with the server's bridges.
  void Apply() const;

  std::vector<TTaviPlavikServerSetupEntry> Servers;
};
