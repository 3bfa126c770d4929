#include "dialogs/plavik/model/action_class_info.h"

#include "dialogs/common/enumerated_records.h"

namespace PlxPLC {

TPlavikPlcActionClassInfo::TPlavikPlcActionClassInfo(const TPlavikActionClassPlainInfo& record)
    : ClassCode(record.Code), Priority(record.Priority), Flags(record.Flags), Names(record) {}

TPlavikPlcActionClassInfoList::TPlavikPlcActionClassInfoList() {
  const std::vector<TPlavikActionClassPlainInfo> records = EnumeratedRecords<TPlavikActionClassPlainInfo>(
      Plavik_Action_GetNumberOfActionClasses(), [](TPlavikActionClassPlainInfo* records, uint32_t capacity) {
        return Plavik_Action_EnumerateActionClasses(records, static_cast<int32_t>(capacity));
      });
  classes_.reserve(records.size());
  for (const auto& record : records) classes_.emplace_back(record);
}

}  // namespace PlxPLC
