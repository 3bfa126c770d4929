/*
 * Loads the two server connection lists from registry nodes and writes them back. Both kinds of
 * entry share ReadCommon and WriteCommon; the dial-up kind adds optional values, which one
 * VisitValues per type names for loading and saving alike. Hour flags live in memory as 24
 * booleans and in the registry as a bit mask. A schedule with no hour set is treated as one with
 * every hour set, so the loading code normalises it after reading.
 */
#include "setupmodel/server_list_setup.h"

#include "setupmodel/setup_values.h"

THourFlags SpreadHourFlags(int32_t mask) {
  THourFlags flags{};
  // The unsigned cast keeps the shift free of sign bits. Mask 0x101 sets hours 0 and 8; bits 24 to
  // 31 are ignored.
  for (int hour = 0; hour < 24; ++hour) flags[hour] = ((static_cast<uint32_t>(mask) >> hour) & 1u) != 0;
  return flags;
}

// The inverse of SpreadHourFlags for the lowest 24 bits. The result lies between 0 and 0xFFFFFF,
// so it is never negative.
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
  // Reading stops at the first value that fails, and the fields before it are already overwritten.
  // The callers therefore read into a fresh entry and drop it on false.
  if (!node.ReadString("Alias", Alias, SETUP_TEXT_MAX) || !node.ReadString("Host", Host, SETUP_TEXT_MAX) ||
      !node.ReadString("User", User, SETUP_TEXT_MAX) || !node.ReadString("Password", Password, SETUP_TEXT_MAX) ||
      !node.ReadBool("DeactivateLiveCheck", DeactivateLiveCheck)) {
    return false;
  }
  DeactivateEcho = false;
  // A missing value means false, but one that exists and cannot be read rejects the whole entry.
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

template <typename Visitor, typename Self>
void TTaviMrvServerSetupEntry::VisitValues(Visitor& v, Self& self) {
  v.Bool("DialUpConnection", self.DialUpConnection);
  v.Bool("DialUpBroadcastAware", self.DialUpBroadcastAware);
  v.Bool("DialUpKeepAlive", self.DialUpKeepAlive);
  v.Int("DialUpKeepAliveTime", self.DialUpKeepAliveTime);
  v.Bool("DialUpKeepAliveRetrigger", self.DialUpKeepAliveRetrigger);
  v.Bool("DialUpCPAConnection", self.DialUpCPAConnection);
  v.Int("DialUpCPAConnectionInterval", self.DialUpCPAConnectionInterval);
}

// ---- TTaviMrvServerSetupObject ----

template <typename Visitor, typename Self>
void TTaviMrvServerSetupObject::VisitValues(Visitor& v, Self& self) {
  v.Int("DialUpWorkerThreads", self.DialUpWorkerThreads);
  v.Int("DialUpLimitActionCount", self.DialUpLimitActionCount);
  v.Int("DialUpLimitTimeDepth", self.DialUpLimitTimeDepth);
  v.Int("DialUpCPAResponseWindow", self.DialUpCPAResponseWindow);
  v.Int("DialUpCPAThreshold", self.DialUpCPAThreshold);
}

TTaviMrvServerSetupObject::TTaviMrvServerSetupObject() {
  for (THourFlags& day : DialUpCPADays) SetAllHourFlags(day);
}

void TTaviMrvServerSetupObject::Load(const TQsmRegNode* node) {
  if (node == nullptr) return;
  LoadSetupValues(node, *this);

  // A missing day repeats the last day read.
  int32_t mask = 0;
  // The mask is declared outside the loop so that it carries over. With only day 0 (0xFF) and day
  // 3 (0x0F) stored, days 1 and 2 get 0xFF and days 4 to 6 get 0x0F.
  for (int day = 0; day < 7; ++day) {
    node->ReadInt(NumberedName("DialUpCPADay%d", day), mask);
    DialUpCPADays[day] = SpreadHourFlags(mask);
  }
  // Also covers a node with no day values at all, where the mask stays 0 for the whole week.
  if (AllDaysClear(DialUpCPADays)) {
    for (THourFlags& day : DialUpCPADays) SetAllHourFlags(day);
  }

  DialUpActions.clear();
  // The numbering must have no gaps: with 001, 002 and 004 stored, 004 is not read. The set drops
  // duplicates and sorts, so Save may number the actions differently.
  for (int i = 1; i <= kMaxActions; ++i) {
    int32_t action = 0;
    if (!node->ReadInt(NumberedName("DialUpAct.%03d", i), action)) break;
    DialUpActions.insert(action);
  }

  node->ReadBool("FailoverActive", FailoverActive);

  ForEachChildNode(*node, [this](const TQsmRegNode& child) {
    TTaviMrvServerSetupEntry entry;
    // Skips just this child; the children after it are still read.
    if (!entry.ReadCommon(child)) return;
    LoadSetupValues(&child, entry);
    int32_t hours = 0;
    if (child.ReadInt("DialUpCPATimeSettings", hours)) entry.DialUpCPATimeSettings = SpreadHourFlags(hours);
    if (AllHourFlagsClear(entry.DialUpCPATimeSettings)) SetAllHourFlags(entry.DialUpCPATimeSettings);
    Servers.push_back(entry);
  });
}

void TTaviMrvServerSetupObject::Save(TQsmRegNode& node) const {
  SaveSetupValues(node, *this);

  const bool all_clear = AllDaysClear(DialUpCPADays);
  for (int day = 0; day < 7; ++day) {
    // Writes the full mask for an empty week, the same meaning that Load gives it.
    node.WriteInt(NumberedName("DialUpCPADay%d", day), all_clear ? 0xFFFFFF : PackHourFlags(DialUpCPADays[day]));
  }

  int i = 1;
  for (int32_t action : DialUpActions) node.WriteInt(NumberedName("DialUpAct.%03d", i++), action);

  node.WriteBool("FailoverActive", FailoverActive);

  i = 1;
  for (const TTaviMrvServerSetupEntry& entry : Servers) {
    TQsmRegNode* child = node.OpenKey(ListChildName(i++), true);
    // The number is used up even when the node cannot be opened, so later entries keep their
    // position.
    if (child == nullptr) continue;
    entry.WriteCommon(*child);
    SaveSetupValues(*child, entry);
    // An entry without any hour is written as 0, which Load turns into all hours.
    child->WriteInt("DialUpCPATimeSettings", PackHourFlags(entry.DialUpCPATimeSettings));
  }
}

// ---- TTaviPlavikServerSetupObject ----

void TTaviPlavikServerSetupObject::Load(const TQsmRegNode* node) {
  if (node == nullptr) return;
  ForEachChildNode(*node, [this](const TQsmRegNode& child) {
    TTaviPlavikServerSetupEntry entry;
    if (entry.ReadCommon(child)) Servers.push_back(entry);
  });
}

void TTaviPlavikServerSetupObject::Save(TQsmRegNode& node) const {
  int i = 1;
  for (const TTaviPlavikServerSetupEntry& entry : Servers) {
    TQsmRegNode* child = node.OpenKey(ListChildName(i++), true);
    if (child != nullptr) entry.WriteCommon(*child);
  }
}
