// The message buffer: one action of the recording product as bytes, the form
// that MrvActions stores a match action in and creates one from.
//
// Little-endian, no gaps, no length of the whole:
//   int32 version (2), int32 action code,
//   a flag byte (comment present) and, when set, a wide text: the comment,
//   then per parameter of the action, in catalogue order, a flag byte (value
//   present) and, when set, the value:
//     Int32            int32
//     Int64            int64
//     Double           8 bytes IEEE 754
//     TZantorDateTime  uint32 UTC low, uint16 UTC high, int16 bias
//     GUID             uint32, uint16, uint16, 8 bytes
//     String           int32 N (bytes with the terminating zero; 0 for a null
//                      text), then the N bytes
//     WideString       a wide text: int32 N (UTF-16 units with the terminating
//                      zero; 0 for a null text), then 2·N bytes
//     Bool             one byte
//     TMediaChannelID  int64, int32, a wide text
//     TResourceID      GUID, a wide text
//     TEventTypeID     int64, a wide text
// A flag byte is written 0 or 1 and read as set when it is not 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "dialogs/mirrane/mrv_actions_dlgs.h"

namespace MrvPLC {

inline constexpr int32_t kMessageBufferVersion = 2;

// What a text read gives for a count of 0, a failed read or an absent value.
inline constexpr char kEmptyText[] = "";
inline constexpr char16_t kEmptyWideText[] = u"";

// Reads consume bytes from the read position; writes append at the end and
// leave the read position. The first read that would run past the end, or
// that meets a text without its terminating zero, clears the valid flag for
// good, and every read after it fails without consuming anything.
class CInternalDlgsMessageBuffer {
 public:
  CInternalDlgsMessageBuffer() = default;
  // A copy of size bytes at data.
  CInternalDlgsMessageBuffer(const void* data, size_t size);

  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  uint32_t ReadPosition() const { return read_position_; }
  bool Valid() const { return valid_; }
  // A wrong action header.
  void Invalidate() { valid_ = false; }

  // Each gives the valid flag; the output is written only when the read succeeded.
  bool Read(void* out, size_t n);
  bool ReadFlag(bool& value);
  bool ReadInt32(int32_t& value);
  bool ReadInt64(int64_t& value);
  bool ReadDouble(double& value);
  bool ReadDateTime(TZantorDateTimeRecord& value);
  bool ReadGuid(MrvGuid& value);
  // The text points into the bytes, or to a static empty text for a count of
  // 0 and after a failed read.
  bool ReadString(const char*& text);
  bool ReadWideString(const char16_t*& text);

  // Writes may throw std::bad_alloc; what they appended before stays.
  void WriteFlag(bool value);
  void WriteInt32(int32_t value);
  void WriteInt64(int64_t value);
  void WriteDouble(double value);
  void WriteDateTime(const TZantorDateTimeRecord& value);
  void WriteGuid(const MrvGuid& value);
  // Null is stored with count 0.
  void WriteString(const char* text);
  void WriteWideString(const char16_t* text);

 private:
  void Append(const void* data, size_t n);
  void AppendUint(uint64_t value, int bytes);
  uint64_t ReadUint(int bytes, bool& ok);
  // The count and the bytes of a text of unit_size-byte units.
  const uint8_t* ReadText(size_t unit_size);

  std::vector<uint8_t> bytes_;
  uint32_t read_position_ = 0;
  bool valid_ = true;
};

}  // namespace MrvPLC
