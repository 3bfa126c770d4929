#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/base/buffer.h"

// Commands of the probe programs (zantor-probe, plxdbi-probe). A command
// prints its result on stdout; a framework exception that leaves it is
// printed by RunProbe as class text, class value, error code, message (and
// position), TAB-separated, with exit code 1.
// Each *_commands.cpp registers its own table with a static ProbeCommands.

namespace zantor_probe {

using Args = std::vector<std::string>;

struct Command {
  const char* name;
  const char* usage;  // the arguments, for the help text
  void (*run)(const Args& args);
};

class ProbeCommands {
 public:
  explicit ProbeCommands(std::span<const Command> commands);
};

const Command* FindCommand(const std::string& name);
// The usage line of the program, the note and every command.
void PrintUsage(const char* program, const char* note);
// Runs the command argv[1] (exit code 0), prints a framework exception that
// leaves it (1) or a usage error (2).
int RunProbe(const char* program, const char* note, int argc, char** argv);

// Bad use of a command (exit code 2).
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Ends a command with an exit code after it printed its result.
class ExitCode : public std::exception {
 public:
  explicit ExitCode(int code) : code_(code) {}
  int Code() const { return code_; }

 private:
  int code_;
};

void NeedArgs(const Args& args, size_t count);
// Splits a script step "a:b:c" into exactly `count` parts (the last keeps its colons).
Args SplitStep(const std::string& text, size_t count);
int64_t ToInt(const std::string& text);    // decimal or 0x hexadecimal
uint64_t ToUInt(const std::string& text);  // decimal or 0x hexadecimal
// Escapes: "\t", "\n", "\r", "\\", "\xHH" (bytes).
std::string Unescape(const std::string& text);
// The inverse for tab, line feed, carriage return and backslash: a text on one line.
std::string Escape(const std::string& text);
// Hexadecimal bytes; "-" is none.
std::vector<uint8_t> FromHex(const std::string& text);
std::string ToHex(const uint8_t* bytes, size_t count);
std::string ToHex(const std::vector<uint8_t>& bytes);
// The bytes of a file; one that cannot be read is a usage error.
std::vector<uint8_t> ReadFileBytes(const std::string& path);
// Makes an output file that holds video or keys with mode 0600 before it is
// written (one that is there keeps its mode, as the library's exports do); a
// file that cannot be made is a usage error.
void CreatePrivateFile(const std::string& path);
// A pooled buffer holding the bytes of the hexadecimal text.
Zantor::Buffer::PtrType BufferFromHex(const std::string& text);
// Waits up to timeout_ms for a socket of this process to listen on the TCP
// port (a listener thread opens its port after it started); false when none
// did.
bool AwaitOwnListeningPort(int32_t port, int timeout_ms);

}  // namespace zantor_probe
