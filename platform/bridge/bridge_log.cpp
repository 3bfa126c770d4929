#include "platform/bridge/bridge_log.h"

#include "framework/base/debug_out.h"

namespace Plx {

namespace {

constexpr char kSource[] = "PLX";

void Log(Zantor::DebugOutLevel level, const std::string& text) {
  Zantor::DebugOut line(kSource, level);
  line << text;
}

}  // namespace

void LogInfo(const std::string& text) { Log(Zantor::kDebugOutInfo, text); }

void LogWarning(const std::string& text) { Log(Zantor::kDebugOutWarning, text); }

void LogError(const std::string& text) { Log(Zantor::kDebugOutError, text); }

}  // namespace Plx
