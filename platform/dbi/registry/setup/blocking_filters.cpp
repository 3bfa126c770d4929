// Blocking filters: their activation and deactivation conditions and the
// filter actions, each entry an action text with its type and order.
#include "platform/dbi/registry/setup/common_registry.h"
#include "platform/dbi/registry/setup/record_lists.h"

using Zantor::Guid;

namespace {

TPlxSetupResult SetFilterEntry(CPlxCommonRegistry& setup, const TPlxRecordList& list, const Guid& filter, Guid& entry,
                               int32_t type, int32_t& order, const char16_t* value) {
  const TPlxSetting settings[] = {Int32Setting("Type", type), OrderSetting(order), WideSetting("Value", value)};
  return setup.SetRecordSettings(list, filter, entry, &order, settings);
}

}  // namespace

TPlxSetupResult CPlxCommonRegistry::SetBlockingFilterSettings(Guid& filter, bool initially_active, int32_t& order,
                                                              const char16_t* name) {
  const TPlxSetting settings[] = {BoolSetting("InitiallyActive", initially_active), OrderSetting(order),
                                  WideSetting("Name", name)};
  return SetRecordSettings(kBlockingFilters, kNoParent, filter, &order, settings);
}

TPlxSetupResult CPlxCommonRegistry::SetBlockingFilterActivateBySettings(const Guid& filter, Guid& entry, int32_t type,
                                                                        int32_t& order, const char16_t* value) {
  return SetFilterEntry(*this, kFilterActivateBy, filter, entry, type, order, value);
}

TPlxSetupResult CPlxCommonRegistry::SetBlockingFilterDeactivateBySettings(const Guid& filter, Guid& entry, int32_t type,
                                                                          int32_t& order, const char16_t* value) {
  return SetFilterEntry(*this, kFilterDeactivateBy, filter, entry, type, order, value);
}

TPlxSetupResult CPlxCommonRegistry::SetBlockingFilterFilterActionSettings(const Guid& filter, Guid& entry, int32_t type,
                                                                          int32_t& order, const char16_t* value) {
  return SetFilterEntry(*this, kFilterActions, filter, entry, type, order, value);
}
