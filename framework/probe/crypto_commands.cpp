// Commands for checksums, pattern search, Base64, GUID texts, digests, the
// signer and the ciphers. Bytes go in and out as hexadecimal text.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/base/base64.h"
#include "framework/base/blowfish.h"
#include "framework/base/crc32.h"
#include "framework/base/digests.h"
#include "framework/base/guid.h"
#include "framework/base/processor_dispatch.h"
#include "framework/base/signer.h"
#include "framework/base/stream_ciphers.h"
#include "framework/base/text_convert.h"
#include "framework/probe/probe.h"

namespace zantor_probe {

namespace {

void PrintWord(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", value);
  std::cout << text << "\n";
}

const uint32_t* Crc32TableNamed(const std::string& name) {
  if (name == "crc32") return Zantor::kCrc32Table.data();
  if (name == "crc32c") return Zantor::kCrc32cTable.data();
  throw UsageError("no such checksum: " + name);
}

// crc32 <crc32|crc32c> <hex> [split]: the table routine from 0xFFFFFFFF, chained at split.
void Crc32(const Args& args) {
  NeedArgs(args, 2);
  const uint32_t* table = Crc32TableNamed(args[0]);
  const std::vector<uint8_t> data = FromHex(args[1]);
  const size_t split = args.size() > 2 ? std::min<size_t>(size_t(ToUInt(args[2])), data.size()) : data.size();
  uint32_t crc = Zantor::Crc32Update(data.data(), uint32_t(split), 0xFFFFFFFFu, table);
  crc = Zantor::Crc32Update(data.data() + split, uint32_t(data.size() - split), crc, table);
  PrintWord(crc);
}

// crc32-file <crc32|crc32c> <path>: the table routine from 0xFFFFFFFF over the
// file's bytes, read in blocks of 1 MiB.
void Crc32File(const Args& args) {
  NeedArgs(args, 2);
  const uint32_t* table = Crc32TableNamed(args[0]);
  const int file = open(args[1].c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) throw UsageError("cannot open " + args[1] + ": " + std::strerror(errno));
  std::vector<uint8_t> block(1 << 20);
  uint32_t crc = 0xFFFFFFFFu;
  for (;;) {
    const ssize_t n = read(file, block.data(), block.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      std::cerr << "read " << args[1] << ": " << std::strerror(errno) << "\n";
      close(file);
      throw ExitCode(1);
    }
    if (n == 0) break;
    crc = Zantor::Crc32Update(block.data(), uint32_t(n), crc, table);
  }
  close(file);
  PrintWord(crc);
}

// crc32c-fast <hex> [start]: the switched routine.
void Crc32c(const Args& args) {
  NeedArgs(args, 1);
  const std::vector<uint8_t> data = FromHex(args[0]);
  const uint32_t start = args.size() > 1 ? uint32_t(ToUInt(args[1])) : 0xFFFFFFFFu;
  PrintWord(Zantor::Crc32c(data.data(), data.size(), start));
}

void PrintOffset(const uint8_t* hit, const uint8_t* base) {
  if (hit == nullptr) {
    std::cout << "null\n";
  } else {
    std::cout << (hit - base) << "\n";
  }
}

void FindPattern(const Args& args) {
  NeedArgs(args, 2);
  const std::vector<uint8_t> data = FromHex(args[0]), pattern = FromHex(args[1]);
  PrintOffset(Zantor::FindPattern(data.data(), data.size(), pattern.data(), pattern.size()), data.data());
}

void FindStartCode(const Args& args) {
  NeedArgs(args, 1);
  const std::vector<uint8_t> data = FromHex(args[0]);
  PrintOffset(Zantor::FindStartCode(data.data(), data.size()), data.data());
}

void StreamCopy(const Args& args) {
  NeedArgs(args, 1);
  const std::vector<uint8_t> data = FromHex(args[0]);
  std::vector<uint8_t> out(data.size() + 1, 0xEE);
  Zantor::StreamCopy(out.data() + 1, data.data(), data.size());
  std::cout << ToHex(out.data() + 1, data.size()) << "\n";
}

void Base64Encode(const Args& args) {
  NeedArgs(args, 1);
  const std::vector<uint8_t> data = FromHex(args[0]);
  const uint32_t line = args.size() > 1 ? uint32_t(ToUInt(args[1])) : 0;
  std::cout << Zantor::Base64Encode(data.data(), data.size(), line) << "\n";
}

void Base64EncodeWide(const Args& args) {
  NeedArgs(args, 1);
  std::cout << Zantor::WideToUtf8(Zantor::Base64EncodeWide(Zantor::Utf8ToWide(args[0]))) << "\n";
}

void Base64Decode(const Args& args) {
  NeedArgs(args, 1);
  std::vector<uint8_t> out;
  const bool ok = Zantor::Base64Decode(Unescape(args[0]), out);
  std::cout << (ok ? "true" : "false") << " " << ToHex(out) << "\n";
}

void GuidParse(const Args& args) {
  NeedArgs(args, 1);
  Zantor::Guid guid;
  if (args.size() > 1 && args[1] == "w") {
    Zantor::StrToGuid(Zantor::Utf8ToWide(args[0]).c_str(), guid);
    std::cout << Zantor::WideToUtf8(Zantor::GuidToWideString(guid, true)) << "\n";
  } else {
    Zantor::StrToGuid(args[0].c_str(), guid);
    std::cout << Zantor::GuidToString(guid) << "\n";
  }
}

void GuidFromText(const Args& args) {
  NeedArgs(args, 1);
  std::cout << Zantor::GuidToString(Zantor::GuidFromText(args[0])) << "\n";
}

void GuidNew(const Args&) {
  std::cout << Zantor::GuidToString(Zantor::CreateNewGuid()) << "\n";
}

// digest <md2|md5|sha256|sha512> <hex> [piece size]
void Digest(const Args& args) {
  NeedArgs(args, 2);
  const std::vector<uint8_t> data = FromHex(args[1]);
  const size_t piece = args.size() > 2 ? std::max<size_t>(1, size_t(ToUInt(args[2]))) : std::max<size_t>(1, data.size());
  auto feed = [&](auto update) {
    for (size_t at = 0; at < data.size(); at += piece) update(data.data() + at, std::min(piece, data.size() - at));
  };
  uint8_t out[64];
  size_t size = 0;
  if (args[0] == "md2") {
    Zantor::Md2State s;
    feed([&](const uint8_t* p, size_t n) { Zantor::Md2Update(s, p, n); });
    Zantor::Md2Final(s, out);
    size = 16;
  } else if (args[0] == "md5") {
    Zantor::Md5State s;
    feed([&](const uint8_t* p, size_t n) { Zantor::Md5Update(s, p, n); });
    Zantor::Md5Final(s, out);
    size = 16;
  } else if (args[0] == "sha256") {
    Zantor::Sha256State s;
    feed([&](const uint8_t* p, size_t n) { Zantor::Sha256Update(s, p, n); });
    char hex[65];
    Zantor::Sha256Hex(s, hex);
    std::cout << hex << "\n";
    return;
  } else if (args[0] == "sha512") {
    Zantor::Sha512State s;
    feed([&](const uint8_t* p, size_t n) { Zantor::Sha512Update(s, p, n); });
    Zantor::Sha512Final(s, out);
    size = 64;
  } else {
    throw UsageError("unknown digest " + args[0]);
  }
  std::cout << ToHex(out, size) << "\n";
}

// sign <md2|md5> <key record file> <data hex>: "<result> <signature hex>"
void Sign(const Args& args) {
  NeedArgs(args, 3);
  Zantor::RsaPrivateKeyRecord key{};
  std::ifstream file(args[1], std::ios::binary);
  if (!file.read(reinterpret_cast<char*>(&key), sizeof key)) throw UsageError("cannot read a 708-byte key record");
  Zantor::DigestSigner signer;
  signer.algorithm = args[0] == "md2" ? Zantor::kDigestMd2 : Zantor::kDigestMd5;
  const std::vector<uint8_t> data = FromHex(args[2]);
  if (signer.algorithm == Zantor::kDigestMd2) {
    Zantor::Md2Update(signer.md2, data.data(), data.size());
  } else {
    Zantor::Md5Update(signer.md5, data.data(), data.size());
  }
  uint8_t signature[128];
  uint32_t length = 0;
  const int32_t result = signer.Finish(signature, &length, key);
  std::cout << result << " " << ToHex(signature, result == 0 ? length : 0) << "\n";
}

// blowfish <mode> <key hex|text:...> <data hex> [w]; modes: encrypt, decrypt-ecb,
// decrypt-cbc, decrypt (string; "w" for UTF-16 units).
void Blowfish(const Args& args) {
  NeedArgs(args, 3);
  std::vector<uint8_t> key;
  uint32_t key_length = 0;
  if (args[1].rfind("text:", 0) == 0) {
    const std::string text = args[1].substr(5);
    key.assign(text.begin(), text.end());
    key.push_back(0);
  } else {
    key = FromHex(args[1]);
    key_length = uint32_t(key.size());
  }
  Zantor::CBlowFish cipher(key.empty() ? nullptr : key.data(), key_length);
  std::vector<uint8_t> data = FromHex(args[2]);
  const std::string& mode = args[0];
  if (mode == "encrypt") {
    cipher.EncryptRaw(data.data(), data.size());
  } else if (mode == "decrypt-ecb") {
    cipher.DecryptRaw(data.data(), data.size());
  } else if (mode == "decrypt-cbc") {
    std::vector<uint8_t> out(data.size());
    cipher.DecryptRaw(out.data(), data.data(), data.size());
    data = out;
  } else if (mode == "decrypt" && args.size() > 3 && args[3] == "w") {
    std::u16string text(data.size() / 2, u'\0');
    for (size_t i = 0; i < text.size(); ++i) text[i] = char16_t(data[2 * i] | data[2 * i + 1] << 8);
    cipher.Decrypt(text);
    data.clear();
    for (char16_t c : text) data.push_back(uint8_t(c)), data.push_back(uint8_t(c >> 8));
  } else if (mode == "decrypt") {
    std::string text(data.begin(), data.end());
    cipher.Decrypt(text);
    data.assign(text.begin(), text.end());
  } else {
    throw UsageError("unknown mode " + mode);
  }
  std::cout << ToHex(data) << "\n";
}

std::vector<size_t> Pieces(const std::string& text, size_t total) {
  std::vector<size_t> pieces;
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) pieces.push_back(size_t(ToUInt(item)));
  if (pieces.empty()) pieces.push_back(total);
  return pieces;
}

// salsa20 <key hex> <nonce0> <nonce1> <data hex> [pieces, e.g. 10,60,100] [restart]
void Salsa20(const Args& args) {
  NeedArgs(args, 4);
  const std::vector<uint8_t> key = FromHex(args[0]);
  Zantor::Salsa20 cipher(key.data(), int(key.size()), uint32_t(ToUInt(args[1])), uint32_t(ToUInt(args[2])));
  std::vector<uint8_t> data = FromHex(args[3]);
  const std::vector<size_t> pieces = Pieces(args.size() > 4 ? args[4] : std::string(), data.size());
  if (args.size() > 5 && args[5] == "restart") {
    std::vector<uint8_t> scratch(data.size() + 1);
    cipher.DeEncrypt(scratch.data(), scratch.data(), uint32_t(scratch.size()));
    cipher.Restart(uint32_t(ToUInt(args[1])), uint32_t(ToUInt(args[2])));
  }
  if (data.empty()) {
    uint8_t byte = 0;
    cipher.DeEncrypt(&byte, &byte, 0);
  }
  for (size_t i = 0, at = 0; at < data.size(); ++i) {
    const size_t n = std::min(pieces[i % pieces.size()], data.size() - at);
    cipher.DeEncrypt(data.data() + at, data.data() + at, uint32_t(n));
    at += n;
  }
  std::cout << ToHex(data) << "\n";
}

// rc4 <key hex|text:...|null> <data hex>
void Rc4(const Args& args) {
  NeedArgs(args, 2);
  Zantor::Rc4 cipher;
  if (args[0] == "null") {
    cipher.SetKey(nullptr, 0);
  } else if (args[0].rfind("text:", 0) == 0) {
    cipher.SetKey(args[0].c_str() + 5, 0);
  } else {
    const std::vector<uint8_t> key = FromHex(args[0]);
    cipher.SetKey(key.data(), uint32_t(key.size()));
  }
  std::vector<uint8_t> data = FromHex(args[1]);
  cipher.Process(data.data(), data.size());
  std::cout << ToHex(data) << "\n";
}

const Command kCommands[] = {
    {"crc32", "<crc32|crc32c> <hex> [split]", Crc32},
    {"crc32-file", "<crc32|crc32c> <path>", Crc32File},
    {"crc32c-fast", "<hex> [start]", Crc32c},
    {"find-pattern", "<data hex> <pattern hex>", FindPattern},
    {"find-start-code", "<data hex>", FindStartCode},
    {"stream-copy", "<data hex>", StreamCopy},
    {"base64-encode", "<hex> [line length]", Base64Encode},
    {"base64-encode-wide", "<text>", Base64EncodeWide},
    {"base64-decode", "<text>", Base64Decode},
    {"guid-parse", "<text> [w]", GuidParse},
    {"guid-from-text", "<text>", GuidFromText},
    {"guid-new", "", GuidNew},
    {"digest", "<md2|md5|sha256|sha512> <hex> [piece size]", Digest},
    {"sign", "<md2|md5> <key record file> <data hex>", Sign},
    {"blowfish", "<encrypt|decrypt-ecb|decrypt-cbc|decrypt> <key hex|text:...> <data hex> [w]", Blowfish},
    {"salsa20", "<key hex> <nonce0> <nonce1> <data hex> [pieces] [restart]", Salsa20},
    {"rc4", "<key hex|text:...|null> <data hex>", Rc4},
};

const ProbeCommands registration(kCommands);

}  // namespace

}  // namespace zantor_probe
