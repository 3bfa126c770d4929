// Commands for the framework's registry access.
#include <cstdio>
#include <iostream>
#include <string>

#include "framework/base/registry.h"
#include "framework/base/text_convert.h"
#include "framework/probe/probe.h"

namespace zantor_probe {

namespace {

struct KeyName {
  Zantor::RegistryRoot root;
  std::string path;
};

// "HKLM\path\to\key"; "@" names the default value.
KeyName ParseKey(const std::string& text) {
  const size_t slash = text.find('\\');
  KeyName key;
  if (!compat::ParseRegistryHive(text.substr(0, slash), &key.root)) throw UsageError("unknown hive: " + text);
  key.path = slash == std::string::npos ? "" : text.substr(slash + 1);
  return key;
}

std::string ValueName(const std::string& text) {
  return text == "@" ? "" : text;
}

// Bytes below 0x20 and "\" as escapes ("\0" for a zero).
std::string Escape(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c == 0) {
      out += "\\0";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c < 0x20) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// reg-read <int|bool|string|wstring|number> <key> <name> [access] [default]:
// the stored type (0: failed) and the value read.
void RegRead(const Args& args) {
  NeedArgs(args, 3);
  const KeyName key = ParseKey(args[1]);
  const uint32_t access = args.size() > 3 ? static_cast<uint32_t>(ToUInt(args[3])) : Zantor::kKeyRead;
  const std::string def = args.size() > 4 ? args[4] : "";
  const std::string name = ValueName(args[2]);
  const Zantor::TWindowsRegistry registry(key.root, std::string_view(key.path), access);
  const std::string& how = args[0];
  if (how == "int") {
    int32_t value = 0;
    const uint32_t type = registry.ReadInteger(std::string_view(), name, value, def.empty() ? 0 : ToInt(def));
    std::cout << type << "\t" << value << "\n";
  } else if (how == "bool") {
    bool value = false;
    const uint32_t type = registry.ReadBool(std::string_view(), name, value, !def.empty() && ToInt(def) != 0);
    std::cout << type << "\t" << (value ? "true" : "false") << "\n";
  } else if (how == "string") {
    std::string value;
    const uint32_t type = registry.ReadString(std::string_view(), name, value);
    std::cout << type << "\t" << Escape(value) << "\n";
  } else if (how == "wstring") {
    std::u16string value;
    const uint32_t type = registry.ReadString(std::u16string_view(), Zantor::Utf8ToWide(name), value,
                                              Zantor::Utf8ToWide(def));
    std::cout << type << "\t" << Escape(Zantor::WideToUtf8(value)) << "\n";
  } else if (how == "number") {
    const Zantor::RegistryKey number_key(key.root, key.path, access);
    int32_t value = 0;
    const bool found = number_key.ReadNumber(nullptr, name.c_str(), value, def.empty() ? 0 : ToInt(def));
    std::cout << (found ? "true" : "false") << "\t" << value << "\n";
  } else {
    throw UsageError("unknown kind: " + how);
  }
}

// reg-write <int|string> <key> <name> <value>: written below the hive's root,
// the key created when missing.
void RegWrite(const Args& args) {
  NeedArgs(args, 4);
  const KeyName key = ParseKey(args[1]);
  const Zantor::TWindowsRegistry root(key.root, Zantor::kKeyRead | Zantor::kKeyWrite);
  const std::string name = ValueName(args[2]);
  bool written;
  if (args[0] == "int") {
    written = root.WriteInteger(std::string_view(key.path), std::string_view(name), static_cast<int32_t>(ToInt(args[3])));
  } else if (args[0] == "string") {
    written = root.WriteString(key.path, name, args[3]);
  } else {
    throw UsageError("unknown kind: " + args[0]);
  }
  std::cout << (written ? "true" : "false") << "\n";
}

// expand-env <text>
void ExpandEnv(const Args& args) {
  NeedArgs(args, 1);
  std::cout << Zantor::ExpandEnvironmentString(std::string_view(args[0])) << "\n";
}

const Command kCommands[] = {
    {"reg-read", "<int|bool|string|wstring|number> <key> <name|@> [access] [default]", RegRead},
    {"reg-write", "<int|string> <key> <name|@> <value>", RegWrite},
    {"expand-env", "<text>", ExpandEnv},
};

const ProbeCommands registration(kCommands);

}  // namespace

}  // namespace zantor_probe
