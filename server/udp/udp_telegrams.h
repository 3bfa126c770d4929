// The telegrams of server discovery, client information, master server and
// session identity. A body is the command id as a plain int32, then the fields
// as tagged values of the telegram buffer:
//
//   int32 0x89 (4 bytes)   count 0x88 (uint32)   int64 0x8B (8 bytes)
//   time stamp 0x8C (int32 ms since midnight, int32 day number)
//   text 0x91 (int32 n, n bytes, a NUL)
//   GUID: two int64 fields, bytes 0-7 and 8-15 of the GUID in memory order
//
//   4160 ServerAlive       text host; GUID; int32 master
//   4161 GetServerInfo     text requester; int32 reply port; int32 version flag;
//                          int32 lists flag; int32 notify clients; int32 extended; int32 reserved
//   4162 GetClientInfo     text address; int32 port
//   4164 ClientInfo        text computer; GUID instance; text program; text alias;
//                          text server address; text user; count, then per
//                          connection text server, GUID session, int32 current,
//                          int32 connected
//   4163 ServerInfo        text host; GUID; int32 master; int32 V; int32 L;
//                          V != 0: int32 6, int32 1, time stamp of the start;
//                          L != 0: I/O clients, newer-platform servers, recording
//                          servers (count, then text name, int32 state each) and
//                          redundancy servers (count, then text name, GUID,
//                          int32 master, int32 alive only when the second version
//                          number is above 80)
//   4165 DisconnectUser    text user; text admin; text admin digest; text free text
//   4166 SetMasterServer   text master; text user; text digest; text unused;
//                          int32 disconnect I/O clients only when bytes remain
//   4167 GetSessionGUID    nothing
//   4168 SessionGUID       text host; GUID
//
// Every tag must name its field's type with the top bit set; a missing or
// mismatched field makes the telegram unreadable. Lists are read up to 1000
// entries. One UDP datagram carries one framed telegram of at most 1024 bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/command_telegrams.h"
#include "base/telegram_frame.h"
#include "base/time_stamp.h"

using TUDPGuid = std::array<uint8_t, 16>;

// The largest list a reader takes.
constexpr int32_t UDP_LIST_READ_LIMIT = 1000;
// What fits into one datagram a receiver reads whole.
constexpr int32_t UDP_MAX_BODY = telegram::kMaxUdpTelegram - telegram::kFrameOverhead;
// The version numbers an information answer carries.
constexpr int32_t UDP_VERSION_MAJOR = 6;
constexpr int32_t UDP_VERSION_MINOR = 1;
// Second version numbers above this carry the alive flag of redundancy entries.
constexpr int32_t UDP_ALIVE_FLAG_VERSION = 80;

int32_t WriteUDPGuid(CQSMIIBuf& buffer, const TUDPGuid& guid);
int32_t ReadUDPGuid(CQSMIIBuf& buffer, TUDPGuid& guid);
int32_t ReadUDPText(CQSMIIBuf& buffer, std::string& text);

// An I/O client or outside server with its connection state (1 connected).
struct CCMD_TaviUDPServerSpecialClientInfo {
  std::string Name;
  int32_t State = 0;

  int32_t Read(CQSMIIBuf& buffer);
  int32_t Write(CQSMIIBuf& buffer) const;
  int32_t WrittenSize() const;
  bool operator==(const CCMD_TaviUDPServerSpecialClientInfo&) const = default;
};

// A server of the redundancy group as last heard.
struct CCMD_TaviUDPServerConnectionInfo {
  std::string Name;
  TUDPGuid Guid{};
  int32_t Master = 0;
  int32_t Alive = 0;

  int32_t Read(CQSMIIBuf& buffer, bool with_alive);
  int32_t Write(CQSMIIBuf& buffer, bool with_alive) const;
  int32_t WrittenSize(bool with_alive) const;
  bool operator==(const CCMD_TaviUDPServerConnectionInfo&) const = default;
};

// A counted list: the count, then the entries.
template <class Entry>
struct CCMD_TaviUDPList {
  std::vector<Entry> Entries;

  // with_alive: for redundancy entries only.
  int32_t Read(CQSMIIBuf& buffer, bool with_alive = false);
  int32_t Write(CQSMIIBuf& buffer, bool with_alive = false) const;
};

class CCMD_TaviUDPServerAlive : public CCMD_Base_Params {
 public:
  CCMD_TaviUDPServerAlive() : CCMD_Base_Params(CMD_UDP_SERVERALIVE, "CMD_UDP_SERVERALIVE") {}
  int32_t Read(CQSMIIBuf& buffer) override;
  int32_t Write(CQSMIIBuf& buffer) override;

  std::string HostName;
  TUDPGuid Guid{};
  int32_t Master = 0;
};

class CCMD_TaviUDPGetServerInfo : public CCMD_Base_Params {
 public:
  CCMD_TaviUDPGetServerInfo() : CCMD_Base_Params(CMD_UDP_GETSERVERINFO, "CMD_UDP_GETSERVERINFO") {}
  int32_t Read(CQSMIIBuf& buffer) override;
  int32_t Write(CQSMIIBuf& buffer) override;

  std::string Requester;
  int32_t ReplyPort = 0;
  int32_t VersionFlag = 0;
  int32_t ListsFlag = 0;
  int32_t NotifyClients = 0;
  int32_t Extended = 1;
  int32_t Reserved = 0;
};

