// Commands of the password forms and the login text scramble. Texts are UTF-8
// arguments; keys and records are hexadecimal ("" is a key of length 0).
#include <iostream>
#include <string>
#include <vector>

#include "framework/base/text_convert.h"
#include "framework/probe/probe.h"
#include "platform/dbi/server/passwords.h"

namespace zantor_probe {

namespace {

struct KeyArgument {
  bool given = false;
  std::vector<uint8_t> bytes;
  uint8_t empty = 0;  // where a key of length 0 points

  const void* Data() const { return !given ? nullptr : bytes.empty() ? &empty : bytes.data(); }
  size_t Length() const { return bytes.size(); }
};

std::vector<uint8_t> BytesFromHex(const std::string& text) {
  std::vector<uint8_t> bytes(text.size() / 2);
  if (text.size() % 2 != 0 || !HexToBytes(text, bytes.size(), bytes.data())) {
    throw UsageError("not hexadecimal: " + text);
  }
  return bytes;
}

KeyArgument OptionalKey(const Args& args, size_t index) {
  KeyArgument key;
  if (args.size() > index) {
    key.given = true;
    key.bytes = BytesFromHex(args[index]);
  }
  return key;
}

// encode MODE TEXT [KEYHEX]: the encoded password, or "false".
void Encode(const Args& args) {
  NeedArgs(args, 2);
  const int32_t mode = int32_t(ToInt(args[0]));
  const std::u16string text = Zantor::Utf8ToWide(args[1]);
  const KeyArgument key = OptionalKey(args, 2);
  std::string encoded;
  const bool ok = EncodeString(text.data(), text.size(), key.Data(), key.Length(), mode, encoded);
  std::cout << (ok ? encoded : "false") << "\n";
}

// internal-encode TEXT [KEYHEX]
void InternalEncode(const Args& args) {
  NeedArgs(args, 1);
  const KeyArgument key = OptionalKey(args, 1);
  std::cout << InternalEncodeString(Zantor::Utf8ToWide(args[0]), key.Data(), key.Length()) << "\n";
}

// decode ENCODED [KEYHEX]: the digest text, or "false".
void Decode(const Args& args) {
  NeedArgs(args, 1);
  const KeyArgument key = OptionalKey(args, 1);
  std::u16string digest;
  const bool ok = DecodeStringToDigest(args[0].data(), args[0].size(), key.Data(), key.Length(), digest);
  std::cout << (ok ? Zantor::WideToUtf8(digest) : "false") << "\n";
}

// plugin-encode RESERVED TEXT: the record in hexadecimal.
void PluginEncode(const Args& args) {
  NeedArgs(args, 2);
  const std::vector<uint8_t> record =
      MrvSecrets::EncodePluginPassword(args[1].data(), args[1].size(), int32_t(ToInt(args[0])));
  std::cout << ToHex(record) << "\n";
}

// plugin-decode RECORDHEX: the text's bytes ("" for a record that does not open).
void PluginDecode(const Args& args) {
  NeedArgs(args, 1);
  const std::vector<uint8_t> record = BytesFromHex(args[0]);
  std::cout << DecodePluginPasswordBlob(record) << "\n";
}

// scramble TEXT
void Scramble(const Args& args) {
  NeedArgs(args, 1);
  std::cout << Zantor::WideToUtf8(ScrambleText(Zantor::Utf8ToWide(args[0]))) << "\n";
}

const Command kCommands[] = {
    {"encode", "<mode> <text> [<key hex>]", Encode},
    {"internal-encode", "<text> [<key hex>]", InternalEncode},
    {"decode", "<encoded> [<key hex>]", Decode},
    {"plugin-encode", "<0|1> <text>", PluginEncode},
    {"plugin-decode", "<record hex>", PluginDecode},
    {"scramble", "<text>", Scramble},
};
const ProbeCommands kRegistered(kCommands);

}  // namespace

}  // namespace zantor_probe
