// The outside texts of the resource-language loader: the input, split at zero
// bytes, is a locale name followed by the command line's arguments after the
// program's name. The locale gives a language of one to three units; a
// parsed argument's language is what follows the prefix; the command line's
// language fits the buffer and is the last parsed argument's, cut when it did
// not fit; the language module names stay in the library's folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "dialogs/common/resource_language.h"
#include "framework/base/text_convert.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t end; (end = input.find('\0', start)) != std::string::npos; start = end + 1)
    parts.push_back(input.substr(start, end - start));
  parts.push_back(input.substr(start));

  const std::u16string locale = Zantor::ResourceLanguageOfLocale(parts[0]);
  if (locale.empty() || locale.size() > 3) std::abort();
  const std::vector<std::string> arguments(parts.begin() + 1, parts.end());

  std::u16string last;
  bool any = false;
  for (const std::string& argument : arguments) {
    const std::u16string wide = Zantor::Utf8ToWide(argument);
    const std::optional<std::u16string> language = Zantor::ParseResourceArgument(wide);
    if (!language) continue;
    const size_t prefix = wide.size() - language->size();
    if ((prefix != 9 && prefix != 10) || wide.compare(prefix, std::u16string::npos, *language) != 0) std::abort();
    last = *language;
    any = true;
  }
  for (const uint32_t buffer_size : {0u, 1u, 4u, Zantor::kResourceLanguageBufferSize}) {
    std::vector<char16_t> buffer(buffer_size + 1, u'#');
    const bool fits = Zantor::GetResourceLanguageOfArguments(arguments, buffer.data(), buffer_size);
    if (buffer[buffer_size] != u'#') std::abort();  // nothing written past the buffer
    if (fits != (any && last.size() < buffer_size)) std::abort();
    if (any && buffer_size > 0) {
      const std::u16string written(buffer.data());
      if (written != last.substr(0, buffer_size - 1)) std::abort();
    }
  }

  const std::u16string library = u"/opt/halcyra/libMrvActionsDlgs.so";
  for (const std::u16string& language : {locale, last}) {
    for (const size_t cut : {4u, 3u}) {
      const std::u16string path = Zantor::RenameExtension(library, (u"." + language).substr(0, cut));
      if (path.compare(0, 31, u"/opt/halcyra/libMrvActionsDlgs.") != 0) std::abort();
    }
  }
  return 0;
}
