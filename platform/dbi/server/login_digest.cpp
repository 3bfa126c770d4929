// The login digest (form in passwords.h).
#include <string>

#include "platform/dbi/server/password_secrets.h"
#include "platform/dbi/server/passwords.h"

std::u16string LoginDigest(const std::u16string& password, const std::u16string& random) {
  std::u16string key;
  std::u16string joined;
  struct Wipe {
    std::u16string& key;
    std::u16string& joined;
    ~Wipe() {
      OverwriteText(key);
      OverwriteText(joined);
    }
  } wipe{key, joined};
  ReadLoginDigestKey(key);
  joined.reserve(3 * kPasswordDigestTextLength);
  for (const std::u16string* text : {&password, &random, static_cast<const std::u16string*>(&key)}) {
    std::u16string digest = DigestText(*text);
    joined += digest;
    OverwriteText(digest);
  }
  return DigestText(joined);
}
