#pragma once

#include <string>

#include "framework/base/exception.h"
#include "framework/base/reference.h"

class TPlxRemoteServer;

namespace zantor_probe {

// A remote server named "probe" on the host, connected and logged in with
// the user and the encoded password ("-" none). Prints "connect RESULT"; a
// result other than 0 ends the command with exit code 1.
Zantor::ReferencePointer<TPlxRemoteServer> ConnectRemote(const std::string& host, const std::string& user,
                                                         const std::string& password);

// "error CLASS CODE MESSAGE", TAB-separated.
void PrintError(const Zantor::ZantorException& e);

}  // namespace zantor_probe
