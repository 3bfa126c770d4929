#include "platform/bridge/guards.h"

#include <sched.h>

#include "compat/utf8.h"
#include "framework/base/exception.h"
#include "platform/bridge/bridge_errors.h"
#include "platform/bridge/bridge_log.h"

namespace Plx {

std::optional<std::string> CurrentFailureText() {
  try {
    throw;
  } catch (const Zantor::ZantorException& e) {
    return e.Message();
  } catch (const ZantorException& e) {
    return e.Message();
  } catch (const char* text) {
    return std::string(text != nullptr ? text : "");
  } catch (const char16_t* text) {
    return text != nullptr ? compat::Utf16ToUtf8(text) : std::string();
  } catch (...) {
    return std::nullopt;
  }
}

void ReportExportFailure(const char* export_name) noexcept {
  try {
    const std::optional<std::string> text = CurrentFailureText();
    LogError(std::string("TaviPlavik: ") + export_name + (text ? " " + *text : std::string(" c++!")));
  } catch (...) {
    try {
      LogError(std::string("TaviPlavik: ") + export_name + " w32!");
    } catch (...) {
    }
  }
  sched_yield();
}

void ReportStepFailure(const char* step, const std::string& alias) noexcept {
  try {
    const std::string head = std::string("TaviPlavik: ") + step + alias;
    const std::optional<std::string> text = CurrentFailureText();
    LogError(text ? head + "' " + *text : head + "'!");
  } catch (...) {
  }
  sched_yield();
}

}  // namespace Plx
