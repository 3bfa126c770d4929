#include "dialogs/common/regional_settings.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace {

enum class TToken : uint8_t { Literal, Day, DayName, Month, MonthName, Year, Hour12, Hour24, Minute, Second, Milli, AmPm, Zone };

struct TFormatItem {
  TToken Token;
  int Count;         // letters of the token (dd: 2)
  std::string Text;  // literal text
};

bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
char Lower(char c) { return IsUpper(c) ? static_cast<char>(c - 'A' + 'a') : c; }

std::vector<TFormatItem> Tokens(std::string_view format) {
  std::vector<TFormatItem> items;
  auto literal = [&](std::string text) {
    if (!items.empty() && items.back().Token == TToken::Literal)
      items.back().Text += text;
    else
      items.push_back({TToken::Literal, 0, std::move(text)});
  };
  for (size_t i = 0; i < format.size();) {
    const char c = format[i];
    if (c == '\'') {
      if (i + 1 < format.size() && format[i + 1] == '\'') {
        literal("'");
        i += 2;
        continue;
      }
      size_t end = i + 1;
      std::string text;
      while (end < format.size()) {
        if (format[end] == '\'') {
          if (end + 1 < format.size() && format[end + 1] == '\'') {
            text += '\'';
            end += 2;
            continue;
          }
          break;
        }
        text += format[end++];
      }
      literal(text);
      i = end + 1;
      continue;
    }
    size_t run = i;
    while (run < format.size() && format[run] == c) ++run;
    const int count = static_cast<int>(run - i);
    auto token = [&](TToken t, int letters) {
      items.push_back({t, letters, {}});
      i += static_cast<size_t>(letters);
    };
    switch (c) {
      case 'd': token(count >= 3 ? TToken::DayName : TToken::Day, std::min(count, 4)); break;
      case 'M': token(count >= 3 ? TToken::MonthName : TToken::Month, std::min(count, 4)); break;
      case 'y':
        if (count >= 4) token(TToken::Year, 4);
        else if (count >= 2) token(TToken::Year, 2);
        else literal(std::string(1, format[i++]));
        break;
      case 'h': token(TToken::Hour12, std::min(count, 2)); break;
      case 'H': token(TToken::Hour24, std::min(count, 2)); break;
      case 'm': token(TToken::Minute, std::min(count, 2)); break;
      case 's': token(TToken::Second, std::min(count, 2)); break;
      case 'z': token(TToken::Milli, count >= 3 ? 3 : 1); break;
      case 't': token(TToken::Zone, count); break;
      case 'A':
      case 'a':
        if (i + 1 < format.size() && Lower(format[i + 1]) == 'p') token(TToken::AmPm, 2);
        else token(TToken::AmPm, 1);
        items.back().Text = IsUpper(c) ? "A" : "a";
        break;
      default: literal(std::string(1, format[i++])); break;
    }
  }
  return items;
}

std::string Padded(int value, int width) {
  std::string text = std::to_string(value < 0 ? -value : value);
  while (static_cast<int>(text.size()) < width) text.insert(text.begin(), '0');
  return text;
}

bool HasAmPm(const std::vector<TFormatItem>& items) {
  for (const auto& p : items)
    if (p.Token == TToken::AmPm) return true;
  return false;
}

std::string Format(const IRegionalSettings& settings, const TDateValue& date, const TTimeValue& time,
                   std::string_view format) {
  const auto items = Tokens(format);
  const bool twelve = HasAmPm(items);
  std::string out;
  for (const auto& p : items) {
    switch (p.Token) {
      case TToken::Literal: out += p.Text; break;
      case TToken::Day: out += Padded(date.Day, p.Count); break;
      case TToken::DayName:
        out += IsValidDate(date) ? (p.Count == 3 ? settings.ShortDayName(DayOfWeek(date))
                                                 : settings.LongDayName(DayOfWeek(date)))
                                 : std::string();
        break;
      case TToken::Month: out += Padded(date.Month, p.Count); break;
      case TToken::MonthName:
        out += p.Count == 3 ? settings.ShortMonthName(date.Month) : settings.LongMonthName(date.Month);
        break;
      case TToken::Year: out += p.Count == 2 ? Padded(date.Year % 100, 2) : Padded(date.Year, 4); break;
      case TToken::Hour12: {
        int hour = time.Hour;
        if (twelve) hour = hour % 12 == 0 ? 12 : hour % 12;
        out += Padded(hour, p.Count);
        break;
      }
      case TToken::Hour24: out += Padded(time.Hour, p.Count); break;
      case TToken::Minute: out += Padded(time.Minute, p.Count); break;
      case TToken::Second: out += Padded(time.Second, p.Count); break;
      case TToken::Milli: out += Padded(time.Millisecond, p.Count == 3 ? 3 : 1); break;
      case TToken::AmPm: {
        std::string marker = time.Hour < 12 ? "AM" : "PM";
        if (p.Text == "a")
          for (char& c : marker) c = Lower(c);
        out += marker;
        break;
      }
      case TToken::Zone: break;
    }
  }
  return out;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  return text;
}

