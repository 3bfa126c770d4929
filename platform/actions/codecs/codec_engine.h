#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/actions/exports/export_frame.h"

// The per-action create and decode exports: each generated export hands its
// arguments as an array to one engine, together with its member's row of the
// generated descriptor table (action name, code, parameters in argument order).

namespace PlxPLC::codecs {

// How a parameter crosses the exports. Enumerations are Int32 forms whose
// parameter carries an enumeration type code.
enum class TCodecForm : uint8_t {
  Bool,              // create: the byte, stored unchanged; decode: uint8_t 0 or 1
  OptionalBool,      // create: const uint8_t*; decode: const int32_t* to the stored word
  Int32,             // create: int32_t; decode: int32_t*
  OptionalInt32,     // create: const int32_t*; decode: const int32_t*
  Int64,             // create: const int64_t*; decode: int64_t*
  OptionalInt64,     // create: const int64_t*; decode: const int64_t*
  Double,            // create: const double*; decode: double*
  OptionalDouble,    // create: const double*; decode: const double*
  Text,              // create: const char16_t*, null leaves it out; decode: const char16_t*
  AnsiText,          // the same as UTF-8 text (const char*)
  DateTime,          // create: const TPlxDateTime*; decode: TPlxDateTime*
  OptionalDateTime,  // create: const TPlxDateTime*; decode: const TPlxDateTime* (only a DateTime)
  Guid,              // create: const TPlxGuid*; decode: TPlxGuid*
  EventType,         // records: create const T*, decode T* with names pointing into the action
  MediaChannel,
  OptionalMediaChannel,  // decode: const TMediaChannelID* kept beside the value
  Resource,
  OptionalResource,  // decode: const TResourceID* kept beside the value
  Rect,
  OptionalRect,  // decode: const TPlcRect* to the stored bytes
  DataSet,       // create: records and count; decode: the action's record array and its count
};

struct TCodecParameter {
  std::u16string_view name;  // as the catalogue spells it
  TCodecForm form;
  int32_t enum_type;  // 0 for none
};

struct TCodecMember {
  std::string_view export_name;  // the name after PlxAct_Create / PlxAct_Decode
  std::u16string_view action;    // the catalogue action the Create builds
  int32_t code;                  // the code the Decode requires
  std::span<const TCodecParameter> parameters;
};

// One generated table: its file and its members in row order.
struct TCodecTable {
  std::string_view file;
  std::span<const TCodecMember> members;
};

// Every generated table, in file-name order.
std::span<const TCodecTable* const> CodecTables();

// The value type (1 to 12) that a form stores.
int32_t ValueTypeOf(TCodecForm form);
bool IsOptional(TCodecForm form);

// One Create argument: a pointer, or a number (Int32, enumeration, Bool's
// byte); a DataSet passes both, the records and their count.
struct TCodecArgument {
  const void* pointer;
  int32_t value;
};
// One Decode out argument: the caller's variable; for a DataSet also the
// variable of the count.
struct TCodecOut {
  void* target;
  int32_t* count;
};

// A new action of the member's action name with one parameter per argument
// (null optionals and null texts leave theirs out); null on failure. A null
// mandatory pointer raises the framework's invalid-parameter error.
PlxAction* CreateMember(const TCodecMember& member, const TCodecArgument* arguments) noexcept;
// False with 1008/3 "Wrong decode method" and nothing written unless the
// action has the member's code; else every parameter copied out and true. A
// null handle fails with 1008/1 "Invalid handle".
bool DecodeMember(const TCodecMember& member, PlxAction* handle, const TCodecOut* outs) noexcept;

}  // namespace PlxPLC::codecs
