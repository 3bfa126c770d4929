// A condition library for the server's tests: it records every call as a line
// (appended also to the file named by HALCYRA_TEST_CONDITION_OUT, for tests in
// another process) and keeps the last callbacks record it was given.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "condition/TaviCondition.h"

#define RECORDING_API extern "C" __attribute__((visibility("default")))

namespace {

std::mutex g_lock;
std::vector<std::string> g_calls;
TTaviConditionCallbacks g_callbacks{};
TTaviConditionCallbacks g_import{};

bool Record(std::string line) {
  std::lock_guard<std::mutex> lock(g_lock);
  if (const char* path = std::getenv("HALCYRA_TEST_CONDITION_OUT")) std::ofstream(path, std::ios::app) << line << '\n';
  g_calls.push_back(std::move(line));
  return true;
}

std::string Utf8(const char16_t* text) {
  std::string out;
  for (; text != nullptr && *text != 0; ++text) out += static_cast<char>(*text);
  return out;
}

bool EventStates(const char* what, uint32_t count, const TTaviEventStateUpdate* states) {
  std::string line = what;
  for (uint32_t i = 0; i < count && states != nullptr; ++i) {
    line += " (" + std::string(states[i].server ? states[i].server : "") + "," + Utf8(states[i].event) + "," +
            std::to_string(states[i].state) + ")";
  }
  return Record(line);
}

}  // namespace

RECORDING_API bool TaviConditionInitialize(void) { return Record("Initialize"); }
RECORDING_API bool TaviConditionDeinitialize(void) { return Record("Deinitialize"); }
RECORDING_API bool TaviConditionSetCallbacks(const TTaviConditionCallbacks* callbacks) {
  {
    std::lock_guard<std::mutex> lock(g_lock);
    std::memcpy(&g_callbacks, callbacks, sizeof(g_callbacks));
  }
  return Record(callbacks->user == 0 ? "SetCallbacks zero" : "SetCallbacks");
}
RECORDING_API bool TaviConditionImportWithCallbacks(const char* document, TTaviConditionTextCallback report,
                                                    uintptr_t user, const TTaviConditionCallbacks* callbacks) {
  {
    std::lock_guard<std::mutex> lock(g_lock);
    std::memcpy(&g_import, callbacks, sizeof(g_import));
  }
  if (report != nullptr) report(user, "report", 6);
  return Record("Import " + std::string(document != nullptr ? document : ""));
}
RECORDING_API bool TaviConditionDisableTemplate(const char* name) { return Record("DisableTemplate " + std::string(name)); }
RECORDING_API bool TaviConditionDisableInstance(const char* name) { return Record("DisableInstance " + std::string(name)); }
RECORDING_API bool TaviConditionCheck(void) { return Record("Check"); }
RECORDING_API bool TaviConditionSetMrvEventState(uint32_t count, const TTaviEventStateUpdate* states) {
  return EventStates("MrvEventState", count, states);
}
RECORDING_API bool TaviConditionSetPlavikEventState(uint32_t count, const TTaviEventStateUpdate* states) {
  return EventStates("PlavikEventState", count, states);
}

// The test's side: the calls so far (taken), and the records last given.
RECORDING_API void RecordingCondition_Take(std::vector<std::string>* calls) {
  std::lock_guard<std::mutex> lock(g_lock);
  calls->swap(g_calls);
  g_calls.clear();
}
RECORDING_API void RecordingCondition_Callbacks(TTaviConditionCallbacks* live, TTaviConditionCallbacks* import) {
  std::lock_guard<std::mutex> lock(g_lock);
  *live = g_callbacks;
  *import = g_import;
}
