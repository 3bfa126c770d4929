#include "setupmodel/server_list_setup.h"

#include "setupmodel/setup_values.h"

THourFlags SpreadHourFlags(int32_t mask) {
  THourFlags flags{};
  for (int hour = 0; hour < 24; ++hour) flags[hour] = ((static_cast<uint32_t>(mask) >> hour) & 1u) != 0;
  return flags;
}

int32_t PackHourFlags(const THourFlags& flags) {
  uint32_t mask = 0;
  for (int hour = 0; hour < 24; ++hour) {
    if (flags[hour]) mask |= 1u << hour;
  }
  return static_cast<int32_t>(mask);
}

void SetAllHourFlags(THourFlags& flags) { flags.fill(true); }

bool AllHourFlagsClear(const THourFlags& flags) {
  for (bool flag : flags) {
    if (flag) return false;
  }
  return true;
}

namespace {

bool AllDaysClear(const THourFlags (&days)[7]) {
  for (const THourFlags& day : days) {
    if (!AllHourFlagsClear(day)) return false;
  }
  return true;
}

}  // namespace

// ---- entries ----

bool TServerSetupEntryBase::ReadCommon(const TQsmRegNode& node) {
  if (!node.ReadString("Alias", Alias, SETUP_TEXT_MAX) || !node.ReadString("Host", Host, SETUP_TEXT_MAX) ||
      !node.ReadString("User", User, SETUP_TEXT_MAX) || !node.ReadString("Password", Password, SETUP_TEXT_MAX) ||
      !node.ReadBool("DeactivateLiveCheck", DeactivateLiveCheck)) {
    return false;
  }
  DeactivateEcho = false;
  if (node.ValueExists("DeactivateEcho") && !node.ReadBool("DeactivateEcho", DeactivateEcho)) return false;
  return node.ReadBool("Enabled", Enabled);
}

void TServerSetupEntryBase::WriteCommon(TQsmRegNode& node) const {
  node.WriteString("Alias", Alias);
  node.WriteString("Host", Host);
  node.WriteString("User", User);
  node.WriteString("Password", Password);
  node.WriteBool("DeactivateLiveCheck", DeactivateLiveCheck);
  node.WriteBool("DeactivateEcho", DeactivateEcho);
  node.WriteBool("Enabled", Enabled);
}

// ---- TTaviMrvServerSetupObject ----

TTaviMrvServerSetupObject::TTaviMrvServerSetupObject() {
  for (THourFlags& day : DialUpCPADays) SetAllHourFlags(day);
}

void TTaviMrvServerSetupObject::Load(const TQsmRegNode* node) {
  if (node == nullptr) return;
  node->ReadInt("DialUpWorkerThreads", DialUpWorkerThreads);
  node->ReadInt("DialUpLimitActionCount", DialUpLimitActionCount);
  node->ReadInt("DialUpLimitTimeDepth", DialUpLimitTimeDepth);
  node->ReadInt("DialUpCPAResponseWindow", DialUpCPAResponseWindow);
  node->ReadInt("DialUpCPAThreshold", DialUpCPAThreshold);

  // A missing day repeats the last day read.
  int32_t mask = 0;
  for (int day = 0; day < 7; ++day) {
    node->ReadInt(NumberedName("DialUpCPADay%d", day), mask);
    DialUpCPADays[day] = SpreadHourFlags(mask);
  }
  if (AllDaysClear(DialUpCPADays)) {
    for (THourFlags& day : DialUpCPADays) SetAllHourFlags(day);
  }

  DialUpActions.clear();
  for (int i = 1; i <= kMaxActions; ++i) {
    int32_t action = 0;
    if (!node->ReadInt(NumberedName("DialUpAct.%03d", i), action)) break;
    DialUpActions.insert(action);
  }

  node->ReadBool("FailoverActive", FailoverActive);

  TQsmRegNode* child = nullptr;
  for (int32_t i = node->FirstSubNode(child); i >= 0; i = node->NextSubNode(i, child)) {
    TTaviMrvServerSetupEntry entry;
    if (!entry.ReadCommon(*child)) continue;
    child->ReadBool("DialUpConnection", entry.DialUpConnection);
    child->ReadBool("DialUpBroadcastAware", entry.DialUpBroadcastAware);
    child->ReadBool("DialUpKeepAlive", entry.DialUpKeepAlive);
    child->ReadInt("DialUpKeepAliveTime", entry.DialUpKeepAliveTime);
    child->ReadBool("DialUpKeepAliveRetrigger", entry.DialUpKeepAliveRetrigger);
    child->ReadBool("DialUpCPAConnection", entry.DialUpCPAConnection);
    child->ReadInt("DialUpCPAConnectionInterval", entry.DialUpCPAConnectionInterval);
    int32_t hours = 0;
    if (child->ReadInt("DialUpCPATimeSettings", hours)) entry.DialUpCPATimeSettings = SpreadHourFlags(hours);
    if (AllHourFlagsClear(entry.DialUpCPATimeSettings)) SetAllHourFlags(entry.DialUpCPATimeSettings);
    Servers.push_back(entry);
  }
}

