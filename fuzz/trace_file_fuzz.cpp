// A trace file of the test client's macro player: read by the profile rules,
// then read from disk as Load reads it (within its limit, UTF-8 or marked
// UTF-16, no NUL), loaded into a player, saved and loaded again. The profile
// file's text reads back to the same sections; a refused file leaves the
// player empty; a saved player loads back to the same number of traces or
// fewer (names that differ only in case share a section). The same file with
// a limit one byte short is refused unread.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/profile_file.h"
#include "tools/testclient/macro/macro_player.h"

namespace {

std::string TempName(const char* tag) {
  return "/tmp/halcyra-tracefile-" + std::to_string(getpid()) + "-" + tag + ".ini";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  TProfileFile file;
  file.Parse(text);
  const auto sections = file.SectionNames();
  TProfileFile again;
  again.Parse(file.Text());
  if (again.SectionNames() != sections || again.Text() != file.Text()) abort();
  for (const std::string& section : sections) {
    (void)file.Value(section, "Name");
    file.WriteString(section, "Name", "x");
    if (file.ReadString(section, "Name", "") != "x") abort();
  }
  if (!sections.empty()) file.EraseSection(sections.front());

  static const std::string input = TempName("in");
  static const std::string output = TempName("out");
  FILE* out = std::fopen(input.c_str(), "wb");
  if (out == nullptr) return 0;
  std::fwrite(data, 1, size, out);
  std::fclose(out);
  testclient::QMakroPlayer player;
  TProfileFile read;
  const std::string refusal = testclient::ReadTraceFile(input, read);
  if (refusal.empty()) {
    player.Load(read);
  } else if (!read.SectionNames().empty()) {
    abort();
  }
  if (size > 0) {
    TProfileFile shorter;
    if (testclient::ReadTraceFile(input, shorter, size - 1) != "The file is larger than 0 MB.") abort();
  }
  player.Save(output);
  testclient::QMakroPlayer reloaded;
  reloaded.Load(output);
  if (reloaded.Traces.size() > player.Traces.size()) abort();
  std::remove(input.c_str());
  std::remove(output.c_str());
  return 0;
}
