#include "tools/tavitext/file_storage.h"

#include <cerrno>

#include "compat/file_util.h"
#include "compat/text_file.h"
#include "compat/utf8.h"
#include "tools/tavitext/cp1252_text.h"

namespace tavitext {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr size_t kFlushSize = 1 << 16;

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Whether the text holds a character of more than one byte in UTF-8: bytes
// that are no UTF-8 beside it make a broken UTF-8 file, not a Windows-1252 one.
bool HoldsUtf8Sequence(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length != 0 && compat::IsUtf8(text.substr(i, length))) return true;
  }
  return false;
}

}  // namespace

TFileStorage::TFileStorage(bool readMode, std::string fileName) : TIOStorage(readMode, std::move(fileName)) {
  if (ReadMode) {
    std::string bytes;
    switch (compat::ReadFileLimited(Name, kTextTableFileMaxBytes, &bytes)) {
      case compat::LimitedRead::kFailed: {
        const int err = errno;
        Refuse(TransferErrorCode(err),
               compat::TextRefusalText(compat::TextRefusal::kUnreadable, kTextTableFileMaxBytes, err));
        return;
      }
      case compat::LimitedRead::kTooLarge:
        Refuse(kErrorFileTooLarge, compat::TextRefusalText(compat::TextRefusal::kTooLarge, kTextTableFileMaxBytes));
        return;
      case compat::LimitedRead::kRead: break;
    }
    LoadLines(bytes);
    return;
  }
  m_file = std::make_unique<compat::ReplacingFile>(Name, 0644);
  if (!m_file->Good()) {
    m_openResult = TransferErrorCode(m_file->Error());
    m_refusal = compat::FileErrorText(Name, m_file->Error());
  }
}

TFileStorage::TFileStorage(TFromBytes, std::string_view bytes, size_t limit) : TIOStorage(true, {}) {
  if (bytes.size() > limit)
    Refuse(kErrorFileTooLarge, compat::TextRefusalText(compat::TextRefusal::kTooLarge, limit));
  else
    LoadLines(bytes);
}

std::unique_ptr<TFileStorage> TFileStorage::FromBytes(std::string_view bytes, size_t limit) {
  return std::unique_ptr<TFileStorage>(new TFileStorage(TFromBytes{}, bytes, limit));
}

TFileStorage::~TFileStorage() { Abandon(); }

void TFileStorage::Refuse(int code, std::string why) {
  m_openResult = code;
  m_refusal = std::move(why);
  Names.clear();
}

void TFileStorage::LoadLines(std::string_view bytes) {
  std::string text;
  const compat::TextRefusal refusal = compat::DecodeText(bytes, text, false);
  if (refusal != compat::TextRefusal::kNone) {
    Refuse(kErrorInvalidData, compat::TextRefusalText(refusal, kTextTableFileMaxBytes));
    return;
  }
  if (!compat::IsUtf8(text)) {
    if (bytes.starts_with("\xEF\xBB\xBF") || HoldsUtf8Sequence(text)) {
      Refuse(kErrorInvalidData, "The file is UTF-8 text with a broken character.");
      return;
    }
    text = Windows1252ToUtf8(text);
  }
  if (const size_t line = compat::FirstLineWithNul(text)) {
    Refuse(kErrorInvalidData, compat::NulLineText(line));
    return;
  }
  // Lines end with CR LF, LF or CR; the end of the last line needs none.
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    Names.push_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) Names.push_back(text.substr(start));
}

int TFileStorage::Append(std::string_view text) {
  if (!m_file || !m_file->Good()) return m_openResult ? m_openResult : Failed(m_file ? m_file->Error() : EBADF);
  m_buffer += text;
  return m_buffer.size() >= kFlushSize ? Flush() : 0;
}

int TFileStorage::Flush() {
  const bool written = m_file->Write(m_buffer);
  m_buffer.clear();
  return written ? 0 : Failed(m_file->Error());
}

int TFileStorage::Failed(int err) {
  if (m_failure.empty()) m_failure = compat::FileErrorText(Name, err);
  return TransferErrorCode(err);
}

int TFileStorage::Close() {
  if (!m_file) return 0;
  int result = m_file->Good() ? Flush() : Failed(m_file->Error());
  if (result == 0 && !m_file->Commit()) result = Failed(m_file->Error());
  m_file.reset();
  return result;
}

void TFileStorage::Abandon() {
  m_buffer.clear();
  m_file.reset();
}

int TFileStorage::BeginWriteSection(const std::string& section) {
  std::string text(kLineEnd);
  text += '[';
  text += section;
  text += ']';
  text += kLineEnd;
  return Append(text);
}

int TFileStorage::WriteKey(const std::string& key, const std::string& value) {
  std::string text = key;
  text += '=';
  text += value;
  text += kLineEnd;
  return Append(text);
}

int TFileStorage::BeginReadSection(const std::string& section) {
  const std::string header = "[" + section + "]";
  for (size_t i = 0; i < Names.size(); ++i) {
    if (EqualNoCase(Names[i], header)) {
      ReadIndex = i + 1;
      return 0;
    }
  }
  return 2;
}

int TFileStorage::ReadNextKey(std::string& key, std::string& value) {
  if (ReadIndex >= Names.size()) return -1;
  const std::string& line = Names[ReadIndex++];
  if (!line.empty() && line[0] == '[') return -1;
  if (line.empty()) return 0;
  const size_t equals = line.find('=');
  if (equals != std::string::npos && equals >= 1) {
    key = line.substr(0, equals);
    value = line.substr(equals + 1);
  } else {
    key.clear();
    value.clear();
  }
  return 0;
}

}  // namespace tavitext
