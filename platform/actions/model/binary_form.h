#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The binary image of an action or match template (layout in binary_form.cpp).

namespace PlxPLC {

class TPlxAction;
class TPlxParameter;

// Writes into `room` bytes at `address`: a field is copied only while it fits,
// and the room shrinks by every field, fitted or not. Room 0 measures.
class TPlxBinaryWriter {
 public:
  TPlxBinaryWriter(void* address, int64_t room) : address_(static_cast<uint8_t*>(address)), given_(room), room_(room) {}

  void Field(const void* bytes, size_t size);
  void Int32(int32_t value) { Field(&value, sizeof value); }
  void Int64(int64_t value) { Field(&value, sizeof value); }
  // One field of 4 + 2n bytes: the count n with the terminating zero, the units, the zero.
  void String(std::u16string_view text);

  // Room given minus room left.
  int64_t Needed() const { return given_ - room_; }
  // Every field fitted.
  bool Fits() const { return room_ >= 0; }

 private:
  uint8_t* address_;
  int64_t given_;
  int64_t room_;
};

// Reads fields from `size` bytes. The first read that lacks bytes marks the
// bytes it found remaining and leaves the count at -1; every later read fails.
class TPlxBinaryReader {
 public:
  TPlxBinaryReader(const void* buffer, int64_t size);

  bool Field(void* out, int64_t size);
  bool Int32(int32_t& value) { return Field(&value, sizeof value); }
  bool Int64(int64_t& value) { return Field(&value, sizeof value); }
  // The count, then 2n bytes; the first n - 1 units are the text, a count of 0
  // an empty one. A negative count, or one larger than the bytes remaining
  // hold, fails before anything is allocated.
  bool String(std::u16string& text);

  bool Failed() const { return failed_; }
  // The mark when it is not 0, else the bytes read (size + 1 after a read that found none left).
  int64_t Consumed() const { return mark_ != 0 ? mark_ : size_ - remaining_; }

 private:
  void Fail();

  const uint8_t* at_;
  int64_t size_;
  int64_t remaining_;
  int64_t mark_ = 0;
  bool failed_ = false;
};

// The image of `action`: class, name, record count, the description record of
// a template, then every parameter in key order.
void WriteBinaryMessage(TPlxBinaryWriter& writer, const TPlxAction& action);
void WriteBinaryRecord(TPlxBinaryWriter& writer, const TPlxParameter& parameter);

// An action or match template from an image, or null; `filter` as
// AcceptsClass takes it, `owned` gives the object one reference for the
// caller. `consumed` (may be null) receives the bytes used (characters of the
// converted text for the recording product's images).
TPlxAction* ReadBinaryMessage(const void* buffer, int32_t size, int32_t filter, bool owned, int32_t* consumed);

}  // namespace PlxPLC
