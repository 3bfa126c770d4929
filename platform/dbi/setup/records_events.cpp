// Argument helpers of the event and alarm record exports.
#include "platform/dbi/setup/records_events.h"

#include "framework/base/exception.h"

void RaiseNullArgument(const ExportCall& call, const char* parameter) {
  Zantor::ThrowInvalidParameter(parameter, call.ExportName());
}

const char16_t* TextArgument(const ExportCall& call, const char16_t* text, const char* parameter) {
  if (text == nullptr) RaiseNullArgument(call, parameter);
  return text;
}

bool EntryListExport(const char* export_name, uint32_t registry, TPlxDBIGuidCallback callback, const uint8_t* parent,
                     void* user, int32_t* result,
                     TPlxSetupResult (CPlxClientSetup::*list)(const Zantor::Guid&, TPlxGuidListReceiver&)) {
  return RecordExport(export_name, registry, result, [&](CPlxClientSetup& setup, const ExportCall& call) {
    TPlxGuidCallbackReceiver receiver(callback, user, true);
    return (setup.*list)(IdArgument(call, parent, "ParentID"), receiver);
  });
}
