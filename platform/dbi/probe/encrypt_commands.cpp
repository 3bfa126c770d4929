// Commands of the backup encrypters.
#include <iostream>
#include <string>
#include <vector>

#include "framework/base/reference.h"
#include "framework/probe/probe.h"
#include "platform/dbi/backup/encrypter.h"

namespace zantor_probe {

namespace {

// encrypt KIND KEYHEX|-text TEXT [id:HEX] steps...: "kind K keyid HEX|-", then
// the ciphertext of each data:HEX step in hexadecimal; pos:P restarts the
// cipher at P. A -text key goes in with key size 0 (NUL-terminated).
void Encrypt(const Args& args) {
  NeedArgs(args, 2);
  const uint32_t kind = uint32_t(ToUInt(args[0]));
  size_t next = 1;
  std::vector<uint8_t> key;
  uint32_t key_size;
  if (args[next] == "-text") {
    NeedArgs(args, 3);
    const std::string& text = args[next + 1];
    key.assign(text.begin(), text.end());
    key.push_back(0);
    key_size = 0;
    next += 2;
  } else {
    key = FromHex(args[next]);
    key_size = uint32_t(key.size());
    if (key.empty()) key.push_back(0);
    next += 1;
  }
  std::vector<uint8_t> key_id;
  if (next < args.size() && args[next].rfind("id:", 0) == 0) {
    key_id = FromHex(args[next].substr(3));
    if (key_id.size() != 16) throw UsageError("a key id has 16 bytes");
    ++next;
  }
  Zantor::ReferencePointer<TDBIEncrypter> encrypter(
      CreateEncrypter(key.data(), key_size, kind, key_id.empty() ? nullptr : key_id.data()));
  std::cout << "kind " << encrypter->Kind << " keyid "
            << (encrypter->HasKeyID ? ToHex(encrypter->KeyID, sizeof encrypter->KeyID) : std::string("-")) << "\n";
  for (; next < args.size(); ++next) {
    const std::string& step = args[next];
    if (step.rfind("pos:", 0) == 0) {
      encrypter->SetPosition(ToUInt(step.substr(4)));
    } else if (step.rfind("data:", 0) == 0) {
      std::vector<uint8_t> data = FromHex(step.substr(5));
      encrypter->Encrypt(data.data(), uint32_t(data.size()));
      std::cout << ToHex(data) << std::endl;
    } else {
      throw UsageError("unknown step " + step);
    }
  }
}

const Command kCommands[] = {
    {"encrypt", "<kind> <keyhex>|-text <text> [id:<hex>] [pos:<p>|data:<hex>]...", Encrypt},
};
const ProbeCommands kRegistered(kCommands);

}  // namespace

}  // namespace zantor_probe
