// The generated tables of the system error and warning codes (from
// error_codes.tsv), each ended by a record with code 0.
#pragma once

#include <cstdint>

struct TErrorGroupRecord {
  int32_t Code;
  const char* Name;
  bool Errors;  // false: warnings only
};

struct TErrorSubCodeRecord {
  int32_t Code;
  const char* GroupName;
  int32_t SubCode;
  bool Error;  // false: a warning
  const char* Text;
};

extern const TErrorGroupRecord kErrorGroupRecords[];
extern const TErrorSubCodeRecord kErrorSubCodeRecords[];
