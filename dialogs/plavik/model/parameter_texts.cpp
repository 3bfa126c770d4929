#include "dialogs/plavik/model/parameter_texts.h"

#include <charconv>
#include <istream>
#include <limits>
#include <locale>
#include <streambuf>
#include <string_view>

#include "dialogs/plavik/model/conversion_exception.h"
#include "dialogs/plavik/model/enum_values_info.h"
#include "dialogs/plavik/model/value_texts.h"

namespace PlxPLC {

namespace {

// The room of the date-time and GUID texts, in units.
constexpr int32_t kTextRoom = 64;
constexpr std::u16string_view kNoVideoResults = u"0 0 0 0 0 ''";

// The text's code units as 8-bit characters, one for one; those outside
// ASCII become a character that no number and no white space has.
std::string Narrow(std::u16string_view text) {
  std::string narrow(text.size(), '\x80');
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] < 0x80) narrow[i] = static_cast<char>(text[i]);
  }
  return narrow;
}

// Numbers read from a text as an input stream in the classic locale reads
// them: white space skipped, an optional sign, decimal digits (for a double a
// point and an exponent too), the rest left. A failed read leaves its target
// and fails every later one. The text must outlive the stream.
class NumberStream {
 public:
  explicit NumberStream(std::string_view narrow) : in_(&buffer_) {
    buffer_.Attach(narrow);
    in_.imbue(std::locale::classic());
  }

  template <class T>
  bool Read(T& target) {
    T read{};
    if (!(in_ >> read)) return false;
    target = read;
    return true;
  }

  // No read has failed and the text goes on after the last number.
  bool Good() const { return in_.good(); }
  // The characters consumed so far.
  size_t Consumed() const { return buffer_.Consumed(); }

 private:
  // Reads the characters where they are.
  class ViewBuffer : public std::streambuf {
   public:
    void Attach(std::string_view text) {
      char* begin = const_cast<char*>(text.data());
      setg(begin, begin, begin + text.size());
    }
    size_t Consumed() const { return static_cast<size_t>(gptr() - eback()); }
  };

  ViewBuffer buffer_;
  std::istream in_;
};

template <class T>
void ReadNumber(const std::u16string& text, T& target) {
  NumberStream(Narrow(text)).Read(target);
}

std::u16string Ascii(std::string_view text) { return std::u16string(text.begin(), text.end()); }

template <class T>
std::u16string Decimal(T value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  return Ascii(std::string_view(digits, static_cast<size_t>(end - digits)));
}

// printf's "%g" (precision 6) in the C locale.
std::u16string GeneralDouble(double value) {
  char digits[32];
  const auto end = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 6).ptr;
  return Ascii(std::string_view(digits, static_cast<size_t>(end - digits)));
}

int32_t Length(const std::u16string& text) {
  constexpr size_t kMost = std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(text.size() < kMost ? text.size() : kMost);
}

[[noreturn]] void Refuse(int32_t value_type, const TPlavikPlcParameterVariant& value, const std::u16string& text) {
  TPlavikPlcConversionException refusal;
  refusal.ValueType = value_type;
  refusal.EnumType = value.EnumType;
  refusal.Text = text;
  throw refusal;
}

// The four 16-bit values of a Rect, the first in the lowest two bytes.
int16_t RectPart(int64_t packed, int index) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(packed) >> (16 * index)));
}

std::u16string RectText(int64_t packed) {
  std::u16string text;
  for (int i = 0; i < 4; ++i) {
    if (i != 0) text += u' ';
    text += Decimal(RectPart(packed, i));
  }
  return text;
}

int64_t RectValue(const std::u16string& text) {
  const std::string narrow = Narrow(text);
  NumberStream in(narrow);
  uint64_t packed = 0;
  for (int i = 0; i < 4; ++i) {
    int16_t part = 0;
    if (!in.Read(part)) break;
    packed |= uint64_t{static_cast<uint16_t>(part)} << (16 * i);
  }
  return static_cast<int64_t>(packed);
}

// One entry of a video result list: four 16-bit numbers, one unsigned
// 32-bit number and the name with its enclosing apostrophes.
struct TPlcVideoResultData {
  int16_t Coordinates[4] = {};
  uint32_t Number = 0;
  std::u16string Name;

  std::u16string Text() const {
    std::u16string text;
    for (int16_t coordinate : Coordinates) text += Decimal(coordinate) + u' ';
    return text + Decimal(Number) + u' ' + Name;
  }
};

size_t SkipLeading(std::u16string_view text, size_t at, char16_t c) {
  while (at < text.size() && text[at] == c) ++at;
  return at;
}

