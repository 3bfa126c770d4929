// How a parameter of a system type's match template and its value controls
// in the action editor convert: one entry per parameter kind, which loading a
// template into the dialog and building one from it both use.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "server/match/param_match_action.h"
#include "setup/actioneditor/act_aux_dlg.h"

// The controls of one parameter: the value control and, for a date-time, the time picker.
struct TParamControls {
  TControlState& Value;
  TControlState* Time = nullptr;
};

struct TParamConversion {
  EMatchKind Kind;
  TValueItems Items;
  // Puts a value that its list cannot show into its range, in place; none: every value shows.
  void (*Correct)(TMatchValue& value);
  // The value into the controls; false: the controls keep what they held.
  bool (*Show)(const TMatchValue& value, const TParamControls& controls);
  // The controls' value; false: they hold no value (the parameter stays not given).
  bool (*Read)(const TParamControls& controls, TMatchValue& value);
};

// The conversion of a parameter of the kind shown with the items; none for
// the data block and for a pair that no control offers.
const TParamConversion* FindParamConversion(EMatchKind kind, TValueItems items);

// The date and time both pickers show for a time stamp, without any time
// zone: from 0001-01-01 00:00 on, milliseconds past a day carried into the
// next. A day number below 1 shows 0001-01-01 at its time of day held within
// the day.
TPickerMoment PickerMomentOfTimeStamp(const TQsmNativeDateTime& stamp);
// The time stamp of the date and the time of day (day number from 1).
TQsmNativeDateTime TimeStampOfPickers(const TDateValue& date, const TTimeValue& time);

// The registry text form: 32 upper-case hexadecimal digits in braces, hyphens
// after the 8th, 12th, 16th and 20th; the first three groups are the
// little-endian numbers of the first 8 bytes.
std::string GuidRegistryText(const TaviAPI_Namespace::TTaviGuid& guid);
// Exactly 38 characters of that form, digits in either case; false (guid
// left alone) for any other text.
bool ParseGuidRegistryText(std::string_view text, TaviAPI_Namespace::TTaviGuid& guid);
