#include "dialogs/common/host/qt_regional_settings.h"

#include <QLocale>

#include <cctype>

namespace {

// The format without time zone letters ("HH:mm:ss t" gives "HH:mm:ss").
std::string WithoutZone(const QString& format) {
  std::string out;
  bool quoted = false;
  for (QChar c : format) {
    if (c == QLatin1Char('\'')) quoted = !quoted;
    if (!quoted && c == QLatin1Char('t')) continue;
    out += QString(c).toStdString();
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The first character after the first run of letters that is no letter.
std::string Separator(const std::string& format, const char* fallback) {
  size_t i = 0;
  while (i < format.size() && std::isalpha(static_cast<unsigned char>(format[i]))) ++i;
  if (i == 0 || i >= format.size() || format[i] == '\'') return fallback;
  return std::string(1, format[i]);
}

std::string Entry(const std::vector<std::string>& list, int index) {
  return index >= 0 && index < static_cast<int>(list.size()) ? list[static_cast<size_t>(index)] : std::string();
}

}  // namespace

TQtRegionalSettings::TQtRegionalSettings(const std::string& localeName) {
  const QLocale locale = localeName.empty() ? QLocale::system() : QLocale(QString::fromStdString(localeName));
  m_shortDate = WithoutZone(locale.dateFormat(QLocale::ShortFormat));
  m_shortTime = WithoutZone(locale.timeFormat(QLocale::ShortFormat));
  m_longTime = WithoutZone(locale.timeFormat(QLocale::LongFormat));
  m_dateSeparator = Separator(m_shortDate, "/");
  m_timeSeparator = Separator(m_shortTime, ":");
  for (int month = 1; month <= 12; ++month) {
    m_longMonths.push_back(locale.monthName(month, QLocale::LongFormat).toStdString());
    m_shortMonths.push_back(locale.monthName(month, QLocale::ShortFormat).toStdString());
  }
  for (int weekday = 0; weekday < 7; ++weekday) {
    const int day = weekday == 0 ? 7 : weekday;  // Qt counts from Monday
    m_longDays.push_back(locale.dayName(day, QLocale::LongFormat).toStdString());
    m_shortDays.push_back(locale.dayName(day, QLocale::ShortFormat).toStdString());
  }
}

std::string TQtRegionalSettings::LongMonthName(int month) const { return Entry(m_longMonths, month - 1); }
std::string TQtRegionalSettings::ShortMonthName(int month) const { return Entry(m_shortMonths, month - 1); }
std::string TQtRegionalSettings::LongDayName(int weekday) const { return Entry(m_longDays, weekday); }
std::string TQtRegionalSettings::ShortDayName(int weekday) const { return Entry(m_shortDays, weekday); }