class CCMD_TaviUDPGetClientInfo : public CCMD_Base_Params {
 public:
  CCMD_TaviUDPGetClientInfo() : CCMD_Base_Params(CMD_UDP_GETCLIENTINFO, "CMD_UDP_GETCLIENTINFO") {}
  int32_t Read(CQSMIIBuf& buffer) override;
  int32_t Write(CQSMIIBuf& buffer) override;

  std::string Address;
  int32_t Port = 0;
};

// One server connection of a client program.
struct CCMD_TaviUDPClientConnectionInfo {
  std::string ServerName;
  TUDPGuid SessionGuid{};
  int32_t Current = 0;
  int32_t Connected = 0;

  int32_t Read(CQSMIIBuf& buffer);
  int32_t Write(CQSMIIBuf& buffer) const;
  bool operator==(const CCMD_TaviUDPClientConnectionInfo&) const = default;
};

class CCMD_TaviUDPClientInfo : public CCMD_Base_Params {
 public:
  CCMD_TaviUDPClientInfo() : CCMD_Base_Params(CMD_UDP_CLIENTINFO, "CMD_UDP_CLIENTINFO") {}
  int32_t Read(CQSMIIBuf& buffer) override;
  int32_t Write(CQSMIIBuf& buffer) override;

  std::string ComputerName;
  TUDPGuid InstanceId{};
  std::string ProgramName;
  std::string Alias;
  std::string ServerAddress;
  std::string UserName;
  CCMD_TaviUDPList<CCMD_TaviUDPClientConnectionInfo> Connections;
};

class CCMD_TaviUDPServerInfo : public CCMD_Base_Params {
 public:
  CCMD_TaviUDPServerInfo() : CCMD_Base_Params(CMD_UDP_SERVERINFO, "CMD_UDP_SERVERINFO") {}
  int32_t Read(CQSMIIBuf& buffer) override;
  // With lists, entries that would take the body past the byte limit are left
  // out (from the first one that does not fit on), the counts following suit.
  int32_t Write(CQSMIIBuf& buffer) override;

  std::string HostName;
  TUDPGuid Guid{};
  int32_t Master = 0;
  int32_t VersionFlag = 0;
  int32_t ListsFlag = 0;
  int32_t VersionMajor = UDP_VERSION_MAJOR;
  int32_t VersionMinor = UDP_VERSION_MINOR;
  TQsmNativeDateTime StartTime{};
  CCMD_TaviUDPList<CCMD_TaviUDPServerSpecialClientInfo> IOClients;
  CCMD_TaviUDPList<CCMD_TaviUDPServerSpecialClientInfo> PlavikServers;
  CCMD_TaviUDPList<CCMD_TaviUDPServerSpecialClientInfo> MrvServers;
  CCMD_TaviUDPList<CCMD_TaviUDPServerConnectionInfo> RedundancyServers;
  // Body bytes the whole telegram may take, command id included.
  int32_t ByteLimit = UDP_MAX_BODY;
  // Read: the redundancy entries carry the alive flag whatever the version says.
  bool ReadAliveAlways = false;

  bool WithAliveFlag() const { return VersionFlag != 0 && VersionMinor > UDP_ALIVE_FLAG_VERSION; }
};

class CCMD_TaviUDPDisconnectUser : public CCMD_Base_Params {
 public:
  CCMD_TaviUDPDisconnectUser() : CCMD_Base_Params(CMD_UDP_DISCONNECTUSER, "CMD_UDP_DISCONNECTUSER") {}
  int32_t Read(CQSMIIBuf& buffer) override;
  int32_t Write(CQSMIIBuf& buffer) override;

  std::string UserName;
  std::string AdminName;
  std::string AdminDigest;
  std::string Text;
};

class CCMD_TaviUDPSetMasterServer : public CCMD_Base_Params {
 public:
  CCMD_TaviUDPSetMasterServer() : CCMD_Base_Params(CMD_UDP_SETMASTERSERVER, "CMD_UDP_SETMASTERSERVER") {}
  int32_t Read(CQSMIIBuf& buffer) override;
  int32_t Write(CQSMIIBuf& buffer) override;

  std::string MasterName;
  std::string UserName;
  std::string Digest;
  std::string Unused;
  int32_t DisconnectIOClients = 0;
  // Whether Write appends the flag (the server's master telegram to its clients has none).
  bool WithFlag = true;
};

class CCMD_TaviUDPGetSessionGUID : public CCMD_Notification_Params {
 public:
  CCMD_TaviUDPGetSessionGUID() : CCMD_Notification_Params(CMD_UDP_GETSESSIONGUID, "CMD_UDP_GETSESSIONGUID") {}
};

class CCMD_TaviUDPSessionGUID : public CCMD_Base_Params {
 public:
  CCMD_TaviUDPSessionGUID() : CCMD_Base_Params(CMD_UDP_SESSIONGUID, "CMD_UDP_SESSIONGUID") {}
  int32_t Read(CQSMIIBuf& buffer) override;
  int32_t Write(CQSMIIBuf& buffer) override;

  std::string HostName;
  TUDPGuid Guid{};
};

class CIPConnection;

// What one receive on a UDP telegram port gave.
enum class TUDPReceive {
  Telegram,    // a telegram is in the connection's receive buffer
  WrongFrame,  // the datagram held no telegram frame
  Unreadable,  // the frame check threw (an unknown encoding code): the datagram is dropped
};

// Receives one datagram into the connection's receive buffer. A failed
// receive throws CUDPException; no other exception leaves it.
TUDPReceive ReceiveUDPTelegram(CIPConnection& connection, int32_t port);
