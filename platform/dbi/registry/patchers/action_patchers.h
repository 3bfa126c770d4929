#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <set>
#include <vector>

#include "framework/base/guid.h"
#include "platform/actions/include/plx_actions.h"

class CPlxCommonRegistry;
struct TPlxRecordList;

// Patchers of the action texts stored in a setup: every entry's "Value" is
// parsed with the platform action library, the parameters that the selectors
// take are handed to PatchParameter, and a changed action is stored back as
// "@" + its text form. An entry whose text changed nothing keeps its text.
class TActionPatcherBase {
 public:
  // The parameter value types and domains that qualify; an empty set takes all.
  TActionPatcherBase(std::set<int32_t> value_types, std::set<int32_t> domains);
  // True when it changed the value; only the ID is ever changed.
  virtual bool PatchParameter(TMediaChannelID& value) = 0;
  virtual ~TActionPatcherBase();

  // Every action list of the setup under its lock: rules by "Order" with their
  // "Reactions" by "Order" and "Trigger" in node order; blocking filters by
  // "Order" with "ActivateBy", "DeactivateBy" and "FilterActions" by "Order";
  // events by "Order" with, per recording task by "Order", its "StartBy" (node
  // order) and "OnStart" (by "Order"), then the event's "StartBy", "StopBy"
  // (node order), "OnStart" and "OnStop" (by "Order"). Missing lists are
  // skipped; an error of the tree ends the walk with what was patched kept.
  void PatchSetup(CPlxCommonRegistry& setup);
  // The entries of one list; unknown GUIDs, empty and unparsable texts skipped.
  void PatchRecords(CPlxCommonRegistry& setup, const std::vector<Zantor::Guid>& entries);

  bool Selects(const TPlavikParameterPlainInfo& info) const;

 private:
  // The records of each list below the parent, patched where the list exists.
  void PatchLists(CPlxCommonRegistry& setup, const Zantor::Guid& parent,
                  std::initializer_list<const TPlxRecordList*> lists);

  std::set<int32_t> value_types_;
  std::set<int32_t> domains_;
};

// MediaChannel parameters of the domains VideoInput, PTZHead and AudioInput.
inline const std::set<int32_t> kMediaChannelValueTypes{pvtMediaChannel};
inline const std::set<int32_t> kMediaChannelDomains{4, 8, 11};

// Adds the offset (64-bit, wrapping) to IDs above 0.
class TMediaChannelOffsetPatcher : public TActionPatcherBase {
 public:
  explicit TMediaChannelOffsetPatcher(int64_t offset);
  bool PatchParameter(TMediaChannelID& value) override;

 private:
  int64_t offset_;
};

// Replaces IDs above 0 that the table holds; element i of old_ids maps to
// element i of new_ids, a later duplicate of an old ID not replacing the first.
class TMediaChannelListPatcher : public TActionPatcherBase {
 public:
  TMediaChannelListPatcher(const int64_t* old_ids, const int64_t* new_ids, int32_t count);
  bool PatchParameter(TMediaChannelID& value) override;

 private:
  std::map<int64_t, int64_t> map_;
};
