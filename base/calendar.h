// Calendar helpers of the holiday rules: Easter, moves within a year, the n-th
// weekday of a month and a weekday relative to a date. Weekdays are 0 Sunday to
// 6 Saturday; months 1 to 12. Every helper returns false for a date outside its
// month, a month outside 1..12 or a weekday outside 0..6.
#pragma once

// Easter Sunday of a Gregorian year by Gauss's rule, with its two exceptions
// (19 April for 26 April; 18 April for 25 April in the second case).
// Years below 1 give month and day 0.
void EasterDate(int year, int& month, int& day);

// Moves (day, month) of the year by offset days; false when the result would
// leave the year.
bool AddDaysInYear(int year, int day, int month, int& out_day, int& out_month, int offset);

// Easter of the year moved by offset days with AddDaysInYear.
bool EasterOffsetDate(int year, int& out_month, int offset, int& out_day);

// The day of the month of the (n + 1)-th weekday; n 0..4, where n = 4 gives the
// last one (a fifth that does not exist gives the fourth). False for n outside 0..4.
bool NthWeekdayOfMonth(int year, int month, int n, int& out_day, int weekday);

// The n-th weekday strictly after (n > 0) or before (n < 0) the date, then moved
// by extra_days; false for n = 0 or when the result leaves the year.
bool WeekdayRelativeToDate(int year, int day, int month, int& out_day, int& out_month, int extra_days,
                           int weekday, int n);
