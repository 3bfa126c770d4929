#include "dialogs/mirrane/model/number_reader.h"

#include <locale>
#include <sstream>
#include <string>

namespace MrvPLC {

struct NumberReader::Stream {
  std::wistringstream in;
};

NumberReader::NumberReader(std::u16string_view text) : stream_(std::make_unique<Stream>()), size_(text.size()) {
  std::wstring wide(text.begin(), text.end());
  stream_->in.imbue(std::locale::classic());
  stream_->in.str(std::move(wide));
}

NumberReader::~NumberReader() = default;

template <class T>
bool NumberReader::ReadAny(size_t& position, T& value) {
  std::wistringstream& in = stream_->in;
  in.clear();
  in.seekg(static_cast<std::streamoff>(position));
  T read{};
  if (!(in >> read)) return false;
  if (in.eof()) {
    position = size_;
  } else {
    position = static_cast<size_t>(static_cast<std::streamoff>(in.tellg()));
  }
  value = read;
  return true;
}

bool NumberReader::Read(size_t& position, int16_t& value) { return ReadAny(position, value); }
bool NumberReader::Read(size_t& position, int32_t& value) { return ReadAny(position, value); }
bool NumberReader::Read(size_t& position, int64_t& value) { return ReadAny(position, value); }
bool NumberReader::Read(size_t& position, double& value) { return ReadAny(position, value); }

std::u16string DecimalText(int64_t value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

bool IsWhiteSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

}  // namespace MrvPLC
