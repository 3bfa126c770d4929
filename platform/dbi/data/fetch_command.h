#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dbi/sql/bookmark.h"

// The command a transfer hands to its implementation: the data set's cursor,
// the limits, what to fetch and from where.

struct TPlxFetchParams;

using Zantor::Sql::TPlxBookmark;

// Fetch kinds.
inline constexpr uint16_t kFetchKindFetch = 0;
inline constexpr uint16_t kFetchKindLocateBookmark = 1;
inline constexpr uint16_t kFetchKindLocateWhere = 2;

// Encodings of a statement text given to a transfer.
inline constexpr int32_t kStatementUtf8 = 0;   // const char*, used as it is
inline constexpr int32_t kStatementAnsi = 1;   // const char*, system code page
inline constexpr int32_t kStatementUtf16 = 2;  // const char16_t*

// The defaults of the caller's fetch limits.
inline constexpr int32_t kDefaultMaxRecords = 32;
inline constexpr int32_t kNoLimit = -1;

struct TSQLFetchCommandBaseParams {
  int32_t CursorId = 0;  // 0 for a statement of its own
  int32_t Step = 1;      // negative for a backward transfer
  int32_t MaxRecords = kDefaultMaxRecords;
  int32_t MaxBytes = kNoLimit;
  int32_t MaxTime = kNoLimit;  // ms
  int32_t MinRecords = 0;
  int32_t MinBytes = 0;
  int32_t MinTime = 0;  // ms
  uint16_t FetchKind = kFetchKindFetch;
  uint16_t Flags = 0;  // bit 0: the local fetch driver leaves the blob data out
  int32_t Mode = 0;    // by fetch kind
  std::string Statement;          // UTF-8
  std::vector<uint8_t> Position;  // the position bookmark's bytes; empty: none

  // The limits of the caller's record (null: every default) and its step
  // (0 or negative: 1), negated for a backward transfer.
  void SetLimits(const TPlxFetchParams* params, bool backward);
  // A null text gives the empty statement. Another encoding raises the
  // parameter error naming "Encoding".
  void AssignStatement(int32_t encoding, const void* text);
  // Copies the bookmark's bytes; an unset one leaves no position, a negative
  // size raises EDBI "Invalid bookmark." (code 11).
  void SetPosition(const TPlxBookmark& bookmark);
  TPlxBookmark PositionBookmark() const;
};
