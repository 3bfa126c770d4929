// The scramble of login texts (form in passwords.h).
#include <cstring>
#include <string>

#include "compat/clock.h"
#include "framework/base/base64.h"
#include "framework/base/exception.h"
#include "framework/base/guid.h"
#include "framework/base/text_convert.h"
#include "platform/dbi/server/passwords.h"

namespace {

// The receiver never needs them: every pair carries its key character.
constexpr char kKeyMarkerFront[] = "HCYRA1";
constexpr char kKeyMarkerBack[] = "Z9Q";
constexpr uint32_t kErrorNoUnicodeTranslation = 1113;

bool IsSurrogate(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDFFF;
}

}  // namespace

std::u16string MakeScrambleKey() {
  const Zantor::Guid guid = Zantor::CreateNewGuid();
  uint32_t words[4];
  std::memcpy(words, &guid, sizeof words);
  std::string text = std::to_string(compat::TickCount64()) + kKeyMarkerFront;
  for (uint32_t word : words) text += std::to_string(word);
  text += kKeyMarkerBack;
  return DigestText(Zantor::AnsiToWide(text));
}

std::u16string ScrambleText(std::u16string_view text) {
  const std::u16string key = MakeScrambleKey();
  std::u16string pairs;
  pairs.reserve(2 * text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t k = key[i % kPasswordDigestTextLength];
    const char16_t scrambled = char16_t(text[i] + k);
    if (IsSurrogate(scrambled)) Zantor::ThrowSystemError(kErrorNoUnicodeTranslation, "WideCharToMultiByte");
    pairs.push_back(k);
    pairs.push_back(scrambled);
  }
  return Zantor::Base64EncodeWide(pairs);
}