void TTaviMrvServerSetupObject::Save(TQsmRegNode& node) const {
  node.WriteInt("DialUpWorkerThreads", DialUpWorkerThreads);
  node.WriteInt("DialUpLimitActionCount", DialUpLimitActionCount);
  node.WriteInt("DialUpLimitTimeDepth", DialUpLimitTimeDepth);
  node.WriteInt("DialUpCPAResponseWindow", DialUpCPAResponseWindow);
  node.WriteInt("DialUpCPAThreshold", DialUpCPAThreshold);

  const bool all_clear = AllDaysClear(DialUpCPADays);
  for (int day = 0; day < 7; ++day) {
    node.WriteInt(NumberedName("DialUpCPADay%d", day), all_clear ? 0xFFFFFF : PackHourFlags(DialUpCPADays[day]));
  }

  int i = 1;
  for (int32_t action : DialUpActions) node.WriteInt(NumberedName("DialUpAct.%03d", i++), action);

  node.WriteBool("FailoverActive", FailoverActive);

  i = 1;
  for (const TTaviMrvServerSetupEntry& entry : Servers) {
    TQsmRegNode* child = node.OpenKey(ListChildName(i++), true);
    if (child == nullptr) continue;
    entry.WriteCommon(*child);
    child->WriteBool("DialUpConnection", entry.DialUpConnection);
    child->WriteBool("DialUpBroadcastAware", entry.DialUpBroadcastAware);
    child->WriteBool("DialUpKeepAlive", entry.DialUpKeepAlive);
    child->WriteInt("DialUpKeepAliveTime", entry.DialUpKeepAliveTime);
    child->WriteBool("DialUpKeepAliveRetrigger", entry.DialUpKeepAliveRetrigger);
    child->WriteBool("DialUpCPAConnection", entry.DialUpCPAConnection);
    child->WriteInt("DialUpCPAConnectionInterval", entry.DialUpCPAConnectionInterval);
    child->WriteInt("DialUpCPATimeSettings", PackHourFlags(entry.DialUpCPATimeSettings));
  }
}

// ---- TTaviPlavikServerSetupObject ----

void TTaviPlavikServerSetupObject::Load(const TQsmRegNode* node) {
  if (node == nullptr) return;
  TQsmRegNode* child = nullptr;
  for (int32_t i = node->FirstSubNode(child); i >= 0; i = node->NextSubNode(i, child)) {
    TTaviPlavikServerSetupEntry entry;
    if (entry.ReadCommon(*child)) Servers.push_back(entry);
  }
}

void TTaviPlavikServerSetupObject::Save(TQsmRegNode& node) const {
  int i = 1;
  for (const TTaviPlavikServerSetupEntry& entry : Servers) {
    TQsmRegNode* child = node.OpenKey(ListChildName(i++), true);
    if (child != nullptr) entry.WriteCommon(*child);
  }
}
