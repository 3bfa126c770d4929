// The data packet getters that hand values out through callbacks.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "framework/base/critical_section.h"
#include "framework/base/text_convert.h"
#include "platform/dbi/data/data_packet.h"
#include "platform/dbi/data/field_values.h"
#include "platform/dbi/sql/vocabulary.h"

namespace {

namespace sql = Zantor::Sql;

// A null user pointer counts like a null callback: nothing is called, yet the getter still reads
// the value and returns its usual result.
bool Callable(const void* callback, const void* user) { return callback != nullptr && user != nullptr; }

// A String value's units, copied out of the (unaligned) buffer.
std::u16string StringValue(const uint8_t* value) {
  const TPlxValueData units = StringUnits(value);
  std::u16string text(units.Size, u'\0');
  if (units.Size != 0) std::memcpy(text.data(), units.Data, units.Size * sizeof(char16_t));
  return text;
}

// The text of a value as the text getters hand it out, as UTF-16.
std::u16string ValueText(const uint8_t* value, int32_t type) {
  // An absent value becomes empty text, so the text getters still call back, with length 0; their
  // return value is what tells it from a stored empty string.
  if (value == nullptr) return {};
  switch (type) {
    case sql::kTypeString:
      return StringValue(value);
    case sql::kTypeVector:
      return Zantor::Utf8ToWide(Int64VectorText(value));
    default: {
      char16_t text[kFieldTextSize];
      StringW(value, text, type);
      return text;
    }
  }
}

template <class Callback, class Text>
void HandOut(Callback callback, void* user, const Text& text) {
  if (Callable(reinterpret_cast<const void*>(callback), user)) {
    // The pointer is good only until the callback returns, since the text is a temporary of the
    // getter; the length leaves out the terminator.
    callback(user, text.c_str(), static_cast<int32_t>(text.size()));
  }
}

}  // namespace

void TPlxDataPacket::Bookmark(int32_t record, BookmarkCallback callback, void* user) const {
  // The lock is held while the callback runs, so a slow callback holds up other threads that need
  // this packet's lock.
  Zantor::ScopedLock guard(Lock());
  const TPlxRecord row = records_.At(RecordIndex(record));
  if (Callable(reinterpret_cast<const void*>(callback), user)) callback(user, row.Bookmark.Bookmark, row.Bookmark.Size);
}

bool TPlxDataPacket::AsInt64Vector(int32_t record, int32_t field, Int64RangeCallback callback, void* user) const {
  Zantor::ScopedLock guard(Lock());
  int32_t type = 0;
  const uint8_t* value = FieldValue(record, field, type);
  const bool call = Callable(reinterpret_cast<const void*>(callback), user);
  if (value == nullptr) {
    // Null pointers report an absent value. An empty vector gives two equal pointers that may be
    // null as well, so the return value decides.
    if (call) callback(user, nullptr, nullptr);
    return false;
  }
  // Checked after the null test, so an absent value of another type returns false without raising.
  if (type != sql::kTypeVector) RaiseFieldTypeMismatch("AsInt64Vector", type);
  // The values lie unaligned in the buffer: the caller gets an aligned copy.
  const TPlxValueData data = VectorData(value);
  // The size is in bytes: 24 give 3 values, and the callback gets a range whose end is one past
  // the last.
  std::vector<int64_t> values(data.Size / sizeof(int64_t));
  if (!values.empty()) std::memcpy(values.data(), data.Data, values.size() * sizeof(int64_t));
  if (call) callback(user, values.data(), values.data() + values.size());
  return true;
}

bool TPlxDataPacket::AsAnsiString(int32_t record, int32_t field, TextCallbackA callback, void* user) const {
  Zantor::ScopedLock guard(Lock());
  int32_t type = 0;
  const uint8_t* value = FieldValue(record, field, type);
  HandOut(callback, user, Zantor::WideToAnsi(ValueText(value, type)));
  return value != nullptr;
}

bool TPlxDataPacket::AsWideString(int32_t record, int32_t field, TextCallbackW callback, void* user) const {
  Zantor::ScopedLock guard(Lock());
  int32_t type = 0;
  const uint8_t* value = FieldValue(record, field, type);
  HandOut(callback, user, ValueText(value, type));
  return value != nullptr;
}
