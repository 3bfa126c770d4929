// The action log settings of a setup: for each action type whether a carried-out
// action is logged in the action database (DB), sent to the operators (User) and
// to the device clients (Com). Kept below "Globals/LogData", one node per type id.
#pragma once

#include <cstdint>
#include <vector>

#include "base/ptr_vector.h"
#include "messages/foreign_action_library.h"

class TQsmRegNode;

using TaviAPI_Namespace::TForeignActionCatalogue;

// A count of this or more is taken as none.
constexpr int32_t kForeignActionCountLimit = 10000;
// Type ids of foreign actions: the base plus the library's code.
constexpr int32_t kMrvLogTypeBase = 4096;
constexpr int32_t kPlxLogTypeBase = 8192;

// The codes a catalogue lists, in its order, read from records of the
// catalogue's own size; none when the catalogue is absent, its count is not
// above 0 or not below the limit, or its record does not hold the code.
std::vector<int32_t> ForeignActionCodes(const TForeignActionCatalogue* catalogue);

class CSetupLogInfo {
 public:
  explicit CSetupLogInfo(int32_t type_id, bool com = true) : TypeID(type_id), Com(com) {}

  // No node: nothing. The bool values of the child named by the type id.
  void ReadFromRegistry(const TQsmRegNode* node);
  // No node: nothing. Creates the child when missing.
  void WriteToRegistry(TQsmRegNode* node) const;
  // The entry's flags become those of its type.
  void Apply() const;

  int32_t TypeID;
  bool DB = true;
  bool User = true;
  bool Com;
};

class CSetupLogInfoList : public CTPtrVector<CSetupLogInfo, 32, 32> {
 public:
  // The catalogue type ids that a setup may set, in list order.
  static const int32_t kTypeIds[];
  static const int32_t kTypeIdCount;

  // Rebuilds the list: every catalogue id, then each foreign catalogue's actions
  // (Com false), each read from node (may be null).
  void ReadFromRegistry(const TQsmRegNode* node, const TForeignActionCatalogue* mrv = nullptr,
                        const TForeignActionCatalogue* plx = nullptr);
  void WriteToRegistry(TQsmRegNode* node);
  void Apply();
  // The entry of a type id, or null; under the caller's lock.
  CSetupLogInfo* Find(int32_t type_id);
};
