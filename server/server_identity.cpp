#include "server/server_identity.h"

#include <sys/random.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "base/basic_string.h"
#include "base/socket.h"

namespace {

TServerIdentity MakeIdentity() {
  TServerIdentity identity;
  size_t filled = 0;
  while (filled < sizeof identity.Guid) {
    const ssize_t got = getrandom(identity.Guid + filled, sizeof identity.Guid - filled, 0);
    if (got > 0) filled += static_cast<size_t>(got);
  }
  identity.Guid[7] = static_cast<uint8_t>((identity.Guid[7] & 0x0F) | 0x40);  // version 4 (Data3, little-endian)
  identity.Guid[8] = static_cast<uint8_t>((identity.Guid[8] & 0x3F) | 0x80);  // variant
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) == 0 && host[0] != '\0') {
    identity.HostName = host;
  } else {
    CBasicString address;
    identity.HostName = GetLocalAddressText(address) ? address.Text() : GuidText(identity.Guid);
  }
  return identity;
}

}  // namespace

const TServerIdentity& GetOwnServerIdentity() {
  static const TServerIdentity identity = MakeIdentity();
  return identity;
}

std::string GuidText(const uint8_t (&g)[16]) {
  char text[40];
  std::snprintf(text, sizeof text, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g[3], g[2],
                g[1], g[0], g[5], g[4], g[7], g[6], g[8], g[9], g[10], g[11], g[12], g[13], g[14], g[15]);
  return text;
}
