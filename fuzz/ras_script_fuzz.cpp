// The remote-access stand-in's script: every entry the parser keeps is found
// again by its phone book and name, and a dial numbered in the script gets
// the events listed for it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "compat/outside/rasapi32/ras_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const ras_standin::Script script =
      ras_standin::ParseScript(std::string_view(reinterpret_cast<const char*>(data), size));
  for (const ras_standin::Entry& entry : script.entries) {
    if (entry.name.empty() || entry.name.find_first_of(" \t\n") != std::string::npos) abort();
    const ras_standin::Entry* found = script.Find(entry.phone_book, entry.name);
    if (found == nullptr || found->phone_book != entry.phone_book) abort();
    for (const auto& [attempt, events] : entry.by_attempt) {
      if (attempt == 0 || &entry.EventsOf(attempt) != &events) abort();
    }
  }
  return 0;
}
