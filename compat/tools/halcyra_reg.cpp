// halcyra-reg: reads and writes values of the file-backed registry.

#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "compat/registry.h"
#include "compat/registry_format.h"

namespace {

// kUsage documents these exit codes, so the two change together.
constexpr int kExitOk = 0;
constexpr int kExitNotFound = 1;
constexpr int kExitUsage = 2;
constexpr int kExitFailed = 3;

const char kUsage[] =
    "usage: halcyra-reg get <key> <name>\n"
    "       halcyra-reg set <key> <name> string|expand|dword|qword|binary|multi <data>...\n"
    "       halcyra-reg delete <key> [<name>]\n"
    "       halcyra-reg list <key>\n"
    "       halcyra-reg export <key>\n"
    "<key> starts with HKLM, HKCU or HKCR (or HKEY_LOCAL_MACHINE, ...), e.g.\n"
    "HKLM\\SOFTWARE\\Quandrel\\Halcyra\\TaviServer; <name> @ is the key's default value.\n"
    "dword and qword take decimal or 0x-prefixed hex; binary takes hex bytes (\"0a,ff\");\n"
    "multi takes one argument per item. <data> - alone reads the data from standard\n"
    "input, so that no other user sees it on the command line: the text without its\n"
    "last line end, for multi one item a line. The registry folder is\n"
    "HALCYRA_REGISTRY (default /var/lib/halcyra/registry).\n"
    "exit codes: 0 done, 1 key or value not found, 2 usage error, 3 other failure\n";

// Returns the exit code so that callers can end with "return Usage(...)". Without a problem only
// the usage text is printed.
int Usage(const char* problem = nullptr) {
  if (problem) std::fprintf(stderr, "halcyra-reg: %s\n", problem);
  std::fputs(kUsage, stderr);
  return kExitUsage;
}

// Takes a status other than kOk, which callers test first, and maps it to an exit code. Statuses
// without a code of their own end as kExitFailed.
int Failed(compat::RegistryStatus status) {
  std::fprintf(stderr, "halcyra-reg: %s: %s\n", compat::RegistryStatusText(status),
               compat::RegistryLastError().c_str());
  if (status == compat::RegistryStatus::kNotFound) return kExitNotFound;
  if (status == compat::RegistryStatus::kBadArgument) return kExitUsage;
  return kExitFailed;
}

// "HKLM\\path" into hive and path.
bool SplitKey(std::string_view text, compat::RegistryHive* hive, std::string* path) {
  // Without a backslash the whole text is the hive and the path is empty. "HKLM\SOFTWARE\Quandrel"
  // gives the hive HKLM and the path "SOFTWARE\Quandrel".
  size_t slash = text.find('\\');
  if (!compat::ParseRegistryHive(text.substr(0, slash), hive)) return false;
  *path = slash == std::string_view::npos ? std::string() : std::string(text.substr(slash + 1));
  return true;
}

// The default value has the empty name in the registry calls; "@" makes it easy to type.
std::string ValueName(std::string_view arg) {
  return arg == "@" ? std::string() : std::string(arg);
}

bool ParseNumber(const char* text, uint64_t max, uint64_t* value) {
  // strtoull accepts a minus sign and negates the result as unsigned, which would turn "-1" into
  // the largest number.
  if (*text == '-' || *text == '\0') return false;
  // strtoull sets errno on overflow but does not clear it on success, so an old error would look
  // like a new one.
  errno = 0;
  char* end = nullptr;
  unsigned long long v = std::strtoull(text, &end, 0);
  // Refuses overflow, trailing characters as in "12x", and numbers over the caller's maximum;
  // *value is then left unwritten.
  if (errno != 0 || *end != '\0' || v > max) return false;
  *value = v;
  return true;
}

// Drops the separators first and then pairs the digits: "0a,ff" becomes "0aff" and gives the bytes
// 0a and ff. Both refusals come before the first byte is appended, so a failure leaves *bytes
// unchanged.
bool ParseHex(const std::string& text, std::string* bytes) {
  std::string digits;
  for (char c : text) {
    if (c == ',' || c == ' ') continue;
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    digits.push_back(c);
  }
  if (digits.size() % 2 != 0) return false;
  for (size_t i = 0; i < digits.size(); i += 2) {
    bytes->push_back(static_cast<char>(std::strtoul(digits.substr(i, 2).c_str(), nullptr, 16)));
  }
  return true;
}

// The data of "set ... -" from standard input: one argument without the text's
// last line end, for multi one a line.
bool DataFromStandardInput(std::string_view type, std::vector<std::string>* data) {
  std::string text;
  char buffer[16384];
  for (;;) {
    const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      std::fprintf(stderr, "halcyra-reg: cannot read standard input: %s\n", std::strerror(errno));
      return false;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  // Removes the "-" that asked for standard input, so that it does not become data.
  data->clear();
  if (type != "multi") {
    // Takes off one line end at most, LF before CR: "abc\r\n" gives "abc", while "abc\n\n" keeps
    // its first LF.
    if (!text.empty() && text.back() == '\n') text.pop_back();
    if (!text.empty() && text.back() == '\r') text.pop_back();
    data->push_back(text);
    return true;
  }
  size_t start = 0;
  // A final line end closes the last item and does not open an empty one, but empty lines in
  // between count: "a\n\nb\n" gives "a", "" and "b". Empty input gives no items.
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // A last line without a line end is still an item; start then moves past the end and the loop
    // stops.
    if (end == std::string::npos) end = text.size();
    std::string item = text.substr(start, end - start);
    if (!item.empty() && item.back() == '\r') item.pop_back();
    data->push_back(item);
    start = end + 1;
  }
  return true;
}

void PrintValue(const compat::RegistryValue& value) {
  using compat::RegistryType;
  const std::string& data = value.data;
  switch (value.type) {
    case RegistryType::kString:
    case RegistryType::kExpandString:
      std::printf("%s\n", data.c_str());
      return;
    case RegistryType::kMultiString: {
      size_t start = 0;
      // Each NUL ends an item, and a last item without one is printed too.
      while (start < data.size()) {
        size_t nul = data.find('\0', start);
        if (nul == std::string::npos) nul = data.size();
        std::printf("%s\n", data.substr(start, nul - start).c_str());
        start = nul + 1;
      }
      return;
    }
    case RegistryType::kDword:
    case RegistryType::kQword:
      // A number of another size is not interpreted; it leaves the switch and is printed as hex
      // bytes.
      if (data.size() == 4 || data.size() == 8) {
        uint64_t v = 0;
        // The bytes are stored lowest first, so the loop runs from the last one down: 01 02 00 00
        // gives 0x0201, printed as 513.
        for (size_t i = data.size(); i-- > 0;) v = (v << 8) | static_cast<unsigned char>(data[i]);
        std::printf("%" PRIu64 "\n", v);
        return;
      }
      break;
    default:
      break;
  }
  // Binary data and types without a form of their own end here. The output, such as "0a,ff", has
  // the form that "set ... binary" takes.
  for (size_t i = 0; i < data.size(); ++i) {
    std::printf("%s%02x", i ? "," : "", static_cast<unsigned char>(data[i]));
  }
  std::printf("\n");
}

int Get(const compat::RegistryKey& key, const std::string& name) {
  compat::RegistryValue value;
  compat::RegistryStatus status = key.QueryValue(name, &value);
  if (status != compat::RegistryStatus::kOk) return Failed(status);
  PrintValue(value);
  return kExitOk;
}

// Checks and encodes the data before Create is called, so a wrong argument or an unknown type does
// not leave a new key behind.
int Set(compat::RegistryHive hive, const std::string& path, const std::string& name, std::string_view type,
        const std::vector<std::string>& data) {
  using compat::RegistryStatus;
  compat::RegistryValue value;
  uint64_t number = 0;
  if (type == "string" || type == "expand") {
    if (data.size() != 1) return Usage("string and expand take one data argument");
    value.type = type == "string" ? compat::RegistryType::kString : compat::RegistryType::kExpandString;
    value.data = data[0];
  } else if (type == "dword" || type == "qword") {
    const bool dword = type == "dword";
    if (data.size() != 1 || !ParseNumber(data[0].c_str(), dword ? 0xFFFFFFFFull : ~0ull, &number)) {
      return Usage(dword ? "dword takes one number from 0 to 4294967295" : "qword takes one unsigned number");
    }
    value.type = dword ? compat::RegistryType::kDword : compat::RegistryType::kQword;
    // Stores the lowest byte first, the order PrintValue reads: the dword 513 becomes 01 02 00 00.
    for (int i = 0; i < (dword ? 4 : 8); ++i) value.data.push_back(static_cast<char>((number >> (8 * i)) & 0xFF));
  } else if (type == "binary") {
    std::string joined;
    // The arguments count as one run of digits, so "0a" "ff" means the same as "0a,ff".
    for (const std::string& part : data) joined += part;
    if (!ParseHex(joined, &value.data)) return Usage("binary takes hex bytes such as 0a,ff");
    value.type = compat::RegistryType::kBinary;
  } else if (type == "multi") {
    // The items go to WriteMultiString as a list, so this branch builds no value and writes the
    // key itself.
    compat::RegistryKey key;
    RegistryStatus status = compat::RegistryKey::Create(hive, path, &key);
    if (status == RegistryStatus::kOk) status = key.WriteMultiString(name, data);
    return status == RegistryStatus::kOk ? kExitOk : Failed(status);
  } else {
    return Usage("unknown type");
  }
  compat::RegistryKey key;
  RegistryStatus status = compat::RegistryKey::Create(hive, path, &key);
  if (status == RegistryStatus::kOk) status = key.WriteValue(name, value);
  return status == RegistryStatus::kOk ? kExitOk : Failed(status);
}

// Collects subkeys and values before printing, so a failed enumeration does not leave half a
// listing on standard output. Subkeys come first, in brackets.
int List(const compat::RegistryKey& key) {
  std::vector<std::string> subkeys;
  std::vector<compat::RegistryValue> values;
  compat::RegistryStatus status = key.EnumSubKeys(&subkeys);
  if (status == compat::RegistryStatus::kOk) status = key.EnumValues(&values);
  if (status != compat::RegistryStatus::kOk) return Failed(status);
  for (const std::string& name : subkeys) std::printf("[%s]\n", name.c_str());
  for (const compat::RegistryValue& value : values) {
    std::printf("%s\n", compat::registry_format::WriteValueLine(value).c_str());
  }
  return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  // A hive file over the size limit is refused through Failed's message and exit code.
  compat::ReportRefusedRegistryFiles(false);
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return Usage();
  const std::string command = args[0];
  // Help that was asked for goes to standard output with exit code 0; Usage writes to standard
  // error and returns 2.
  if (command == "help" || command == "--help" || command == "-h") {
    std::fputs(kUsage, stdout);
    return kExitOk;
  }
  if (args.size() < 2) return Usage("a key is needed");
  compat::RegistryHive hive;
  std::string path;
  if (!SplitKey(args[1], &hive, &path)) return Usage("the key must start with HKLM, HKCU or HKCR");

  // Handled ahead of the Open below, because set creates a missing key where the other commands
  // report it as not found.
  if (command == "set") {
    // multi may come without data and then writes an empty list; with four arguments, begin() + 4
    // is the end, so data is empty.
    if (args.size() < 5 && !(args.size() == 4 && args[3] == "multi")) return Usage("set needs <key> <name> <type> <data>");
    std::vector<std::string> data(args.begin() + 4, args.end());
    // Only a lone "-" reads standard input; among several items it is ordinary data. The reader
    // has already printed its error, so just the exit code is left to return.
    if (data.size() == 1 && data[0] == "-" && !DataFromStandardInput(args[3], &data)) return kExitFailed;
    return Set(hive, path, ValueName(args[2]), args[3], data);
  }
  // Without a name the key goes with everything below it. With one, the command falls through to
  // DeleteValue, which needs the opened key.
  if (command == "delete" && args.size() == 2) {
    compat::RegistryStatus status = compat::RegistryKey::DeleteTree(hive, path);
    return status == compat::RegistryStatus::kOk ? kExitOk : Failed(status);
  }
  if (command != "get" && command != "delete" && command != "list" && command != "export") {
    return Usage("unknown command");
  }
  // The two-argument delete has already returned, so a delete that gets here must have a name.
  const size_t wanted = command == "get" || command == "delete" ? 3 : 2;
  if (args.size() != wanted) return Usage("wrong number of arguments");

  compat::RegistryKey key;
  compat::RegistryStatus status = compat::RegistryKey::Open(hive, path, &key);
  if (status != compat::RegistryStatus::kOk) return Failed(status);
  if (command == "get") return Get(key, ValueName(args[2]));
  if (command == "delete") {
    status = key.DeleteValue(ValueName(args[2]));
    return status == compat::RegistryStatus::kOk ? kExitOk : Failed(status);
  }
  if (command == "list") return List(key);
  std::string text;
  status = key.Export(&text);
  if (status != compat::RegistryStatus::kOk) return Failed(status);
  std::fputs(text.c_str(), stdout);
  return kExitOk;
}
