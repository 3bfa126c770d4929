#include "setup/calendar/calendar_forms.h"

#include <memory>

#include "dialogs/common/form_registry.h"
#include "setup/calendar/time_range_check.h"
#include "setup/shell/current_setup.h"
#include "setupmodel/server_setup.h"

void RegisterCalendarForms(TFormRegistry& registry) {
  registry.Register("TTimeRangeCheckForm", [] {
    return std::make_unique<TTimeRangeCheckModel>([]() -> const TTimeRanges* {
      const CServerSetupObject* setup = CurrentSetup();
      return setup ? &setup->TimeRanges : nullptr;
    });
  });
}
