// TQtRegionalSettings: the regional settings of a Qt locale, by default the
// system's (QLocale::system()), read once when made.
#pragma once

#include <string>
#include <vector>

#include "dialogs/common/regional_settings.h"

class TQtRegionalSettings : public IRegionalSettings {
 public:
  // An empty name takes the system locale; otherwise a name such as "de_DE".
  explicit TQtRegionalSettings(const std::string& localeName = {});

  std::string ShortDateFormat() const override { return m_shortDate; }
  std::string ShortTimeFormat() const override { return m_shortTime; }
  std::string LongTimeFormat() const override { return m_longTime; }
  std::string DateSeparator() const override { return m_dateSeparator; }
  std::string TimeSeparator() const override { return m_timeSeparator; }
  std::string LongMonthName(int month) const override;
  std::string ShortMonthName(int month) const override;
  std::string LongDayName(int weekday) const override;
  std::string ShortDayName(int weekday) const override;

 private:
  std::string m_shortDate, m_shortTime, m_longTime, m_dateSeparator, m_timeSeparator;
  std::vector<std::string> m_longMonths, m_shortMonths, m_longDays, m_shortDays;
};
