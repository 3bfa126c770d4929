#pragma once

#include <cstdint>
#include <functional>
#include <string>

class TPlxPLCClient;

namespace zantor_probe {

// The PLC commands and notification accessors as probe steps; false for a
// step of another name. `print` writes one output line.
bool RunPlcCommandStep(TPlxPLCClient& client, const std::string& name, const std::string& step,
                       const std::function<void(const std::string&)>& print);
// A handle that later steps can name as #K (K-th noted, from 0).
void NotePlcHandle(uint32_t handle);

}  // namespace zantor_probe
