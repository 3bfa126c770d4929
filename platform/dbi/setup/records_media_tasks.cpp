// The media task record as the exports take it from and hand it to callers.
#include "platform/dbi/setup/records_media_tasks.h"

#include "framework/base/exception.h"
#include "platform/dbi/registry/setup/common_registry.h"

namespace {

constexpr const char* kRecordName = "MediaTask";

}  // namespace

const TPlxMediaTask& MediaTaskArgument(const TPlxMediaTask* record, const char* export_name) {
  if (record == nullptr) Zantor::ThrowInvalidParameter(kRecordName, export_name);
  return *record;
}

TPlxMediaTask& MediaTaskOutput(TPlxMediaTask* record, const char* export_name) {
  if (record == nullptr) Zantor::ThrowInvalidParameter(kRecordName, export_name);
  return *record;
}

TPlxMediaTask DefaultMediaTaskRecord() { return CPlxCommonRegistry::DefaultMediaTask(); }
