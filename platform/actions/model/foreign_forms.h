#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The recording product's actions: its library turns one of its binary images,
// one of its action texts or an event-data record of one of its actions into
// the platform's text form. Until that library is bound every request is "not
// accepted".

struct TPlxEventData;

namespace PlxPLC {

class TPlxForeignForms {
 public:
  virtual ~TPlxForeignForms() = default;
  // A binary image of class 1 or 2, from its first byte; true with a text
  // when the library accepted it.
  virtual bool ImageToText(const uint8_t* image, size_t size, int32_t message_class, std::u16string& text);
  // An action text in the recording product's syntax.
  virtual bool TextToText(std::u16string_view text, std::u16string& platform_text);
  // An event-data record whose action code is 1000 or less, by its binary form.
  virtual bool EventToText(const TPlxEventData& record, std::u16string& platform_text);
};

// The process's converter.
TPlxForeignForms& ForeignForms();
// Null puts back the one that accepts nothing; the caller keeps `forms` alive while it is set.
void SetForeignForms(TPlxForeignForms* forms);

}  // namespace PlxPLC
