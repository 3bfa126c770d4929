/*
 * Registers factories for two calendar forms. Both forms get the function CurrentTimeModel instead
 * of a pointer taken at registration, so the time model is looked up in the setup that is current
 * when they ask.
 */
#include "setup/calendar/calendar_forms.h"

#include <memory>

#include "dialogs/common/form_registry.h"
#include "setup/calendar/time_range_check.h"
#include "setup/calendar/time_range_option_dlg.h"
#include "setup/toolkit/current_setup.h"
#include "setup/toolkit/option_item_editor.h"
#include "setupmodel/server_setup.h"

namespace {

const TTimeRanges* CurrentTimeModel() {
  const CServerSetupObject* setup = CurrentSetup();
  return setup ? &setup->TimeRanges : nullptr;
}

// The program's option dialog: while it lives the options dialog edits a time
// range's options through it.
class TProgramOptionItemDlg : public TTimeRangeOptionItemDlg {
 public:
  TProgramOptionItemDlg() : TTimeRangeOptionItemDlg(CurrentTimeModel) {
    // The editor function captures this dialog's address, so it must not outlive the dialog; the
    // destructor takes it back.
    SetOptionItemEditor([this](CTimeRangeOptionItem& item) { return EditTimeRangeOption(*this, item); });
  }
  ~TProgramOptionItemDlg() override { SetOptionItemEditor(nullptr); }
};

}  // namespace

void RegisterCalendarForms(TFormRegistry& registry) {
  registry.Register("TTimeRangeCheckForm", [] { return std::make_unique<TTimeRangeCheckModel>(CurrentTimeModel); });
  registry.Register("TTimeRangeOptionItemDlg", [] { return std::make_unique<TProgramOptionItemDlg>(); });
}
