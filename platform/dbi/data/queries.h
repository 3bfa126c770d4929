#pragma once

#include <cstdint>
#include <string>

#include "framework/base/date_time.h"

// The statements of the searches over the Events, Samples and VCAData tables,
// built from typed parameters. Conditions an index can serve follow "with",
// the others "where". A list is given when its pointer is set and its count
// is above 0; a time is given unless all its eight bytes are zero.

// The distinct values in ascending order: "" for none, name "=" v for one,
// name " between[" min "," max "]" when they are consecutive, else name
// " in(" v "," ... ")".
std::string ListCondition(const std::string& field, const int64_t* values, int32_t count);
// The numbers of the mask's set bits (0 to 31) in the forms of ListCondition;
// "" for the masks 0 and 0xFFFFFFFF.
std::string BitListCondition(const std::string& field, uint32_t mask);
// Appends a non-empty condition, " and " before it when the list has one.
void AddCondition(std::string& list, const std::string& condition);
bool TimeGiven(const Zantor::TZantorDateTime& time);

std::string EventsStatement(const Zantor::TZantorDateTime& from, const Zantor::TZantorDateTime& to,
                            const int64_t* channels, int32_t channel_count, const int64_t* types, int32_t type_count);
std::string SamplesStatement(const Zantor::TZantorDateTime& from, const Zantor::TZantorDateTime& to,
                             const int64_t* channels, int32_t channel_count, uint32_t media_class_mask,
                             uint32_t differential_type_mask);

// A metadata entry filter: an entry's name and value (UTF-16), matched as a
// LIKE pattern when Like is set, else for equality. 24 bytes.
struct TMetaDataEntryFilter {
  const char16_t* Name;
  const char16_t* Value;
  uint8_t Like;
  uint8_t Reserved[7];
};
static_assert(sizeof(TMetaDataEntryFilter) == 24);

// What a VCA data statement searches: data kinds DataClass x 100 to
// DataClass x 100 + 99, the times, the channels, the rectangle (when
// UseRectangle is set) and the entry filters.
struct TVcaQuery {
  uint32_t DataClass = 0;
  Zantor::TZantorDateTime From;
  Zantor::TZantorDateTime To;
  bool UseRectangle = false;
  double Left = 0, Top = 0, Right = 0, Bottom = 0;
  const int64_t* Channels = nullptr;
  int32_t ChannelCount = 0;
  const TMetaDataEntryFilter* Filters = nullptr;
  int32_t FilterCount = 0;
  bool Backward = false;
};

// The statement, also written to the debug output as "MetaDataMOS: Fetch="
// ("Backward" or "Forward") ", SQLStatement = " statement. The channel-only
// form selects ChannelID with the with-conditions alone. A double quote in an
// entry's value is doubled, so it stays inside its SQL literal, and an equality
// value is an XPath literal (concat() when it holds both kinds of quote); an
// entry name that is no XML attribute name raises ZantorException.
std::string VcaStatement(const TVcaQuery& query, bool channel_only);
