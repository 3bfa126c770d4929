#include "setup/actioneditor/parameter_conversions.h"

#include <algorithm>

#include "base/day_number_date.h"
#include "base/time_stamp.h"

namespace {

using TaviAPI_Namespace::TTaviGuid;

constexpr int64_t kMsPerDay = kMillisecondsPerDay;
constexpr int kResourceTypeCount = 5;
constexpr int8_t kFirstMeasureTime = 'A';
constexpr int8_t kLastMeasureTime = 'E';

template <class T>
T* As(TControlState* control) {
  return control != nullptr && control->Kind == T::kKind ? static_cast<T*>(control) : nullptr;
}
template <class T>
T* As(const TParamControls& controls) {
  return As<T>(&controls.Value);
}

bool ShowSpin(const TParamControls& controls, int32_t value) {
  auto* spin = As<TSpinEditState>(controls);
  if (spin == nullptr) return false;
  spin->SetValue(value);
  return true;
}

bool ReadSpin(const TParamControls& controls, TMatchValue& value) {
  const auto* spin = As<TSpinEditState>(controls);
  if (spin == nullptr) return false;
  value.Number = TActAuxPresenter::SpinNumber(*spin);  // an int64 widens with its sign
  return true;
}

// An int32 as it is, an int64 by its low 32 bits taken signed.
bool ShowNumber(const TMatchValue& value, const TParamControls& controls) {
  return ShowSpin(controls, static_cast<int32_t>(static_cast<uint32_t>(value.Number)));
}

bool ShowText(const TMatchValue& value, const TParamControls& controls) {
  auto* edit = As<TEditState>(controls);
  if (edit == nullptr) return false;
  edit->Text = value.Text;
  return true;
}

bool ReadText(const TParamControls& controls, TMatchValue& value) {
  const auto* edit = As<TEditState>(controls);
  if (edit == nullptr) return false;
  value.Text = edit->Text;
  return true;
}

bool ShowItem(const TParamControls& controls, int64_t index) {
  auto* combo = As<TComboBoxState>(controls);
  if (combo == nullptr || index < 0 || index >= static_cast<int64_t>(combo->Items.size())) return false;
  combo->Select(static_cast<int>(index));
  return true;
}

// The selected item's index, -1 with none.
bool ReadItem(const TParamControls& controls, int& index) {
  const auto* combo = As<TComboBoxState>(controls);
  if (combo == nullptr) return false;
  index = combo->ItemIndex >= 0 && combo->ItemIndex < static_cast<int>(combo->Items.size()) ? combo->ItemIndex : -1;
  return true;
}

// "True" is item 0, "False" item 1.
bool ShowBool(const TMatchValue& value, const TParamControls& controls) {
  return ShowItem(controls, value.Number != 0 ? 0 : 1);
}

bool ReadBool(const TParamControls& controls, TMatchValue& value) {
  int index = -1;
  if (!ReadItem(controls, index)) return false;
  value.Number = index == 0 ? 1 : 0;
  return true;
}

void CorrectResourceType(TMatchValue& value) {
  const auto type = static_cast<int32_t>(value.Number);
  if (type < 0 || type >= kResourceTypeCount) value.Number = 0;
}

bool ShowResourceType(const TMatchValue& value, const TParamControls& controls) {
  return ShowItem(controls, static_cast<int32_t>(value.Number));
}

bool ReadResourceType(const TParamControls& controls, TMatchValue& value) {
  int index = -1;
  if (!ReadItem(controls, index)) return false;
  value.Number = index;
  return true;
}

// The character compared as a signed byte.
void CorrectMeasureTime(TMatchValue& value) {
  const auto c = static_cast<int8_t>(value.Number);
  value.Number = c < kFirstMeasureTime || c > kLastMeasureTime ? kFirstMeasureTime : c;
}

bool ShowMeasureTime(const TMatchValue& value, const TParamControls& controls) {
  return ShowItem(controls, static_cast<int8_t>(value.Number) - kFirstMeasureTime);
}

// "A" plus the index: one below "A" with no item selected.
bool ReadMeasureTime(const TParamControls& controls, TMatchValue& value) {
  int index = -1;
  if (!ReadItem(controls, index)) return false;
  value.Number = static_cast<int8_t>(kFirstMeasureTime + index);
  return true;
}

bool ShowGuid(const TMatchValue& value, const TParamControls& controls) {
  auto* edit = As<TEditState>(controls);
  if (edit == nullptr) return false;
  edit->Text = GuidRegistryText(value.Guid);
  return true;
}

bool ReadGuid(const TParamControls& controls, TMatchValue& value) {
  const auto* edit = As<TEditState>(controls);
  return edit != nullptr && ParseGuidRegistryText(edit->Text, value.Guid);
}

bool ShowTimeStamp(const TMatchValue& value, const TParamControls& controls) {
  auto* date = As<TDateTimePickerState>(controls);
  auto* time = As<TDateTimePickerState>(controls.Time);
  if (date == nullptr || time == nullptr) return false;
  const TPickerMoment moment = PickerMomentOfTimeStamp(value.DateTime);
  for (TDateTimePickerState* picker : {date, time}) {
    picker->Date = moment.Date;
    picker->Time = moment.Time;
  }
  return true;
}

bool ReadTimeStamp(const TParamControls& controls, TMatchValue& value) {
  const auto* date = As<TDateTimePickerState>(controls);
  const auto* time = As<TDateTimePickerState>(controls.Time);
  if (date == nullptr || time == nullptr) return false;
  value.DateTime = TimeStampOfPickers(date->Date, time->Time);
  return true;
}

constexpr TParamConversion kConversions[] = {
    {EMatchKind::Int32, TValueItems::None, nullptr, ShowNumber, ReadSpin},
    {EMatchKind::Int64, TValueItems::None, nullptr, ShowNumber, ReadSpin},
    {EMatchKind::String, TValueItems::None, nullptr, ShowText, ReadText},
    {EMatchKind::Bool, TValueItems::TrueFalse, nullptr, ShowBool, ReadBool},
    {EMatchKind::Guid, TValueItems::None, nullptr, ShowGuid, ReadGuid},
    {EMatchKind::DateTime, TValueItems::None, nullptr, ShowTimeStamp, ReadTimeStamp},
    {EMatchKind::Int32, TValueItems::ResourceTypes, CorrectResourceType, ShowResourceType, ReadResourceType},
    {EMatchKind::Int8, TValueItems::MeasureTimes, CorrectMeasureTime, ShowMeasureTime, ReadMeasureTime},
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The bytes in the order the text shows them: the three numbers from their last byte.
constexpr int kTextOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
constexpr size_t kGuidTextLength = 38;

bool IsHyphenAt(size_t i) { return i == 9 || i == 14 || i == 19 || i == 24; }

}  // namespace

const TParamConversion* FindParamConversion(EMatchKind kind, TValueItems items) {
  for (const TParamConversion& conversion : kConversions)
    if (conversion.Kind == kind && conversion.Items == items) return &conversion;
  return nullptr;
}

TPickerMoment PickerMomentOfTimeStamp(const TQsmNativeDateTime& stamp) {
  int64_t m = std::clamp<int64_t>(stamp.Time, 0, kMsPerDay - 1);
  if (stamp.Date >= 1) m = std::max<int64_t>(0, (static_cast<int64_t>(stamp.Date) - 1) * kMsPerDay + stamp.Time);
  const TDayNumberDate date = DateOfDayNumber(m / kMsPerDay + 1);
  const auto ms = static_cast<int>(m % kMsPerDay);
  return {TDateValue{static_cast<int>(date.Year), static_cast<int>(date.Month), static_cast<int>(date.Day)},
          TTimeValue{ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000}};
}

TQsmNativeDateTime TimeStampOfPickers(const TDateValue& date, const TTimeValue& time) {
  int32_t day = 0;
  if (date.Year >= 1 && date.Day >= 1)
    day = DayNumber(static_cast<uint32_t>(date.Year), static_cast<uint32_t>(date.Month),
                    static_cast<uint32_t>(date.Day));
  int64_t m = (static_cast<int64_t>(day) - 1) * kMsPerDay + time.Hour * 3600000LL + time.Minute * 60000LL +
              time.Second * 1000LL + time.Millisecond;
  // A date no calendar holds: the first day.
  if (day < 1 || m < 0) m = 0;
  return TQsmNativeDateTime{static_cast<int32_t>(m % kMsPerDay), static_cast<int32_t>(m / kMsPerDay + 1)};
}

std::string GuidRegistryText(const TTaviGuid& guid) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text = "{";
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    const uint8_t byte = guid.Bytes[kTextOrder[i]];
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0xF];
  }
  return text + "}";
}

bool ParseGuidRegistryText(std::string_view text, TTaviGuid& guid) {
  if (text.size() != kGuidTextLength || text.front() != '{' || text.back() != '}') return false;
  TTaviGuid parsed{};
  int digits = 0;
  for (size_t i = 1; i + 1 < text.size(); ++i) {
    if (IsHyphenAt(i)) {
      if (text[i] != '-') return false;
      continue;
    }
    const int digit = HexDigit(text[i]);
    if (digit < 0) return false;
    uint8_t& byte = parsed.Bytes[kTextOrder[digits / 2]];
    byte = static_cast<uint8_t>(digits % 2 == 0 ? digit << 4 : byte | digit);
    ++digits;
  }
  guid = parsed;
  return true;
}