// The list's normalised text: entries joined by ", ", single spaces inside.
// The list ends before an entry without its five numbers, without both
// apostrophes of its name, or whose fifth number ends the text.
std::u16string VideoResultsText(std::u16string_view text) {
  const std::string narrow = Narrow(text);
  std::u16string result;
  size_t start = 0;
  for (;;) {
    const std::u16string_view input = text.substr(start);
    NumberStream in(std::string_view(narrow).substr(start));
    TPlcVideoResultData entry;
    for (int16_t& coordinate : entry.Coordinates) in.Read(coordinate);
    in.Read(entry.Number);
    if (!in.Good()) break;
    const size_t rest = in.Consumed();
    const size_t open = input.find(u'\'', rest);
    if (open == std::u16string_view::npos) break;
    const size_t close = input.find(u'\'', open + 1);
    if (close == std::u16string_view::npos) break;
    entry.Name = input.substr(open, close - open + 1);
    if (!result.empty()) result += u", ";
    result += entry.Text();
    size_t next = SkipLeading(input, close + 1, u' ');
    next = SkipLeading(input, next, u',');
    next = SkipLeading(input, next, u' ');
    start += next;
  }
  return result.empty() ? std::u16string(kNoVideoResults) : result;
}

void ReadText(TPlavikPlcParameterVariant& value, const std::u16string& text) {
  if (text.find(u'"') != std::u16string::npos) Refuse(value.Type, value, text);
  value.StringValue = text;
  value.IntValue = 0;
  value.Int64Value = 0;
}

}  // namespace

std::u16string ParameterValueToText(const TPlavikPlcParameterVariant& value, const TPlavikPlcEnumValuesInfo* table) {
  switch (value.Type) {
    case pvtBool:
      if (table != nullptr) return table->GetText(1, value.BoolValue ? 1 : 0);
      return value.BoolValue ? u"1" : u"0";
    case pvtInt64:
      return Decimal(value.Int64Value);
    case pvtDouble:
      return GeneralDouble(value.DoubleValue);
    case pvtWideString:
    case pvtEventType:
    case pvtResource:
      return value.StringValue;
    case pvtDateTime: {
      char16_t buffer[kTextRoom];
      return DateTimeToText(buffer, kTextRoom, value.DateTimeValue) ? std::u16string(buffer) : std::u16string();
    }
    case pvtGuid: {
      char16_t buffer[kTextRoom];
      return GuidToText(buffer, kTextRoom, value.GuidValue) ? std::u16string(buffer) : std::u16string();
    }
    case pvtMediaChannel:
      return Decimal(value.IntValue);
    case pvtRect:
      return RectText(value.Int64Value);
    case pvtDataSet:
      return value.StringValue.empty() ? std::u16string(kNoVideoResults) : value.StringValue;
    default:
      if (table != nullptr && value.EnumType != 0) {
        return table->GetText(static_cast<uint32_t>(value.EnumType), value.IntValue);
      }
      return Decimal(value.IntValue);
  }
}

void ParameterTextToValue(TPlavikPlcParameterVariant& value, const std::u16string& text,
                          const TPlavikPlcEnumValuesInfo* table) {
  switch (value.Type) {
    case pvtBool:
      if (table != nullptr) {
        value.BoolValue = table->GetValue(1, text) != 0;
      } else {
        int32_t number = 0;
        if (NumberStream(Narrow(text)).Read(number) && (number == 0 || number == 1)) value.BoolValue = number == 1;
      }
      break;
    case pvtInt64:
      ReadNumber(text, value.Int64Value);
      break;
    case pvtDouble:
      ReadNumber(text, value.DoubleValue);
      break;
    case pvtWideString:
    case pvtEventType:
    case pvtResource:
      ReadText(value, text);
      break;
    case pvtDateTime:
      if (!TextToDateTime(text.c_str(), Length(text), value.DateTimeValue)) Refuse(pvtDateTime, value, text);
      break;
    case pvtGuid:
      if (!TextToGuid(text.c_str(), Length(text), value.GuidValue)) Refuse(pvtGuid, value, text);
      value.StringValue.clear();
      break;
    case pvtMediaChannel:
      ReadNumber(text, value.IntValue);
      value.Int64Value = 0;
      value.StringValue.clear();
      break;
    case pvtRect:
      value.Int64Value = RectValue(text);
      break;
    case pvtDataSet:
      value.StringValue = VideoResultsText(text);
      break;
    default:
      if (table != nullptr && value.EnumType != 0) {
        value.IntValue = table->GetValue(static_cast<uint32_t>(value.EnumType), text);
      } else {
        ReadNumber(text, value.IntValue);
      }
      break;
  }
}

}  // namespace PlxPLC