struct TParsed {
  int Year = -1, Month = -1, Day = -1;
  int Hour = -1, Minute = -1, Second = -1, Milli = -1;
  int AmPm = -1;  // 0 AM, 1 PM
};

// Reads 1 to maxDigits digits.
bool Number(std::string_view& text, int maxDigits, int& value, int& digits) {
  value = 0;
  digits = 0;
  while (digits < maxDigits && !text.empty() && text.front() >= '0' && text.front() <= '9') {
    value = value * 10 + (text.front() - '0');
    text.remove_prefix(1);
    ++digits;
  }
  return digits > 0;
}

// The longest name of the list (index 1 to 12, or 0 to 6) that starts the text.
int Name(std::string_view& text, int first, int last, std::string (IRegionalSettings::*name)(int) const,
         const IRegionalSettings& settings) {
  int best = -1;
  size_t bestLength = 0;
  for (int i = first; i <= last; ++i) {
    const std::string n = (settings.*name)(i);
    if (!n.empty() && n.size() > bestLength && text.size() >= n.size() && EqualNoCase(text.substr(0, n.size()), n)) {
      best = i;
      bestLength = n.size();
    }
  }
  if (best >= 0) text.remove_prefix(bestLength);
  return best;
}

bool Parse(const IRegionalSettings& settings, std::string_view text, std::string_view format, TParsed& out) {
  text = Trimmed(text);
  int digits = 0;
  for (const auto& p : Tokens(format)) {
    switch (p.Token) {
      case TToken::Literal:
        if (text.substr(0, p.Text.size()) != p.Text) return false;
        text.remove_prefix(p.Text.size());
        break;
      case TToken::Day:
        if (!Number(text, 2, out.Day, digits)) return false;
        break;
      case TToken::Month:
        if (!Number(text, 2, out.Month, digits)) return false;
        break;
      case TToken::MonthName: {
        int month = Name(text, 1, 12, &IRegionalSettings::LongMonthName, settings);
        if (month < 0) month = Name(text, 1, 12, &IRegionalSettings::ShortMonthName, settings);
        if (month < 0) return false;
        out.Month = month;
        break;
      }
      case TToken::DayName: {
        int day = Name(text, 0, 6, &IRegionalSettings::LongDayName, settings);
        if (day < 0) day = Name(text, 0, 6, &IRegionalSettings::ShortDayName, settings);
        if (day < 0) return false;
        break;
      }
      case TToken::Year:
        if (!Number(text, 4, out.Year, digits) || digits == 3 || (p.Count == 2 && digits == 1)) return false;
        if (digits <= 2) out.Year += 2000;
        break;
      case TToken::Hour12:
      case TToken::Hour24:
        if (!Number(text, 2, out.Hour, digits)) return false;
        break;
      case TToken::Minute:
        if (!Number(text, 2, out.Minute, digits)) return false;
        break;
      case TToken::Second:
        if (!Number(text, 2, out.Second, digits)) return false;
        break;
      case TToken::Milli:
        if (!Number(text, 3, out.Milli, digits)) return false;
        break;
      case TToken::AmPm:
        if (text.size() >= 2 && EqualNoCase(text.substr(0, 2), "AM")) out.AmPm = 0;
        else if (text.size() >= 2 && EqualNoCase(text.substr(0, 2), "PM")) out.AmPm = 1;
        else return false;
        text.remove_prefix(2);
        break;
      case TToken::Zone:
        while (!text.empty() && ((text.front() >= 'A' && text.front() <= 'Z') || (text.front() >= 'a' && text.front() <= 'z')))
          text.remove_prefix(1);
        break;
    }
  }
  return text.empty();
}

