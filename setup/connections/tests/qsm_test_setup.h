// Quasmere II servers and event types added to a setup built in memory.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "setupmodel/qsm_servers.h"
#include "setupmodel/server_setup.h"

namespace connections_test {

// Creates records with new, puts them into the lists of a setup and returns the pointers for later
// checks. A server is built with the setup's list of all event types, so types added to it are
// counted there too. A refused Add is reported but does not stop the test.
inline CQsmIIServer* AddServer(CServerSetupObject& setup, int32_t id, const std::string& name, bool enabled = true,
                               const std::string& description = "", const std::string& password = "pw") {
  auto* server = new CQsmIIServer(setup.QsmIIServers.Context(), &setup, &setup.QsmIIEventTypes, id, name,
                                  description, enabled, password);
  EXPECT_TRUE(setup.QsmIIServers.Add(server));
  return server;
}

// The type enters through its server's list, so the server must exist first. Ids are the caller's
// choice and should be unique over all servers.
inline CQsmIIEventTyp* AddEventType(CQsmIIServer& server, int32_t id, const std::string& name, bool enabled = true,
                                    const std::string& description = "") {
  auto* type = new CQsmIIEventTyp(server.EventTypes().Context(), &server, id, name, description, enabled);
  EXPECT_TRUE(server.EventTypes().Add(type));
  return type;
}

}  // namespace connections_test
