#include "tools/tavitext/file_storage.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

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

}  // namespace

TFileStorage::TFileStorage(bool readMode, std::string fileName) : TIOStorage(readMode, std::move(fileName)) {
  if (ReadMode) {
    const int fd = ::open(Name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      m_openResult = TransferErrorCode(errno);
      return;
    }
    std::string bytes;
    char chunk[65536];
    for (;;) {
      const ssize_t got = ::read(fd, chunk, sizeof chunk);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        m_openResult = TransferErrorCode(errno);
        break;
      }
      if (got == 0) break;
      bytes.append(chunk, static_cast<size_t>(got));
    }
    ::close(fd);
    if (m_openResult == 0) LoadLines(bytes);
    return;
  }
  m_fd = ::open(Name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (m_fd < 0) m_openResult = TransferErrorCode(errno);
}

TFileStorage::TFileStorage(TFromBytes, std::string_view bytes) : TIOStorage(true, {}) {
  LoadLines(bytes);
}

std::unique_ptr<TFileStorage> TFileStorage::FromBytes(std::string_view bytes) {
  return std::unique_ptr<TFileStorage>(new TFileStorage(TFromBytes{}, bytes));
}

TFileStorage::~TFileStorage() {
  Close();
}

void TFileStorage::LoadLines(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  const std::string text = IsUtf8(bytes) ? std::string(bytes) : Windows1252ToUtf8(bytes);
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
  if (m_fd < 0) return m_openResult ? m_openResult : TransferErrorCode(EBADF);
  m_buffer += text;
  return m_buffer.size() >= kFlushSize ? Flush() : 0;
}

int TFileStorage::Flush() {
  size_t done = 0;
  while (done < m_buffer.size()) {
    const ssize_t wrote = ::write(m_fd, m_buffer.data() + done, m_buffer.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) {
      const int code = TransferErrorCode(errno);
      m_buffer.clear();
      return code;
    }
    done += static_cast<size_t>(wrote);
  }
  m_buffer.clear();
  return 0;
}

int TFileStorage::Close() {
  if (m_fd < 0) return 0;
  int result = Flush();
  if (::close(m_fd) != 0 && result == 0) result = TransferErrorCode(errno);
  m_fd = -1;
  return result;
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
