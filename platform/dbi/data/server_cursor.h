#pragma once

#include <cstdint>

#include "compat/com/com.h"
#include "framework/base/date_time.h"
#include "platform/dbi/sql/bookmark.h"

// A statement of the local engine that an SQL server serves: the server's
// cursor, which the local fetch driver calls, and the callback through which
// the server pushes the rows into the transfer's result. COM interfaces: the
// method order is the contract.

namespace Korrin {

using Zantor::Sql::TSQLBookmarkEntry;

// {4648B7AF-4D46-420C-AD97-898EF29C6F06}
inline constexpr IID IID_IFetchCallback = {0x4648B7AF, 0x4D46, 0x420C, {0xAD, 0x97, 0x89, 0x8E, 0xF2, 0x9C, 0x6F, 0x06}};

// Every value method writes the field index, then the value, into the row
// begun last. E_INVALIDARG for a negative count, E_POINTER for missing values.
struct IFetchCallback : IUnknown {
  // 3: a new row and its bookmark tables (at most 16).
  virtual HRESULT BeginRecord(int32_t reserved, int32_t table_count, const TSQLBookmarkEntry* tables) = 0;
  // 4: the row's end; *stop becomes VARIANT_TRUE when no further row is wanted.
  virtual HRESULT EndRecord(int32_t reserved, VARIANT_BOOL* stop) = 0;
  virtual HRESULT Bool(uint16_t index, uint8_t value) = 0;     // 5
  virtual HRESULT UInt8(uint16_t index, uint8_t value) = 0;    // 6
  virtual HRESULT UInt16(uint16_t index, uint16_t value) = 0;  // 7
  virtual HRESULT Int16(uint16_t index, int16_t value) = 0;    // 8
  virtual HRESULT UInt32(uint16_t index, uint32_t value) = 0;  // 9
  virtual HRESULT Int32(uint16_t index, int32_t value) = 0;    // 10
  virtual HRESULT Int64(uint16_t index, int64_t value) = 0;    // 11
  virtual HRESULT Float(uint16_t index, float value) = 0;      // 12
  virtual HRESULT Double(uint16_t index, double value) = 0;    // 13
  // 14: the server's; nothing is written.
  virtual HRESULT Unused(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) = 0;
  virtual HRESULT DateTime(uint16_t index, const Zantor::TZantorDateTime* value) = 0;           // 15
  virtual HRESULT String(uint16_t index, int32_t count, const char16_t* characters) = 0;        // 16
  virtual HRESULT Blob(uint16_t index, int32_t size, const uint8_t* bytes) = 0;                 // 17
  virtual HRESULT Int64Vector(uint16_t index, int32_t count, const int64_t* values) = 0;        // 18
  // 19: a vector whose values come later: header {0, 0}; *position receives
  // the header's position in the result.
  virtual HRESULT DeferredValue(uint16_t index, int32_t* position) = 0;
  // 20: the values of a deferred header of this transfer, appended at the
  // end; E_INVALIDARG for any other position.
  virtual HRESULT FillDeferredValue(int32_t position, int32_t count, const int64_t* values) = 0;

 protected:
  ~IFetchCallback() = default;
};

// {CE060732-9614-4F41-BDC8-4BD3D9F3F1AE}
inline constexpr IID IID_IServerCursor = {0xCE060732, 0x9614, 0x4F41, {0xBD, 0xC8, 0x4B, 0xD3, 0xD9, 0xF3, 0xF1, 0xAE}};

// The server's side of one statement. Each call pushes its rows through the
// callback and sets *position: -1 the beginning was reached, -2 the end, -3 a
// locate found nothing, another value a row.
struct IServerCursor : IUnknown {
  virtual HRESULT Fetch(int32_t mode, int32_t max_records, IFetchCallback* callback, int32_t direction,
                        int64_t* position) = 0;
  virtual HRESULT LocateBookmark(int32_t mode, int32_t max_records, IFetchCallback* callback, int32_t table_count,
                                 const TSQLBookmarkEntry* tables, int32_t step, int64_t* position) = 0;
  virtual HRESULT LocateWhere(int32_t mode, int32_t max_records, IFetchCallback* callback, int32_t table_count,
                              const TSQLBookmarkEntry* tables, const char16_t* condition, int64_t* position) = 0;

 protected:
  ~IServerCursor() = default;
};

}  // namespace Korrin
