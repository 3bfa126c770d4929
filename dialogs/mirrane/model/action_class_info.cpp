#include "dialogs/mirrane/model/action_class_info.h"

#include "dialogs/mirrane/model/plain_records.h"

namespace MrvPLC {

TPlcActionClassInfoList::TPlcActionClassInfoList() {
  const std::vector<TMrvActionClassPlainInfo> records = EnumeratedRecords<TMrvActionClassPlainInfo>(
      MrvAct_GetNumberOfActionClasses(),
      [](TMrvActionClassPlainInfo* out, uint32_t n) { return MrvAct_EnumerateActionClasses(out, n); });
  classes.reserve(records.size());
  for (const TMrvActionClassPlainInfo& record : records) {
    classes.push_back(TPlcActionClassInfo{record.ClassCode, TPlcNameStrings(record)});
  }
}

}  // namespace MrvPLC
