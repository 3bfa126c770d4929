// What the dispatcher and the runtime resources need of the setup in force:
// the resource lists, the user list, the named actions and mapping rules, the
// option records. The server's setup object implements it.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "setupmodel/setup_ressources.h"

class CDispatchUserList;
class TNamedActionList;
class TMappingRuleList;
class CTimeRangeOptions;
class TTimeRangeList;
class CQsmIIServerList;
struct TServerInternals;

class CDispatchSetup {
 public:
  virtual ~CDispatchSetup() = default;

  virtual TSetupRessources& Ressources() = 0;
  virtual CDispatchUserList& Users() = 0;
  virtual TNamedActionList& NamedActions() = 0;
  virtual TMappingRuleList& MappingRules() = 0;
  virtual const TServerInternals& Internals() = 0;
  // The special conditions are on ("ConditionEnabled").
  virtual bool ConditionEnabled() { return false; }
  // The time range that was in force before the current one and its name;
  // -1 when there was none.
  virtual int64_t GetPreviousTimeRange(std::string& /*name*/) { return -1; }
  // The options of the time ranges; none when the setup has none.
  virtual CTimeRangeOptions* TimeRangeOptions() { return nullptr; }
  // The setup's simultaneity relations (none: this setup has none).
  virtual class CRelationList* Relations() { return nullptr; }
  // The virtual PTZ channels: foreign video input -> video output (none: no channels).
  virtual const std::map<int32_t, int32_t>* VirtualPTZChannels() { return nullptr; }
  // The time ranges (none: the setup has none) and the one in force (-1: none yet).
  virtual TTimeRangeList* TimeRanges() { return nullptr; }
  virtual int64_t GetActiveTimeRange() { return -1; }
  // The range in force becomes the previous one, id the one in force.
  virtual void SetActiveTimeRange(int64_t /*id*/) {}
  // The servers of the older matrix product (none: the setup has none).
  virtual CQsmIIServerList* QsmServers() { return nullptr; }
};
