#pragma once

#include <optional>
#include <string>

// The guards that keep failures inside the bridge: each logs one ERROR line,
// yields the processor and lets the caller go on.

namespace Plx {

// Inside a catch block: the text of the failure being handled (the message of
// a framework or bridge error, an 8-bit or 16-bit text thrown as it is), or
// nothing for any other failure.
std::optional<std::string> CurrentFailureText();

// Inside a catch block: "TaviPlavik: <export> <text>", " c++!" without a
// text, " w32!" when that line itself fails.
void ReportExportFailure(const char* export_name) noexcept;
// Inside a catch block: "TaviPlavik: <step><alias>' <text>", or "'!" without a text.
void ReportStepFailure(const char* step, const std::string& alias) noexcept;

// The body of one of the exports that can fail: true when it ran to its end.
template <class Body>
bool RunExport(const char* export_name, Body&& body) noexcept {
  try {
    body();
    return true;
  } catch (...) {
    ReportExportFailure(export_name);
  }
  return false;
}

// One step of a connection ("Connect '", ...).
template <class Body>
void RunStep(const char* step, const std::string& alias, Body&& body) noexcept {
  try {
    body();
  } catch (...) {
    ReportStepFailure(step, alias);
  }
}

}  // namespace Plx
