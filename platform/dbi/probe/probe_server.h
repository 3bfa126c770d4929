#pragma once

#include <functional>
#include <string>

#include "framework/base/reference.h"
#include "platform/dbi/server/remote_server.h"

namespace zantor_probe {

// A remote server "probe" for HOST[:PORT], the user and the encoded password,
// with the registry's connect algorithm; not yet connected.
Zantor::ReferencePointer<TPlxRemoteServer> NewProbeServer(const std::string& host, const std::string& user,
                                                          const std::string& encoded_password);

// Runs one step "NAME[:ARGS...]" with do_step(name, step); a framework
// error becomes the line "error NAME CLASS CODE MESSAGE" given to print.
void RunStep(const std::string& step, const std::function<void(const std::string&, const std::string&)>& do_step,
             const std::function<void(const std::string&)>& print);

}  // namespace zantor_probe
