// Writers and readers of the typed values of a template's saved form, one
// overload per parameter type. A writer replaces a value of the same name and
// is refused when a node holds the name; a reader gives false (target left
// alone) when the value is missing or of a type its kind does not accept:
//   int32      written as int32; int8, int16 and int64 (low 32 bits) accepted
//   int64      written as int64; the smaller integers accepted, sign-extended
//   bool       bool only
//   int8       written as int8; any integer accepted, its low byte
//   string     string only, at most 1023 bytes come back
//   date-time  date-time only
//   GUID, data block: never written, never read
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/time_stamp.h"
#include "messages/action.h"
#include "messages/transfer_buffer.h"

class TQsmRegNode;

// Strings of the saved form are read through a buffer of this size.
constexpr size_t kMatchStringBuffer = 1024;

bool WriteMatchValue(TQsmRegNode& node, std::string_view name, int32_t value);
bool WriteMatchValue(TQsmRegNode& node, std::string_view name, int64_t value);
bool WriteMatchValue(TQsmRegNode& node, std::string_view name, bool value);
bool WriteMatchValue(TQsmRegNode& node, std::string_view name, int8_t value);
bool WriteMatchValue(TQsmRegNode& node, std::string_view name, const std::string& value);
bool WriteMatchValue(TQsmRegNode& node, std::string_view name, const TQsmNativeDateTime& value);
bool WriteMatchValue(TQsmRegNode& node, std::string_view name, const TaviAPI_Namespace::TTaviGuid& value);
bool WriteMatchValue(TQsmRegNode& node, std::string_view name, const TaviAPI_Namespace::TMessageContext& value);

bool ReadMatchValue(const TQsmRegNode& node, std::string_view name, int32_t& value);
bool ReadMatchValue(const TQsmRegNode& node, std::string_view name, int64_t& value);
bool ReadMatchValue(const TQsmRegNode& node, std::string_view name, bool& value);
bool ReadMatchValue(const TQsmRegNode& node, std::string_view name, int8_t& value);
bool ReadMatchValue(const TQsmRegNode& node, std::string_view name, std::string& value);
bool ReadMatchValue(const TQsmRegNode& node, std::string_view name, TQsmNativeDateTime& value);
bool ReadMatchValue(const TQsmRegNode& node, std::string_view name, TaviAPI_Namespace::TTaviGuid& value);
bool ReadMatchValue(const TQsmRegNode& node, std::string_view name, TaviAPI_Namespace::TMessageContext& value);
