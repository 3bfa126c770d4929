#include "setup/calendar/time_range_check.h"

#include <optional>
#include <string>
#include <utility>

#include "base/time_stamp.h"
#include "dialogs/common/dialog_services.h"
#include "dialogs/common/regional_settings.h"
#include "setup/calendar/calendar_text.h"
#include "setup/toolkit/message_dialogs.h"
#include "setup/toolkit/taviset_string.h"
#include "setupmodel/time_ranges.h"

namespace {

constexpr int kDateLength = 10;
constexpr int kTimeLength = 5;

TEditState& AddField(TFormState& form, const char* label, const char* caption, const char* name) {
  auto& text = form.Add<TLabelState>(label);
  text.Caption = caption;
  text.FocusControl = name;
  return form.Add<TEditState>(name);
}

TEditState& AddResult(TFormState& form, const char* label, const char* caption, const char* name) {
  auto& result = AddField(form, label, caption, name);
  result.ReadOnly = true;
  result.TabStop = false;
  result.Colour = TColour::ButtonFace;
  return result;
}

// The time in the short time format. Five characters leave no room for a 12-hour
// format's AM or PM: there a time without it is read on the 24-hour clock.
std::optional<TTimeValue> ParseTypedTime(const IRegionalSettings& regional, const std::string& text) {
  std::optional<TTimeValue> time = regional.ParseTime(text, TTimeFormat::Short);
  const std::string format = regional.ShortTimeFormat();
  if (!time && (format.find("AP") != std::string::npos || format.find("ap") != std::string::npos))
    time = regional.ParseTime(text, "H" + regional.TimeSeparator() + "mm");
  return time;
}

}  // namespace

TTimeRangeCheckModel::TTimeRangeCheckModel(TTimeModelSource timeModel)
    : TFormPresenter("TTimeRangeCheckForm"), m_timeModel(std::move(timeModel)) {
  TFormState& form = Form();
  form.Caption = "Time range priority check  - highest to lowest ";
  form.Border = TBorderStyle::Dialog;
  form.Position = TFormPosition::OwnerCenter;
  form.ClientWidth = 360;
  form.DefaultButton = "btnFind";
  form.CancelButton = "btnClose";

  AddField(form, "lblDate", "Date:", "edtDate").MaxLength = kDateLength;
  AddField(form, "lblTime", "Time:", "edtTime").MaxLength = kTimeLength;
  form.Add<TButtonState>("btnFind").Caption = "Find";
  AddResult(form, "lblDateTime", "Searched date/time:", "edtDateTime");
  AddResult(form, "lblTimeRange", "Active time range:", "edtTimeRange");
  form.Add<TPanelState>("pnlButtons");
  auto& close = form.Add<TButtonState>("btnClose", "pnlButtons");
  close.Caption = "Close";
  close.ModalResult = ModalResult::Cancel;

  On("btnFind", TEventKind::Click, [this](TFormEvent&) { FindClick(); });
}

void TTimeRangeCheckModel::FormShow() {
  // Every showing starts empty.
  for (const char* name : {"edtDate", "edtTime", "edtDateTime", "edtTimeRange"})
    Form().Get<TEditState>(name).Text.clear();
  Form().ActiveControl = "edtDate";
}

void TTimeRangeCheckModel::FindClick() {
  TFormState& form = Form();
  const IRegionalSettings& regional = RegionalSettings();
  const std::optional<TDateValue> date = regional.ParseDate(form.Get<TEditState>("edtDate").Text);
  if (!date) {
    ErrorDialogById(0, CalendarText::InvalidDate, 0, ButtonsOK, 0);
    form.ActiveControl = "edtDate";
    return;
  }
  const std::optional<TTimeValue> time = ParseTypedTime(regional, form.Get<TEditState>("edtTime").Text);
  if (!time) {
    ErrorDialogById(0, CalendarText::InvalidTime, 0, ButtonsOK, 0);
    form.ActiveControl = "edtTime";
    return;
  }
  TQsmSystemTime moment;
  moment.Year = static_cast<uint32_t>(date->Year);
  moment.Month = static_cast<uint32_t>(date->Month);
  moment.Day = static_cast<uint32_t>(date->Day);
  moment.DayOfWeek = static_cast<uint32_t>(DayOfWeek(*date));
  moment.Hour = static_cast<uint32_t>(time->Hour);
  moment.Minute = static_cast<uint32_t>(time->Minute);
  form.Get<TEditState>("edtDateTime").Text =
      regional.FormatDate(*date) + " " + regional.FormatTime({time->Hour, time->Minute, 0, 0}, TTimeFormat::Long);

  std::string found = TaviSetString(CalendarText::RestOfTime);
  if (const TTimeRanges* model = m_timeModel ? m_timeModel() : nullptr) {
    TTimeRange* active = nullptr;
    if (model->TimeRanges.FindByID(model->TimeRanges.FindActive(moment, model->Holidays, model->Vacations), active))
      found = active->Name;
  }
  form.Get<TEditState>("edtTimeRange").Text = found;
}

void ShowTimeRangeCheck(const TTimeRanges& timeModel) {
  TTimeRangeCheckModel form([&timeModel] { return &timeModel; });
  form.Create();
  DialogServices().ShowModal(form);
}
