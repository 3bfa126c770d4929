// The command table, argument helpers and the command runner shared by the probe programs.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "framework/base/digests.h"
#include "framework/base/exception.h"
#include "framework/base/text_format.h"
#include "framework/base/xml_node.h"
#include "framework/probe/probe.h"

namespace zantor_probe {

namespace {

std::map<std::string, const Command*>& Table() {
  static std::map<std::string, const Command*> table;
  return table;
}

// The inodes of this process's sockets ("socket:[inode]" links in /proc/self/fd).
std::set<unsigned long> OwnSocketInodes() {
  std::set<unsigned long> inodes;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
    if (error || target.rfind("socket:[", 0) != 0) continue;
    inodes.insert(std::strtoul(target.c_str() + 8, nullptr, 10));
  }
  return inodes;
}

// A line of /proc/net/tcp or tcp6 says that one of these sockets listens on the port:
// "sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid timeout inode".
bool OwnSocketListensOn(int32_t port) {
  const std::set<unsigned long> own = OwnSocketInodes();
  constexpr const char* kListenState = "0A";
  for (const char* table : {"/proc/self/net/tcp", "/proc/self/net/tcp6"}) {
    std::ifstream lines(table);
    std::string line;
    std::getline(lines, line);  // the column heads
    while (std::getline(lines, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout;
      unsigned long inode = 0;
      if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode))
        continue;
      const size_t colon = local.rfind(':');
      if (state != kListenState || colon == std::string::npos) continue;
      if (std::strtol(local.c_str() + colon + 1, nullptr, 16) == port && own.count(inode) != 0) return true;
    }
  }
  return false;
}

}  // namespace

ProbeCommands::ProbeCommands(std::span<const Command> commands) {
  for (const Command& command : commands) Table()[command.name] = &command;
}

const Command* FindCommand(const std::string& name) {
  auto at = Table().find(name);
  return at == Table().end() ? nullptr : at->second;
}

void PrintUsage(const char* program, const char* note) {
  std::cerr << "usage: " << program << " <command> [arguments]\n" << note;
  for (const auto& [name, command] : Table()) std::cerr << "  " << name << " " << command->usage << "\n";
}

void NeedArgs(const Args& args, size_t count) {
  if (args.size() < count) throw UsageError("too few arguments");
}

Args SplitStep(const std::string& text, size_t count) {
  Args parts;
  size_t start = 0;
  while (parts.size() + 1 < count) {
    const size_t colon = text.find(':', start);
    if (colon == std::string::npos) break;
    parts.push_back(text.substr(start, colon - start));
    start = colon + 1;
  }
  parts.push_back(text.substr(start));
  if (parts.size() != count) throw UsageError("bad step: " + text);
  return parts;
}

int64_t ToInt(const std::string& text) {
  size_t used = 0;
  int64_t value;
  try {
    value = std::stoll(text, &used, 0);
  } catch (const std::exception&) {
    throw UsageError("not a number: " + text);
  }
  if (used != text.size()) throw UsageError("not a number: " + text);
  return value;
}

uint64_t ToUInt(const std::string& text) {
  size_t used = 0;
  uint64_t value;
  try {
    value = std::stoull(text, &used, 0);
  } catch (const std::exception&) {
    throw UsageError("not a number: " + text);
  }
  if (used != text.size()) throw UsageError("not a number: " + text);
  return value;
}

std::string Unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char c = text[++i];
    if (c == 't') {
      out += '\t';
    } else if (c == 'n') {
      out += '\n';
    } else if (c == 'r') {
      out += '\r';
    } else if (c == 'x' && i + 2 < text.size()) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\\':
        out += "\\\\";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::vector<uint8_t> FromHex(const std::string& text) {
  if (text == "-") return {};
  if (text.size() % 2 != 0) throw UsageError("odd number of hexadecimal digits");
  if (text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
    throw UsageError("not hexadecimal: " + text);
  }
  std::vector<uint8_t> bytes(text.size() / 2);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(std::stoul(text.substr(2 * i, 2), nullptr, 16));
  return bytes;
}

std::string ToHex(const uint8_t* bytes, size_t count) {
  std::string out(2 * count + 1, '\0');
  Zantor::HexDigits(bytes, count, out.data());
  out.resize(2 * count);
  return out;
}

std::string ToHex(const std::vector<uint8_t>& bytes) {
  return ToHex(bytes.data(), bytes.size());
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw UsageError("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void CreatePrivateFile(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) throw UsageError("cannot create " + path + ": " + std::strerror(errno));
  close(fd);
}

namespace {

// The command's usage line on standard error; exit code 2.
int BadArguments(const char* program, const Command& command, const char* what) {
  std::cerr << command.name << ": " << what << "\nusage: " << program << " " << command.name << " " << command.usage
            << "\n";
  return 2;
}

}  // namespace

int RunProbe(const char* program, const char* note, int argc, char** argv) {
  if (argc < 2) {
    PrintUsage(program, note);
    return 2;
  }
  const Command* command = FindCommand(argv[1]);
  if (command == nullptr) {
    std::cerr << "unknown command: " << argv[1] << "\n";
    PrintUsage(program, note);
    return 2;
  }
  try {
    command->run(Args(argv + 2, argv + argc));
    std::cout.flush();
    return 0;
  } catch (const Zantor::ZantorException& e) {
    std::cout << e.ClassText() << '\t' << e.ClassValue() << '\t' << e.ErrorCode() << '\t' << e.Message();
    if (auto* format = dynamic_cast<const Zantor::Text::InvalidFormatStringException*>(&e)) {
      std::cout << '\t' << format->Position();
    }
    if (auto* parsing = dynamic_cast<const Zantor::XMLNodeParsingException*>(&e)) {
      std::cout << '\t' << parsing->Position();
    }
    std::cout << '\n';
    return 1;
  } catch (const ExitCode& e) {
    std::cout.flush();
    return e.Code();
  } catch (const UsageError& e) {
    return BadArguments(program, *command, e.what());
  } catch (const std::invalid_argument& e) {  // a number conversion of an argument
    return BadArguments(program, *command, e.what());
  } catch (const std::out_of_range& e) {
    return BadArguments(program, *command, e.what());
  }
}

bool AwaitOwnListeningPort(int32_t port, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!OwnSocketListensOn(port)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace zantor_probe
