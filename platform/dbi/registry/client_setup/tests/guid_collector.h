#pragma once

#include <vector>

#include "platform/dbi/registry/setup/guid_list_receiver.h"

// The GUIDs of a list as a setup operation hands them out, and how often
// the list began.
class GuidCollector : public TPlxGuidListReceiver {
 public:
  void BeginList() override { ++resets; }
  void AddGuid(const Zantor::Guid& guid) override { guids.push_back(guid); }
  int resets = 0;
  std::vector<Zantor::Guid> guids;
};