const char* const kGermanMonths[] = {"Januar", "Februar", "März",      "April",   "Mai",      "Juni",
                                     "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
const char* const kGermanShortMonths[] = {"Jan", "Feb", "Mrz", "Apr", "Mai", "Jun",
                                          "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
const char* const kGermanDays[] = {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"};
const char* const kGermanShortDays[] = {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};
const char* const kEnglishMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                      "July",    "August",   "September", "October", "November", "December"};
const char* const kEnglishShortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kEnglishDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kEnglishShortDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

std::string Entry(const char* const* list, int index, int count) {
  return index >= 0 && index < count ? list[index] : "";
}

const TFixedRegionalSettings& DefaultSettings() {
  static const TFixedRegionalSettings settings("en_US");
  return settings;
}

const IRegionalSettings* g_settings = nullptr;

}  // namespace

bool IsValidDate(const TDateValue& date) {
  if (date.Year < 1 || date.Year > 9999 || date.Month < 1 || date.Month > 12 || date.Day < 1) return false;
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (date.Year % 4 == 0 && date.Year % 100 != 0) || date.Year % 400 == 0;
  const int days = kDays[date.Month - 1] + (date.Month == 2 && leap ? 1 : 0);
  return date.Day <= days;
}

int DayOfWeek(const TDateValue& date) {
  static const int kOffsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  int year = date.Year - (date.Month < 3 ? 1 : 0);
  return (year + year / 4 - year / 100 + year / 400 + kOffsets[(date.Month + 11) % 12] + date.Day) % 7;
}

std::string IRegionalSettings::FormatTime(const TTimeValue& time, TTimeFormat format) const {
  return FormatTime(time, format == TTimeFormat::Long ? LongTimeFormat() : ShortTimeFormat());
}

std::optional<TTimeValue> IRegionalSettings::ParseTime(std::string_view text, TTimeFormat format) const {
  return ParseTime(text, format == TTimeFormat::Long ? LongTimeFormat() : ShortTimeFormat());
}

std::string IRegionalSettings::FormatDate(const TDateValue& date, std::string_view format) const {
  return Format(*this, date, {}, format);
}

std::optional<TDateValue> IRegionalSettings::ParseDate(std::string_view text, std::string_view format) const {
  TParsed parsed;
  if (!Parse(*this, text, format, parsed)) return std::nullopt;
  const TDateValue date{parsed.Year, parsed.Month, parsed.Day};
  if (!IsValidDate(date)) return std::nullopt;
  return date;
}

std::string IRegionalSettings::FormatTime(const TTimeValue& time, std::string_view format) const {
  return Format(*this, {}, time, format);
}

std::optional<TTimeValue> IRegionalSettings::ParseTime(std::string_view text, std::string_view format) const {
  TParsed parsed;
  if (!Parse(*this, text, format, parsed) || parsed.Hour < 0 || parsed.Minute < 0) return std::nullopt;
  int hour = parsed.Hour;
  if (parsed.AmPm >= 0) {
    if (hour < 1 || hour > 12) return std::nullopt;
    hour = hour % 12 + (parsed.AmPm == 1 ? 12 : 0);
  }
  const TTimeValue time{hour, parsed.Minute, parsed.Second < 0 ? 0 : parsed.Second, parsed.Milli < 0 ? 0 : parsed.Milli};
  if (time.Hour > 23 || time.Minute > 59 || time.Second > 59) return std::nullopt;
  return time;
}

TFixedRegionalSettings::TFixedRegionalSettings(std::string_view locale) {
  if (locale == "de_DE")
    m_german = true;
  else if (locale == "en_US")
    m_german = false;
  else
    throw std::invalid_argument("no fixed regional settings for " + std::string(locale));
}

std::string TFixedRegionalSettings::ShortDateFormat() const { return m_german ? "dd.MM.yyyy" : "M/d/yyyy"; }
std::string TFixedRegionalSettings::ShortTimeFormat() const { return m_german ? "HH:mm" : "h:mm AP"; }
std::string TFixedRegionalSettings::LongTimeFormat() const { return m_german ? "HH:mm:ss" : "h:mm:ss AP"; }
std::string TFixedRegionalSettings::DateSeparator() const { return m_german ? "." : "/"; }
std::string TFixedRegionalSettings::TimeSeparator() const { return ":"; }

std::string TFixedRegionalSettings::LongMonthName(int month) const {
  return Entry(m_german ? kGermanMonths : kEnglishMonths, month - 1, 12);
}

std::string TFixedRegionalSettings::ShortMonthName(int month) const {
  return Entry(m_german ? kGermanShortMonths : kEnglishShortMonths, month - 1, 12);
}

std::string TFixedRegionalSettings::LongDayName(int weekday) const {
  return Entry(m_german ? kGermanDays : kEnglishDays, weekday, 7);
}

std::string TFixedRegionalSettings::ShortDayName(int weekday) const {
  return Entry(m_german ? kGermanShortDays : kEnglishShortDays, weekday, 7);
}

const IRegionalSettings& RegionalSettings() { return g_settings ? *g_settings : DefaultSettings(); }

const IRegionalSettings* SetRegionalSettings(const IRegionalSettings* settings) {
  const IRegionalSettings* former = g_settings;
  g_settings = settings;
  return former;
}
