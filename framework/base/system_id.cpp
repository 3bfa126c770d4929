#include "framework/base/system_id.h"

#include <unistd.h>

#include "framework/base/critical_section.h"
#include "framework/base/date_time.h"
#include "framework/base/digests.h"
#include "framework/base/exception.h"
#include "framework/base/guid.h"
#include "framework/base/registry.h"

namespace Zantor {

namespace {

struct SystemIdCache {
  bool valid = false;  // read from or stored in the registry
  Guid guid{};
  std::string text;
};

// The MD5 digest of the host name and the time, when no random GUID can be made.
Guid FallbackGuid() {
  char host[1025] = {};
  if (gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
  TZantorDateTime now;
  now.SetNow();
  const std::string text = std::string(host) + now.ToText();
  Guid guid;
  Md5Digest(text.data(), text.size(), reinterpret_cast<uint8_t*>(&guid));
  return guid;
}

void ReadStored(SystemIdCache& cache) {
  TWindowsRegistry key(kClassesRoot, kSystemIdKey, kKeyQueryValue | kKeyWow64_64Key);
  std::string text;
  if (!key.IsOpen() || key.ReadString(std::string_view(), kSystemIdValue, text) == 0 || text.empty()) return;
  try {
    StrToGuid(text.c_str(), cache.guid);
    cache.text = text;
    cache.valid = true;
  } catch (const GuidConversionException&) {
  }
}

}  // namespace

std::string GetSystemId() {
  ScopedLock guard(SafeStaticCriticalSection::Shared());
  static SystemIdCache cache;
  if (cache.valid && !cache.text.empty()) return cache.text;
  if (cache.text.empty()) {
    ReadStored(cache);
    if (cache.valid) return cache.text;
    try {
      cache.guid = CreateNewGuid();
    } catch (const SystemException&) {
      cache.guid = FallbackGuid();
    }
    cache.text = GuidToString(cache.guid);
  }
  TWindowsRegistry key(kClassesRoot, kSystemIdKey, kKeyWrite | kKeyWow64_64Key, true);
  cache.valid = key.IsOpen() && key.WriteString(std::string_view(), kSystemIdValue, cache.text);
  return cache.text;
}

}  // namespace Zantor
