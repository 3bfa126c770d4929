// The record list exports: the sub-nodes of any node, sorted or in tree
// order, and the fixed lists of users, hardware modules, media channels,
// inputs, outputs, behavioural rules and events.
#include "platform/dbi/setup/records_shape.h"

extern "C" {

PLXDBI_API bool PlxRegistry_GetGUIDList(uint32_t registry, TPlxDBIGuidCallback callback, void* user,
                                        const char* path, bool reset, int32_t* result) {
  return RecordExport("PlxRegistry_GetGUIDList", registry, result, [&](CPlxClientSetup& setup) {
    return setup.GetGUIDList(callback, user, path, reset);
  });
}

PLXDBI_API bool PlxRegistry_GetSortedGUIDList(uint32_t registry, TPlxDBIGuidCallback callback, void* user,
                                              const char* path, const char* value_name, bool reset,
                                              int32_t* result) {
  return RecordExport("PlxRegistry_GetSortedGUIDList", registry, result, [&](CPlxClientSetup& setup) {
    return setup.GetSortedGUIDList(callback, user, path, value_name, reset);
  });
}

PLXDBI_API bool PlxRegistry_GetUserAccounts(uint32_t registry, TPlxDBIGuidCallback callback, void* user,
                                            int32_t* result) {
  return FixedListExport("PlxRegistry_GetUserAccounts", registry, callback, user, result,
                         RecordKindListPath(rkUser), nullptr);
}

PLXDBI_API bool PlxRegistry_GetHardwareModules(uint32_t registry, TPlxDBIGuidCallback callback, void* user,
                                               int32_t* result) {
  return FixedListExport("PlxRegistry_GetHardwareModules", registry, callback, user, result,
                         RecordKindListPath(rkHardwareModule), nullptr);
}

PLXDBI_API bool PlxRegistry_GetMediaChannels(uint32_t registry, TPlxDBIGuidCallback callback, void* user,
                                             int32_t* result) {
  return FixedListExport("PlxRegistry_GetMediaChannels", registry, callback, user, result,
                         RecordKindListPath(rkMediaChannel), "GlobalNumber");
}

PLXDBI_API bool PlxRegistry_GetIOInputs(uint32_t registry, TPlxDBIGuidCallback callback, void* user,
                                        int32_t* result) {
  return FixedListExport("PlxRegistry_GetIOInputs", registry, callback, user, result,
                         RecordKindListPath(rkInput), "GlobalNumber");
}

PLXDBI_API bool PlxRegistry_GetIOOutputs(uint32_t registry, TPlxDBIGuidCallback callback, void* user,
                                         int32_t* result) {
  return FixedListExport("PlxRegistry_GetIOOutputs", registry, callback, user, result,
                         RecordKindListPath(rkOutput), "GlobalNumber");
}

PLXDBI_API bool PlxRegistry_GetBehaviouralRules(uint32_t registry, TPlxDBIGuidCallback callback, void* user,
                                                int32_t* result) {
  return FixedListExport("PlxRegistry_GetBehaviouralRules", registry, callback, user, result,
                         RecordKindListPath(rkBehaviouralRule), "Order");
}

PLXDBI_API bool PlxRegistry_GetEvents(uint32_t registry, TPlxDBIGuidCallback callback, void* user,
                                      int32_t* result) {
  return FixedListExport("PlxRegistry_GetEvents", registry, callback, user, result,
                         RecordKindListPath(rkEvent), "Order");
}

}  // extern "C"
