#include "platform/bridge/local_host_name.h"

#include <unistd.h>

#include <cstring>

#include "compat/utf8.h"

namespace Plx {

namespace {

constexpr size_t kBufferSize = 64;

std::u16string ReadLocalHostName() {
  char buffer[kBufferSize] = {};
  const bool ok = gethostname(buffer, kBufferSize - 1) == 0;
  buffer[kBufferSize - 1] = '\0';
  return HostNameText(ok ? buffer : nullptr);
}

const bool g_read_at_load = (LocalHostName(), true);

}  // namespace

std::u16string HostNameText(const char* name) {
  const std::string_view text = name != nullptr ? std::string_view(name, strnlen(name, kBufferSize)) : "";
  const std::string_view cut = compat::Utf8Prefix(text, kBufferSize - 1);
  return cut.empty() ? u"localhost" : compat::Utf8ToUtf16(cut);
}

const std::u16string& LocalHostName() {
  static const std::u16string name = ReadLocalHostName();
  return name;
}

}  // namespace Plx
