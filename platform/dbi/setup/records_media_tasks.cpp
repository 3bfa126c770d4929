// The media task record as the exports take it from and hand it to callers.
#include "platform/dbi/setup/records_media_tasks.h"

#include "platform/dbi/data/dbi_errors.h"
#include "platform/dbi/registry/setup/common_registry.h"

namespace {

constexpr const char* kRecordName = "media task";

}  // namespace

const TPlxMediaTask& MediaTaskArgument(const TPlxMediaTask* record, const char* export_name) {
  if (record == nullptr) RaiseInvalidParameter(export_name, kRecordName);
  return *record;
}

TPlxMediaTask& MediaTaskOutput(TPlxMediaTask* record, const char* export_name) {
  if (record == nullptr) RaiseInvalidParameter(export_name, kRecordName);
  return *record;
}

TPlxMediaTask DefaultMediaTaskRecord() { return CPlxCommonRegistry::DefaultMediaTask(); }
