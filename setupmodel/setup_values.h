// Helpers shared by the readers and writers of setup records.
//
// A record lists its values once, in a template over a visitor:
//
//   template <typename Visitor, typename Self>
//   static void VisitValues(Visitor& v, Self& self) { v.Bool("Active", self.Active); ... }
//
// and loads with a TSetupValueReader (a missing or mistyped value leaves the member
// as it is) and saves with a TSetupValueWriter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "setupmodel/registry.h"

// Texts of setup records are read up to this many bytes unless a record says otherwise.
constexpr size_t SETUP_TEXT_MAX = 1023;

// A value or child name made from a printf format with one int ("DialUpAct.%03d").
std::string NumberedName(const char* format, int number);

// The name of the i-th child (from 1) of a numbered list: "1", "2", ...
inline std::string ListChildName(int index) { return std::to_string(index); }

class TSetupValueReader {
 public:
  explicit TSetupValueReader(const TQsmRegNode& node) : node_(node) {}
  bool Bool(const char* name, bool& value) { return node_.ReadBool(name, value); }
  bool Short(const char* name, int16_t& value) { return node_.ReadShort(name, value); }
  bool Int(const char* name, int32_t& value) { return node_.ReadInt(name, value); }
  bool Int64(const char* name, int64_t& value) { return node_.ReadInt64(name, value); }
  // An unsigned byte, stored as int8.
  bool Byte(const char* name, uint8_t& value);
  bool Text(const char* name, std::string& value, size_t max_bytes = SETUP_TEXT_MAX) {
    return node_.ReadString(name, value, max_bytes);
  }

 private:
  const TQsmRegNode& node_;
};

class TSetupValueWriter {
 public:
  explicit TSetupValueWriter(TQsmRegNode& node) : node_(node) {}
  bool Bool(const char* name, bool value) { return node_.WriteBool(name, value); }
  bool Short(const char* name, int16_t value) { return node_.WriteShort(name, value); }
  bool Int(const char* name, int32_t value) { return node_.WriteInt(name, value); }
  bool Int64(const char* name, int64_t value) { return node_.WriteInt64(name, value); }
  bool Byte(const char* name, uint8_t value) { return node_.WriteChar(name, static_cast<int8_t>(value)); }
  bool Text(const char* name, const std::string& value, size_t /*max_bytes*/ = SETUP_TEXT_MAX) {
    return node_.WriteString(name, value);
  }

 private:
  TQsmRegNode& node_;
};

// Loads a record that lists its values in VisitValues; a missing node changes nothing.
template <typename Record>
void LoadSetupValues(const TQsmRegNode* node, Record& record) {
  if (node == nullptr) return;
  TSetupValueReader reader(*node);
  Record::VisitValues(reader, record);
}

template <typename Record>
void SaveSetupValues(TQsmRegNode& node, const Record& record) {
  TSetupValueWriter writer(node);
  Record::VisitValues(writer, record);
}
