// The server's identity for the length of one run: its host name and a
// session GUID made once per process. Clients ask for it on their session
// connection; the UDP telegrams carry it as well.
//
//   4167 CMD_UDP_GETSESSIONGUID  (no fields)
//   4168 CMD_UDP_SESSIONGUID     string host name; int64 GUID bytes 0-7; int64 GUID bytes 8-15
#pragma once

#include <cstdint>
#include <string>

struct TServerIdentity {
  std::string HostName;
  uint8_t Guid[16] = {};
};

// The same for every call of a run.
const TServerIdentity& GetOwnServerIdentity();
// The braced registry form of the GUID ("{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}").
std::string GuidText(const uint8_t (&guid)[16]);
