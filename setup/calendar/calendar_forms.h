// The calendar forms that the setup program keeps for the whole run. The time
// range editor is made for each time range it edits: EditTimeRange
// (time_range_settings.h); the check for a given time model:
// ShowTimeRangeCheck (time_range_check.h); the time range list for a time
// model: ShowTimeRanges (time_ranges_form.h).
#pragma once

class TFormRegistry;

// "TTimeRangeCheckForm": the time range check over the time model of the
// current setup (none before the first setup: every moment is "rest of time");
// "TTimeRangeOptionItemDlg", which the options dialog uses for a time range's
// options while it lives.
void RegisterCalendarForms(TFormRegistry& registry);
