#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/base/date_time.h"

// Field types and the typed reads of field values.
//
// A value reference points at a value's bytes inside a result buffer (null is
// the SQL NULL). The bytes of each type, little-endian and unaligned:
//   1 Bool      1 byte, 0 false         7 Int64      8 bytes
//   2 UInt8     1 byte                  8 Float      4 bytes (IEEE single)
//   3 UInt16    2 bytes                 9 Double     8 bytes (IEEE double)
//   4 UInt32    4 bytes                10 String     int32 count n, n UTF-16 units, a zero unit
//   5 Int16     2 bytes                11 DateTime   48-bit UTC milliseconds since 1601, int16 bias
//   6 Int32     4 bytes                12 Blob       uint32 size, uint32 distance of the data
//                                      13 Int64Vector uint32 count, uint32 distance of the data
// The data of a Blob or Int64Vector starts `distance` bytes after its 8-byte
// header (count x 8 bytes for a vector).
//
// Each read returns false with a zero output for a null reference, else true;
// a type it cannot convert raises the mismatch error. Floating values are cut
// toward zero to int32 (int64 for DWord and Int64) and then to the target's
// bits; NaN gives 0, a value beyond the cut type its nearest limit.

// "Bool" ... "Int64Vector", "Unknown" for any other code.
const char* FieldTypeName(int32_t type);

// "Field type does not match access method! (Field type=<type name>
// AccessMethod=<method>)", EDBI class 1007 code 6.
[[noreturn]] void RaiseFieldTypeMismatch(const char* method, int32_t type);

// Bool gives its stored byte unchanged, every other type 0 or 1.
bool AsBool(const uint8_t* value, int32_t type, uint8_t& out);
bool AsByte(const uint8_t* value, int32_t type, uint8_t& out);
bool AsWord(const uint8_t* value, int32_t type, uint16_t& out);
bool AsDWord(const uint8_t* value, int32_t type, uint32_t& out);
bool AsInt(const uint8_t* value, int32_t type, int32_t& out);
// DateTime gives its UTC milliseconds (without the bias).
bool AsInt64(const uint8_t* value, int32_t type, int64_t& out);
bool AsFloat(const uint8_t* value, int32_t type, double& out);
// DateTime only.
bool AsDateTime(const uint8_t* value, int32_t type, Zantor::TZantorDateTime& out);

// Text forms into 132 characters, cut to fit and terminated: "TRUE"/"FALSE",
// integers in decimal, Float with 7 and Double with 15 significant digits, a
// DateTime as its local time "yyyy/mm/dd hh:mm:ss,mmm GMT+hh:mm", a Blob as its
// byte size. String and Int64Vector raise the mismatch. A null reference
// gives the empty text and false.
inline constexpr size_t kFieldTextSize = 132;
bool StringA(const uint8_t* value, char (&out)[kFieldTextSize], int32_t type);
bool StringW(const uint8_t* value, char16_t (&out)[kFieldTextSize], int32_t type);

// An Int64Vector value as text: the values in decimal separated by ";", at
// most kVectorTextLength characters. When the next value would leave no room
// for "...", or 4 or fewer characters remain after a value, "..." ends the
// text. Null or empty: "".
inline constexpr size_t kVectorTextLength = 127;
std::string Int64VectorText(const uint8_t* value);
