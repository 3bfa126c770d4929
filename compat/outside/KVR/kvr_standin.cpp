// The video routing library as a stand-in. It allows every switch and every
// clearing except those listed in the file named by HALCYRA_KVR_REFUSE (one
// per line: "<input> <output>" refuses that switch, a lone "<output>" the
// clearing of that output), writes each call as one line to the file named by
// HALCYRA_KVR_LOG, and offers KVRTest* exports that fire the callbacks.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>

#include "kvr_interface.h"

#define KVR_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::mutex g_lock;
TKVRInitRecord g_init{};

void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Log(const char* format, ...) {
  const char* path = std::getenv("HALCYRA_KVR_LOG");
  if (path == nullptr || *path == '\0') return;
  char line[4096];
  va_list args;
  va_start(args, format);
  vsnprintf(line, sizeof line, format, args);
  va_end(args);
  std::lock_guard<std::mutex> guard(g_lock);
  if (FILE* file = std::fopen(path, "a")) {
    std::fprintf(file, "%s\n", line);
    std::fclose(file);
  }
}

// Whether the refuse file holds a line of exactly these numbers.
bool Refused(const std::string& wanted) {
  const char* path = std::getenv("HALCYRA_KVR_REFUSE");
  if (path == nullptr || *path == '\0') return false;
  std::ifstream file(path);
  std::string line;
  while (std::getline(file, line)) {
    std::istringstream words(line);
    std::string normal;
    std::string word;
    while (words >> word) normal += (normal.empty() ? "" : " ") + word;
    if (normal == wanted) return true;
  }
  return false;
}

const char* Text(const char* text) { return text != nullptr ? text : ""; }

TKVRInitRecord Callbacks() {
  std::lock_guard<std::mutex> guard(g_lock);
  return g_init;
}

}  // namespace

KVR_EXPORT void KVRInInit(const TKVRInitRecord* record) {
  if (record == nullptr) return;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    g_init = *record;
  }
  Log("Init %d", record->Size);
}

KVR_EXPORT void KVRInDone(void) { Log("Done"); }

KVR_EXPORT bool KVRInCrossSwitch(int32_t input, int32_t output, int32_t alarm) {
  const bool allowed = !Refused(std::to_string(input) + " " + std::to_string(output));
  Log("CrossSwitch %d %d %d %s", input, output, alarm, allowed ? "yes" : "no");
  return allowed;
}

KVR_EXPORT bool KVRInClearVideoOutput(int32_t output) {
  const bool allowed = !Refused(std::to_string(output));
  Log("ClearVideoOutput %d %s", output, allowed ? "yes" : "no");
  return allowed;
}

KVR_EXPORT void KVRInCustomAction(int32_t number, const char* text) { Log("CustomAction %d %s", number, Text(text)); }

// "SetupChanged <inputs> <outputs> <users>", then one line per entry.
KVR_EXPORT void KVRInSetupChanged(const TKVRSetupRecord* setup) {
  if (setup == nullptr) return;
  Log("SetupChanged %d %d %d", setup->InputCount, setup->OutputCount, setup->UserCount);
  for (int32_t i = 0; i < setup->InputCount; ++i) {
    const CKVRVIInfo& in = setup->Inputs[i];
    Log("  input %d %d %lld %s ptz=%d sensor=%d contrast=%d sync=%d", in.GlobalID, in.LocalID,
        static_cast<long long>(in.InterfaceID), Text(in.Name), in.HasPTZ, in.HasSensor, in.HasContrast,
        in.SyncDetection);
  }
  for (int32_t i = 0; i < setup->OutputCount; ++i) {
    const CKVRVOInfo& out = setup->Outputs[i];
    Log("  output %d %d %lld %s camera=%d cycle=%d alarm=%d", out.GlobalID, out.LocalID,
        static_cast<long long>(out.InterfaceID), Text(out.Name), out.CurrentInput, out.CurrentCycle, out.Alarm);
  }
  for (int32_t i = 0; i < setup->UserCount; ++i) {
    const CKVRClientInfo& user = setup->Users[i];
    Log("  user %lld %s type=%d interface=%d sessions=%d access=%d", static_cast<long long>(user.UserID),
        Text(user.Name), user.UserType, user.InterfaceType, user.Sessions, user.AccessProfile);
  }
}

// Test hooks: each fires one callback; false before KVRInInit or without it.
KVR_EXPORT bool KVRTestSwitch(int32_t input, int32_t output, uint8_t alarm, int64_t recipient) {
  const TKVRInitRecord init = Callbacks();
  if (init.Switch == nullptr) return false;
  init.Switch(init.Context, input, output, alarm, recipient);
  return true;
}

KVR_EXPORT bool KVRTestClearOutput(int32_t output) {
  const TKVRInitRecord init = Callbacks();
  if (init.ClearOutput == nullptr) return false;
  init.ClearOutput(init.Context, output);
  return true;
}

KVR_EXPORT bool KVRTestText(int32_t output, const char* text) {
  const TKVRInitRecord init = Callbacks();
  if (init.Text == nullptr) return false;
  init.Text(init.Context, output, text);
  return true;
}

KVR_EXPORT bool KVRTestWarning(int32_t code, int32_t subcode, const char* text) {
  const TKVRInitRecord init = Callbacks();
  if (init.Warning == nullptr) return false;
  init.Warning(init.Context, code, subcode, text);
  return true;
}

KVR_EXPORT bool KVRTestError(int32_t code, int32_t subcode, const char* text) {
  const TKVRInitRecord init = Callbacks();
  if (init.Error == nullptr) return false;
  init.Error(init.Context, code, subcode, text);
  return true;
}

KVR_EXPORT bool KVRTestCustomAction(int32_t number, const char* text) {
  const TKVRInitRecord init = Callbacks();
  if (init.CustomAction == nullptr) return false;
  init.CustomAction(init.Context, number, text);
  return true;
}
